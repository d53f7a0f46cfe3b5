// Host exceptions against hostsim: the order of the host calls of a raise,
// its fallbacks, host entries that are missing or throw, and the translation
// of each kind of native exception.
#include "text/host_exception.h"
#include "text/string_guard.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <typeinfo>

#include "tests/text/in_process_host.h"

namespace dorvane::testing {
namespace {

const std::string kUTF8 = "134217984";

struct RaiseCase {
  std::string description;
  const char* className;
  const char* message;
  std::vector<std::string> calls;
  std::optional<hostsim::RaisedException> raised;  // nullopt: nothing raised
  double version = hostsim::kCurrentHostVersion;
  std::set<std::string> missingEntries = {};
  std::string faultyEntry = {};
  std::vector<hostsim::RaisedException> raisedFirst = {};  // by the string guard, before `raised`
  std::string answersEmpty = {};  // this entry's first call answers nil, 0 or false
  friend void PrintTo(const RaiseCase& c, std::ostream* out) { *out << c.description; }
};

class RaiseHostExceptionCalls : public InProcessHost, public ::testing::WithParamInterface<RaiseCase> {};

TEST_P(RaiseHostExceptionCalls, MakesTheMessageFirstAndReleasesEverything) {
  const RaiseCase& c = GetParam();
  hostsim::HostOptions options;
  options.missingEntries = c.missingEntries;
  StartHost(c.version, true, options);
  if (!c.faultyEntry.empty()) Host().SetFault(c.faultyEntry, hostsim::NativeFault::kBadAlloc);
  if (!c.answersEmpty.empty()) {
    Host().CountFromHere();
    Host().PlanFailure({1, hostsim::CallFailure::kEmpty, hostsim::NativeFault::kNone, c.answersEmpty});
  }

  RaiseHostException(c.className, c.message);

  EXPECT_EQ(CallTexts(Host()), c.calls);
  std::vector<hostsim::RaisedException> expected = c.raisedFirst;
  if (c.raised) expected.push_back(*c.raised);
  EXPECT_EQ(Host().RaisedExceptions(), expected);
  EXPECT_TRUE(CapturedLines().empty()) << "a raise writes no log lines";
  ExpectNoLeaksAfterReleasing(nullptr);
}

std::vector<std::string> FullRaise(const std::string& className, const std::string& message) {
  return {Call("REALBuildStringWithEncoding", {Quoted(message), std::to_string(message.size()), kUTF8}),
          Call("PluginNewInstance", {Quoted(className)}),
          Call("REALSetPropValueString", {"o1", "\"Message\"", "s1"}),
          Call("REALSetPropValueInteger", {"o1", "\"ErrorNumber\"", "0"}),
          Call("RuntimeRaiseException", {"o1"}),
          Call("REALUnlockObject", {"o1"}),
          Call("REALUnlockString", {"s1"})};
}

// The same raise on a host before 2012, which builds and then tags.
std::vector<std::string> FullRaiseBefore2012(const std::string& className, const std::string& message) {
  std::vector<std::string> calls = FullRaise(className, message);
  calls[0] = Call("REALBuildString", {Quoted(message), std::to_string(message.size())});
  calls.insert(calls.begin() + 1, Call("REALSetStringEncoding", {"s1", kUTF8}));
  return calls;
}

INSTANTIATE_TEST_SUITE_P(
    Raises, RaiseHostExceptionCalls,
    ::testing::ValuesIn(std::vector<RaiseCase>{
        {"KnownClass", "NilObjectException", "components is nil",
         FullRaise("NilObjectException", "components is nil"),
         hostsim::RaisedException{"NilObjectException", "components is nil", 0}},
        {"OldHostBuildsThenTagsTheMessage", "NilObjectException", "nil",
         {Call("REALBuildString", {Quoted("nil"), "3"}), Call("REALSetStringEncoding", {"s1", kUTF8}),
          Call("PluginNewInstance", {Quoted("NilObjectException")}),
          Call("REALSetPropValueString", {"o1", "\"Message\"", "s1"}),
          Call("REALSetPropValueInteger", {"o1", "\"ErrorNumber\"", "0"}), Call("RuntimeRaiseException", {"o1"}),
          Call("REALUnlockObject", {"o1"}), Call("REALUnlockString", {"s1"})},
         hostsim::RaisedException{"NilObjectException", "nil", 0}, 2011.0},
        {"UnknownClassFallsBackToRuntimeException", "NoSuchException", "why",
         {Call("REALBuildStringWithEncoding", {Quoted("why"), "3", kUTF8}),
          Call("PluginNewInstance", {Quoted("NoSuchException")}),
          Call("PluginNewInstance", {Quoted("RuntimeException")}),
          Call("REALSetPropValueString", {"o1", "\"Message\"", "s1"}),
          Call("REALSetPropValueInteger", {"o1", "\"ErrorNumber\"", "0"}), Call("RuntimeRaiseException", {"o1"}),
          Call("REALUnlockObject", {"o1"}), Call("REALUnlockString", {"s1"})},
         hostsim::RaisedException{"RuntimeException", "why", 0}},
        {"EmptyMessageIsNil", "UnsupportedOperationException", "",
         {Call("PluginNewInstance", {Quoted("UnsupportedOperationException")}),
          Call("REALSetPropValueString", {"o1", "\"Message\"", "nil"}),
          Call("REALSetPropValueInteger", {"o1", "\"ErrorNumber\"", "0"}), Call("RuntimeRaiseException", {"o1"}),
          Call("REALUnlockObject", {"o1"})},
         hostsim::RaisedException{"UnsupportedOperationException", std::nullopt, 0}},
        {"NullMessageIsNil", "OutOfBoundsException", nullptr,
         {Call("PluginNewInstance", {Quoted("OutOfBoundsException")}),
          Call("REALSetPropValueString", {"o1", "\"Message\"", "nil"}),
          Call("REALSetPropValueInteger", {"o1", "\"ErrorNumber\"", "0"}), Call("RuntimeRaiseException", {"o1"}),
          Call("REALUnlockObject", {"o1"})},
         hostsim::RaisedException{"OutOfBoundsException", std::nullopt, 0}},
        {"NoInstanceRaisesNothingButReleasesTheMessage", "NilObjectException", "x",
         {Call("REALBuildStringWithEncoding", {Quoted("x"), "1", kUTF8}), Call("REALUnlockString", {"s1"})},
         std::nullopt, hostsim::kCurrentHostVersion, {"PluginNewInstance"}},
        {"MissingSettersAreSkipped", "NilObjectException", "x",
         {Call("REALBuildStringWithEncoding", {Quoted("x"), "1", kUTF8}),
          Call("PluginNewInstance", {Quoted("NilObjectException")}), Call("RuntimeRaiseException", {"o1"}),
          Call("REALUnlockObject", {"o1"}), Call("REALUnlockString", {"s1"})},
         hostsim::RaisedException{"NilObjectException", std::nullopt, std::nullopt}, hostsim::kCurrentHostVersion,
         {"REALSetPropValueString", "REALSetPropValueInteger"}},
        {"ThrowingInstanceEntryRaisesNothing", "NilObjectException", "x",
         {Call("REALBuildStringWithEncoding", {Quoted("x"), "1", kUTF8}),
          Call("PluginNewInstance", {Quoted("NilObjectException")}),
          Call("PluginNewInstance", {Quoted("RuntimeException")}), Call("REALUnlockString", {"s1"})},
         std::nullopt, hostsim::kCurrentHostVersion, {}, "PluginNewInstance"},
        {"ThrowingSetterLeavesOnlyItsPropertyUnset", "NilObjectException", "x",
         {Call("REALBuildStringWithEncoding", {Quoted("x"), "1", kUTF8}),
          Call("PluginNewInstance", {Quoted("NilObjectException")}),
          Call("REALSetPropValueString", {"o1", "\"Message\"", "s1"}),
          Call("REALSetPropValueInteger", {"o1", "\"ErrorNumber\"", "0"}), Call("RuntimeRaiseException", {"o1"}),
          Call("REALUnlockObject", {"o1"}), Call("REALUnlockString", {"s1"})},
         hostsim::RaisedException{"NilObjectException", std::nullopt, 0}, hostsim::kCurrentHostVersion, {},
         "REALSetPropValueString"},
        // A setter that answers false costs only its property: the raise goes
        // on, on every host.
        {"MessageSetterAnsweringFalseStillRaises", "NilObjectException", "x", FullRaise("NilObjectException", "x"),
         hostsim::RaisedException{"NilObjectException", std::nullopt, 0}, hostsim::kCurrentHostVersion, {}, {}, {},
         "REALSetPropValueString"},
        {"MessageSetterAnsweringFalseStillRaisesBefore2012", "NilObjectException", "x",
         FullRaiseBefore2012("NilObjectException", "x"),
         hostsim::RaisedException{"NilObjectException", std::nullopt, 0}, 2011.0, {}, {}, {},
         "REALSetPropValueString"},
        {"ErrorNumberSetterAnsweringFalseStillRaises", "NilObjectException", "x", FullRaise("NilObjectException", "x"),
         hostsim::RaisedException{"NilObjectException", "x", std::nullopt}, hostsim::kCurrentHostVersion, {}, {}, {},
         "REALSetPropValueInteger"},
        {"ErrorNumberSetterAnsweringFalseStillRaisesBefore2012", "NilObjectException", "x",
         FullRaiseBefore2012("NilObjectException", "x"),
         hostsim::RaisedException{"NilObjectException", "x", std::nullopt}, 2011.0, {}, {}, {},
         "REALSetPropValueInteger"},
        // The guard translates the failed build first; the translation's own
        // message build fails as well and ends there, without another round.
        {"ThrowingMessageBuildIsTranslatedThenRaisesWithANilMessage", "NilObjectException", "x",
         {Call("REALBuildStringWithEncoding", {Quoted("x"), "1", kUTF8}),
          Call("REALBuildStringWithEncoding", {Quoted("Failed to allocate memory: std::bad_alloc"), "41", kUTF8}),
          Call("PluginNewInstance", {Quoted("OutOfMemoryException")}),
          Call("REALSetPropValueString", {"o1", "\"Message\"", "nil"}),
          Call("REALSetPropValueInteger", {"o1", "\"ErrorNumber\"", "0"}), Call("RuntimeRaiseException", {"o1"}),
          Call("REALUnlockObject", {"o1"}),
          Call("PluginNewInstance", {Quoted("NilObjectException")}),
          Call("REALSetPropValueString", {"o2", "\"Message\"", "nil"}),
          Call("REALSetPropValueInteger", {"o2", "\"ErrorNumber\"", "0"}), Call("RuntimeRaiseException", {"o2"}),
          Call("REALUnlockObject", {"o2"})},
         hostsim::RaisedException{"NilObjectException", std::nullopt, 0}, hostsim::kCurrentHostVersion, {},
         "REALBuildStringWithEncoding", {{"OutOfMemoryException", std::nullopt, 0}}},
    }),
    [](const ::testing::TestParamInfo<RaiseCase>& row) { return row.param.description; });

// A throwing RuntimeRaiseException may already hold the exception: it is not
// raised a second time, and both handles are still released.
TEST_F(InProcessHost, ThrowingRaiseEntryIsNotRepeatedDuringTranslation) {
  StartHost(hostsim::kCurrentHostVersion, false);
  Host().SetFault("RuntimeRaiseException", hostsim::NativeFault::kBadAlloc);
  TranslateStdException(std::out_of_range("index"));
  EXPECT_EQ(Host().CallsTo("RuntimeRaiseException").size(), 1u);
  EXPECT_EQ(Host().CallsTo("REALUnlockObject").size(), 1u);
  ExpectNoLeaksAfterReleasing(nullptr);
}

// A host step that fails during a translated raise costs only that step: the
// composed message is built once and the exception still reaches the host.
TEST_F(InProcessHost, FailingSetterDuringTranslationStillRaisesTheComposedMessage) {
  StartHost(hostsim::kCurrentHostVersion, false);
  Host().SetFault("REALSetPropValueInteger", hostsim::NativeFault::kBadAlloc);
  TranslateStdException(std::overflow_error("too big"));
  const auto builds = Host().CallsTo("REALBuildStringWithEncoding");
  ASSERT_EQ(builds.size(), 1u);
  EXPECT_EQ(builds[0].arguments[0], Quoted("C++ reports overflow error: too big"));
  const auto raised = Host().RaisedExceptions();
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0], (hostsim::RaisedException{"OutOfBoundsException", "C++ reports overflow error: too big",
                                                 std::nullopt}));
  ExpectNoLeaksAfterReleasing(nullptr);
}

