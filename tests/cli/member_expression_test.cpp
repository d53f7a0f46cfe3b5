// Literals and call expressions as a person writes them for --call.
#include <gtest/gtest.h>

#include <cmath>

#include "hostsim/member_expression.h"

namespace hostsim {
namespace {

// Values compare by kind and by how they are written (ObjectRef has no ==).
::testing::AssertionResult Same(const Literal& literal, const Value& expected) {
  const Value* value = std::get_if<Value>(&literal);
  if (value == nullptr) return ::testing::AssertionFailure() << "a new-instance literal";
  if (value->index() == expected.index() && LiteralText(*value) == LiteralText(expected)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << LiteralText(*value) << " is not " << LiteralText(expected);
}

struct ExpressionCase {
  std::string description;
  std::string text;
  bool parses = true;
  std::string member = "";
  std::size_t arguments = 0;
  bool assignment = false;
  std::string errorPart = "";
};

void PrintTo(const ExpressionCase& c, std::ostream* out) { *out << c.description; }

class CallExpressionTest : public testing::TestWithParam<ExpressionCase> {};

TEST_P(CallExpressionTest, TakesApart) {
  const ExpressionCase& c = GetParam();
  std::string error;
  std::optional<CallExpressionParts> parts = ParseCallExpression(c.text, error);
  ASSERT_EQ(parts.has_value(), c.parses) << error;
  if (!c.parses) {
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    return;
  }
  EXPECT_EQ(parts->className, "NSCalendarZVK");
  EXPECT_EQ(parts->member, c.member);
  EXPECT_EQ(parts->arguments.size(), c.arguments);
  EXPECT_EQ(parts->assignedValue.has_value(), c.assignment);
}

INSTANTIATE_TEST_SUITE_P(
    Expressions, CallExpressionTest,
    testing::ValuesIn(std::vector<ExpressionCase>{
        {"Getter", "NSCalendarZVK.AMSymbol", true, "AMSymbol"},
        {"NilArgument", "NSCalendarZVK.dateFromComponents(nil)", true, "dateFromComponents", 1},
        {"MixedArguments", "NSCalendarZVK.dateByAddingComponents(new NSDateComponentsZVK, nil, -3)", true,
         "dateByAddingComponents", 3},
        {"OverloadIndex", "NSCalendarZVK.componentsInTimeZone#2(nil, nil)", true, "componentsInTimeZone#2", 2},
        {"StringWithCommaAndParenthesis", "NSCalendarZVK.calendarWithIdentifier(\"a, b)\")", true,
         "calendarWithIdentifier", 1},
        {"Assignment", "NSCalendarZVK.firstWeekday = 3", true, "firstWeekday", 0, true},
        {"NoDot", "NSCalendarZVK", false, "", 0, false, "Class.member"},
        {"UnclosedList", "NSCalendarZVK.f(nil", false, "", 0, false, "not closed"},
        {"BadLiteral", "NSCalendarZVK.f(nil, banana)", false, "", 0, false, "argument 2 (banana)"},
        {"UnclosedString", "NSCalendarZVK.f(\"abc)", false, "", 0, false, "not closed"},
        {"BadIndex", "NSCalendarZVK.f#x", false, "", 0, false, "#N"},
        {"AssignmentWithArguments", "NSCalendarZVK.f(1) = 2", false, "", 0, false, "no argument list"},
        {"AssignedNonLiteral", "NSCalendarZVK.f = x", false, "", 0, false, "not a literal"},
    }),
    [](const auto& test) { return test.param.description; });

TEST(ParseLiteral, ReadsEachKindOfLiteral) {
  EXPECT_TRUE(Same(*ParseLiteral(" nil "), Value{Nil{}}));
  EXPECT_TRUE(Same(*ParseLiteral("TRUE"), Value{true}));
  EXPECT_TRUE(Same(*ParseLiteral("-9223372036854775808"), Value{INT64_MIN}));
  EXPECT_TRUE(Same(*ParseLiteral("0.5"), Value{0.5}));
  EXPECT_TRUE(Same(*ParseLiteral("\"say \"\"hi\"\"\""), Value{std::string("say \"hi\"")}));
  EXPECT_EQ(std::get<NewInstanceOf>(*ParseLiteral("new NSTimeZoneZVK")).className, "NSTimeZoneZVK");
  EXPECT_FALSE(ParseLiteral("9223372036854775808e999"));  // not finite
  EXPECT_FALSE(ParseLiteral("\"lone \" quote\""));
  EXPECT_FALSE(ParseLiteral("new"));
}

TEST(ParseLiteral, ReadsBytesInHexadecimalAndTheDoublesNoDigitsWrite) {
  EXPECT_TRUE(Same(*ParseLiteral("x\"FF00c3\""), Value{std::string("\xFF\x00\xC3", 3)}));
  EXPECT_TRUE(Same(*ParseLiteral("x\"\""), Value{std::string()}));
  EXPECT_FALSE(ParseLiteral("x\"F\""));   // half a byte
  EXPECT_FALSE(ParseLiteral("x\"GG\""));
  EXPECT_TRUE(std::isnan(std::get<double>(std::get<Value>(*ParseLiteral("NaN")))));
  EXPECT_EQ(std::get<double>(std::get<Value>(*ParseLiteral("inf"))), HUGE_VAL);
  EXPECT_EQ(std::get<double>(std::get<Value>(*ParseLiteral("-Infinity"))), -HUGE_VAL);
  EXPECT_FALSE(ParseLiteral("-nanx"));
  EXPECT_TRUE(Same(*ParseLiteral("x\"00D8\" as utf-16"), Value{EncodedText{std::string("\x00\xD8", 2), 0x100}}));
  EXPECT_TRUE(Same(*ParseLiteral("x\"FF\"  AS  Mac Roman"), Value{EncodedText{"\xFF", 0}}));
  EXPECT_FALSE(ParseLiteral("x\"00\" as Klingon"));
  EXPECT_FALSE(ParseLiteral("x\"00\" as"));
}

TEST(LiteralText, WritesWhatParseLiteralReadsBack) {
  for (const Value& value : {Value{Nil{}}, Value{false}, Value{std::int64_t{-7}}, Value{2.0}, Value{0.1},
                             Value{HUGE_VAL}, Value{-HUGE_VAL}, Value{EncodedText{"\x41\x00\x00\xD8", 0x100}},
                             Value{std::string("a \"quoted\" word")}}) {
    std::optional<Literal> back = ParseLiteral(LiteralText(value));
    ASSERT_TRUE(back) << LiteralText(value);
    EXPECT_TRUE(Same(*back, value));
  }
  EXPECT_EQ(LiteralText(Value{std::string("line\nbreak")}), "\"line\\x0Abreak\"");
}

}  // namespace
}  // namespace hostsim
