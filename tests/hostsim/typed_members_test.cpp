// The host language's scalar types through a plug-in that declares them:
// each value arrives at its C type's size and comes back unchanged, literals
// of each type are taken or refused as the host's compiler would, and an
// object a member returns or an instance the test made can be called on.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "hostsim/host.h"

namespace {

class TypedMembers : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(host_.Load(TYPED_PLUGIN), std::nullopt); }
  void TearDown() override { EXPECT_TRUE(host_.Leaks().Clean()) << testing::PrintToString(host_.Leaks().lines); }

  std::string Run(const std::string& expression) {
    std::string error;
    std::optional<hostsim::CallOutcome> outcome = host_.CallExpression(expression, error);
    return outcome ? outcome->Describe() : "refused: " + error;
  }

  hostsim::Host host_;
};

struct TypedCase {
  const char* expression;
  const char* shown;  // Describe() of the outcome, or "refused: ..." with the error line
};

TEST_F(TypedMembers, EachTypeTravelsAtItsOwnSizeAndComesBackUnchanged) {
  const TypedCase cases[] = {
      {"Typed.EchoInt8(-128)", "Typed.EchoInt8(-128) -> -128 (Int8)"},
      {"Typed.EchoInt8(127)", "Typed.EchoInt8(127) -> 127 (Int8)"},
      {"Typed.EchoInt16(-32768)", "Typed.EchoInt16(-32768) -> -32768 (Int16)"},
      {"Typed.EchoInt32(-2147483648)", "Typed.EchoInt32(-2147483648) -> -2147483648 (Int32)"},
      {"Typed.EchoInt64(-9223372036854775808)", "Typed.EchoInt64(-9223372036854775808) -> -9223372036854775808 (Int64)"},
      {"Typed.EchoUInt8(255)", "Typed.EchoUInt8(255) -> 255 (UInt8)"},
      {"Typed.EchoUInt16(65535)", "Typed.EchoUInt16(65535) -> 65535 (UInt16)"},
      {"Typed.EchoUInt32(4294967295)", "Typed.EchoUInt32(4294967295) -> 4294967295 (UInt32)"},
      {"Typed.EchoUInt64(9223372036854775807)", "Typed.EchoUInt64(9223372036854775807) -> 9223372036854775807 (UInt64)"},
      {"Typed.EchoColor(16711680)", "Typed.EchoColor(16711680) -> 16711680 (Color)"},
      {"Typed.EchoSingle(1.5)", "Typed.EchoSingle(1.5) -> 1.5 (Single)"},
      {"Typed.EchoSingle(0.1)", "Typed.EchoSingle(0.1) -> 0.10000000149011612 (Single)"},  // rounded to float
      {"Typed.EchoCurrency(12.3456)", "Typed.EchoCurrency(12.3456) -> 12.3456 (Currency)"},
      {"Typed.EchoCurrency(-5)", "Typed.EchoCurrency(-5) -> -0.0005 (Currency)"},  // an integer counts ten-thousandths
      {"Typed.EchoPtr(nil)", "Typed.EchoPtr(nil) -> nil (Ptr)"},
      {"Typed.Mix(-3, 0.5, 65535, 0.25, -70000, 2.0)", "Typed.Mix(-3, 0.5, 65535, 0.25, -70000, 2.0) -> -4465.25 (Double)"},
      {"Typed.LengthOf(\"caf\xC3\xA9\")", "Typed.LengthOf(\"caf\xC3\xA9\") -> 5 (Int32)"},
      {"Typed.LengthOf(nil)", "Typed.LengthOf(nil) -> -1 (Int32)"},
      {"Typed.WideLengthOf(\"a\xF0\x9F\x98\x80\")",  // one wchar_t for U+1F600 where it is 32 bits, two in UTF-16
       sizeof(wchar_t) == 2 ? "Typed.WideLengthOf(\"a\xF0\x9F\x98\x80\") -> 3 (Int32)"
                            : "Typed.WideLengthOf(\"a\xF0\x9F\x98\x80\") -> 2 (Int32)"},
      {"Typed.Greeting", "Typed.Greeting -> \"caf\xC3\xA9\" (CString)"},
      {"Typed.WideGreeting", "Typed.WideGreeting -> \"gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80\" (WString)"},
      // Values outside the declared type are refused before the call.
      {"Typed.EchoInt8(128)", "refused: argument 1 (v) of Typed.EchoInt8 is declared Int8 and 128 is outside its range"},
      {"Typed.EchoUInt8(-1)", "refused: argument 1 (v) of Typed.EchoUInt8 is declared UInt8 and -1 is outside its range"},
      {"Typed.EchoUInt64(-1)", "refused: argument 1 (v) of Typed.EchoUInt64 is declared UInt64 and -1 is outside its range"},
      {"Typed.EchoInt16(1.5)", "refused: argument 1 (v) of Typed.EchoInt16 is declared Int16 and cannot take 1.5"},
      {"Typed.LengthOf(3)", "refused: argument 1 (text) of Typed.LengthOf is declared CString and cannot take 3"},
  };
  for (const TypedCase& c : cases) EXPECT_EQ(Run(c.expression), c.shown);
}

TEST_F(TypedMembers, StoredValuesTakeTheirTypesSize) {
  hostsim::REALobjectHandle instance = host_.NewInstance("Typed");
  host_.AssignOn(instance, "Handle", std::int64_t{-1});
  host_.AssignOn(instance, "Small", std::int64_t{-2});
  EXPECT_EQ(std::get<std::int64_t>(host_.CallOn(instance, "Small").result), -2);
  EXPECT_EQ(std::get<std::int64_t>(host_.CallOn(instance, "Handle").result), -1);  // Small wrote 2 bytes, not 8
  host_.ReleaseObject(instance);
}

// One instance through several calls: what one member set, the next sees;
// an object result stays usable after Call returns.
TEST_F(TypedMembers, CallsOnOneInstanceSeeWhatEarlierOnesSet) {
  hostsim::REALobjectHandle instance = host_.NewInstance("Typed");
  host_.AssignOn(instance, "Handle", std::int64_t{40});
  EXPECT_EQ(std::get<std::int64_t>(host_.CallOn(instance, "Plus", {std::int64_t{2}}).result), 42);

  hostsim::CallOutcome twin = host_.CallOn(instance, "Twin");
  ASSERT_TRUE(std::holds_alternative<hostsim::ObjectRef>(twin.result)) << twin.Describe();
  hostsim::REALobjectHandle made = std::get<hostsim::ObjectRef>(twin.result).handle;
  ASSERT_TRUE(host_.Object(made).has_value());
  EXPECT_EQ(host_.Object(made)->className, "Typed");
  EXPECT_EQ(host_.Handle(made), 41);
  EXPECT_EQ(std::get<std::int64_t>(host_.CallOn(made, "Plus", {std::int64_t{1}}).result), 42);
  host_.ReleaseObject(instance);

  EXPECT_THROW(host_.CallOn(nullptr, "Plus", {std::int64_t{1}}), std::invalid_argument);
}

}  // namespace