// --- Translation of each kind ---

struct NullTextException : std::exception {
  const char* what() const noexcept override { return nullptr; }
};
struct NamedException : std::exception {
  const char* what() const noexcept override { return "Unknown exception"; }
};
// The text varies between libraries; the host sees whatever the kind says.
struct BadArrayNewLength : std::bad_array_new_length {
  const char* what() const noexcept override { return "bad array new length"; }
};
struct DerivedRangeError : std::range_error {
  DerivedRangeError() : std::range_error("derived") {}
};

struct TranslationCase {
  std::string description;
  std::function<void()> thrower;
  std::string className;
  std::string message;
  friend void PrintTo(const TranslationCase& c, std::ostream* out) { *out << c.description; }
};

class Translation : public InProcessHost, public ::testing::WithParamInterface<TranslationCase> {};

TEST_P(Translation, RaisesTheRowsClassWithItsTextAndTheExceptionsOwn) {
  const TranslationCase& c = GetParam();
  StartHost(hostsim::kCurrentHostVersion, false);
  try {
    c.thrower();
    FAIL() << "nothing thrown";
  } catch (const std::exception& exception) {
    TranslateStdException(exception);
  }
  const auto raised = Host().RaisedExceptions();
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0].className, c.className);
  EXPECT_EQ(raised[0].message, c.message);
  EXPECT_EQ(raised[0].errorNumber, 0);
  ExpectNoLeaksAfterReleasing(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Translation,
    ::testing::ValuesIn(std::vector<TranslationCase>{
        {"BadAlloc", [] { throw std::bad_alloc(); }, "OutOfMemoryException",
         "Failed to allocate memory: std::bad_alloc"},
        {"BadArrayNewLengthIsABadAlloc", [] { throw BadArrayNewLength(); }, "OutOfMemoryException",
         "Failed to allocate memory: bad array new length"},
        {"RangeError", [] { throw std::range_error("r"); }, "OutOfBoundsException", "C++ reports range error: r"},
        {"DerivedRangeError", [] { throw DerivedRangeError(); }, "OutOfBoundsException",
         "C++ reports range error: derived"},
        {"OutOfRangeLikeRangeError", [] { throw std::out_of_range("i"); }, "OutOfBoundsException",
         "C++ reports range error: i"},
        {"OverflowWithoutText", [] { throw std::overflow_error(""); }, "OutOfBoundsException",
         "C++ reports overflow error."},
        {"Underflow", [] { throw std::underflow_error("u"); }, "OutOfBoundsException",
         "C++ reports underflow error: u"},
        {"BadCast", [] { throw std::bad_cast(); }, "IllegalCastException",
         "C++ Illegal Cast Exception: std::bad_cast"},
        {"BadTypeidIsNoCast", [] { throw std::bad_typeid(); }, "RuntimeException", "C++ Exception: std::bad_typeid"},
        {"LogicError", [] { throw std::length_error("len"); }, "RuntimeException", "C++ Exception: len"},
        {"PlainException", [] { throw NamedException(); }, "RuntimeException", "C++ Exception: Unknown exception"},
        {"NullTextCountsAsEmpty", [] { throw NullTextException(); }, "RuntimeException", "C++ Exception."},
        {"LongTextHasNoLimit", [] { throw std::runtime_error(std::string(10000, 'x')); }, "RuntimeException",
         "C++ Exception: " + std::string(10000, 'x')},
    }),
    [](const ::testing::TestParamInfo<TranslationCase>& row) { return row.param.description; });

}  // namespace
}  // namespace dorvane::testing
