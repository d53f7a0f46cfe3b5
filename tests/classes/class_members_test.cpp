// Every member of the three classes called as the host calls it, with the
// result type its declaration states.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hostsim/declaration.h"
#include "hostsim/host.h"
#include "tests/classes/class_test_support.h"

namespace {

using hostsim::CallOutcome;
using hostsim::Host;
using hostsim::HostOptions;
using hostsim::Nil;
using hostsim::RaisedException;
using hostsim::Value;
using hostsim::ValueKind;
using classes_test::OptionsWith;
using classes_test::SameValue;
using classes_test::ValueText;

constexpr const char kGuardMessage[] = "Constructor called too often. Object is already initialized.";

// A fresh load of the plug-in; every scenario starts from one.
class LoadedPlugin : public testing::Test {
 protected:
  explicit LoadedPlugin(HostOptions options = {}) : host_(classes_test::Capturing(std::move(options))) {}
  void SetUp() override { ASSERT_EQ(host_.Load(DORVANE_PLUGIN_FILE), std::nullopt); }
  void TearDown() override {
    const hostsim::LeakReport leaks = host_.Leaks();
    EXPECT_TRUE(leaks.Clean()) << testing::PrintToString(leaks.lines);
  }

  CallOutcome Run(const std::string& expression, std::optional<std::int64_t> handle = std::nullopt) {
    std::string error;
    std::optional<CallOutcome> outcome = host_.CallExpression(expression, error, handle);
    if (!outcome) ADD_FAILURE() << expression << ": " << error;
    return outcome.value_or(CallOutcome{});
  }

  Host host_;
};

// --- Members with object arguments, and assignments ---

struct MemberCase {
  std::string description;
  std::string expression;          // as a project writes the call
  Value expected = Nil{};          // nil, the empty string and "no result" all read Nil
  std::string nilMessage = "";     // non-empty: one NilObjectException with this message
};

// Failures name the case, not its bytes.
void PrintTo(const MemberCase& c, std::ostream* out) { *out << c.expression; }

class MemberCall : public LoadedPlugin, public testing::WithParamInterface<MemberCase> {};

TEST_P(MemberCall, YieldsItsFixedResultAndRaisesOnlyForNil) {
  const MemberCase& c = GetParam();
  const CallOutcome outcome = Run(c.expression);
  EXPECT_TRUE(SameValue(outcome.result, c.expected)) << outcome.Describe() << ", expected " << ValueText(c.expected);
  std::vector<RaisedException> expected;
  if (!c.nilMessage.empty()) expected.push_back({"NilObjectException", c.nilMessage, 0});
  EXPECT_EQ(outcome.raised, expected) << outcome.Describe();
}

// A Date or DateTime argument is one of the host's own objects, made by `new`.
INSTANTIATE_TEST_SUITE_P(
    Classes, MemberCall,
    testing::ValuesIn(std::vector<MemberCase>{
        // NSCalendarZVK: the date operations test their objects in declaration order.
        {"DateFromNil", "NSCalendarZVK.dateFromComponents(nil)", Nil{}, "components is nil"},
        {"DateFromComponents", "NSCalendarZVK.dateFromComponents(new NSDateComponentsZVK)"},
        {"DateTimeFromNil", "NSCalendarZVK.dateTimeFromComponents(nil)", Nil{}, "components is nil"},
        {"DateTimeFromComponents", "NSCalendarZVK.dateTimeFromComponents(new NSDateComponentsZVK)"},
        {"DateByAddingBothNil", "NSCalendarZVK.dateByAddingComponents(nil, nil)", Nil{}, "components is nil"},
        {"DateByAddingNilComponents", "NSCalendarZVK.dateByAddingComponents(nil, new Date)", Nil{},
         "components is nil"},
        {"DateByAddingNilDate", "NSCalendarZVK.dateByAddingComponents(new NSDateComponentsZVK, nil, 3)", Nil{},
         "date is nil"},
        {"DateByAddingBoth", "NSCalendarZVK.dateByAddingComponents(new NSDateComponentsZVK, new Date)"},
        {"DateByAddingAnyOptions",
         "NSCalendarZVK.dateByAddingComponents(new NSDateComponentsZVK, new Date, -9223372036854775807)"},
        {"DateTimeByAddingBothNil", "NSCalendarZVK.dateTimeByAddingComponents(nil, nil, 0)", Nil{}, "components is nil"},
        {"DateTimeByAddingNilDate", "NSCalendarZVK.dateTimeByAddingComponents(new NSDateComponentsZVK, nil)", Nil{},
         "date is nil"},
        {"DateTimeByAddingBoth",
         "NSCalendarZVK.dateTimeByAddingComponents(new NSDateComponentsZVK, new DateTime, 1)"},
        {"InTimeZoneBothNil", "NSCalendarZVK.componentsInTimeZone#1(nil, nil)", Nil{}, "timezone is nil"},
        {"InTimeZoneNilZone", "NSCalendarZVK.componentsInTimeZone#1(nil, new Date)", Nil{},
         "timezone is nil"},
        {"InTimeZoneNilDate", "NSCalendarZVK.componentsInTimeZone#1(new NSTimeZoneZVK, nil)", Nil{}, "date is nil"},
        {"InTimeZoneBoth", "NSCalendarZVK.componentsInTimeZone#1(new NSTimeZoneZVK, new Date)"},
        {"InTimeZoneDateTimeBothNil", "NSCalendarZVK.componentsInTimeZone#2(nil, nil)", Nil{}, "timezone is nil"},
        {"InTimeZoneDateTimeNilDate", "NSCalendarZVK.componentsInTimeZone#2(new NSTimeZoneZVK, nil)", Nil{},
         "date is nil"},
        {"InTimeZoneDateTimeBoth", "NSCalendarZVK.componentsInTimeZone#2(new NSTimeZoneZVK, new DateTime)"},
        {"CalendarWithIdentifier", "NSCalendarZVK.calendarWithIdentifier(\"gregorian\")"},
        {"CalendarWithNilIdentifier", "NSCalendarZVK.calendarWithIdentifier(nil)"},
        {"AssignLocale", "NSCalendarZVK.locale = nil"},
        {"AssignTimeZone", "NSCalendarZVK.timeZone = new NSTimeZoneZVK"},
        {"AssignFirstWeekday", "NSCalendarZVK.firstWeekday = 3"},
        {"AssignMinimumDays", "NSCalendarZVK.minimumDaysInFirstWeek = 4"},
        // NSDateComponentsZVK.
        {"ValidInNilCalendar", "NSDateComponentsZVK.isValidDateInCalendar(nil)", false, "Calendar is nil"},
        {"ValidInCalendar", "NSDateComponentsZVK.isValidDateInCalendar(new NSCalendarZVK)", false},
        {"AssignYear", "NSDateComponentsZVK.year = 2024"},
        {"AssignTimeZoneComponent", "NSDateComponentsZVK.timeZone = new NSTimeZoneZVK"},
        {"AssignCalendarComponent", "NSDateComponentsZVK.calendar = new NSCalendarZVK"},
        {"AssignLeapMonth", "NSDateComponentsZVK.isLeapMonth = True"},
        // NSTimeZoneZVK: no member raises, nil included.
        {"EqualToNil", "NSTimeZoneZVK.isEqualToTimeZone(nil)", false},
        {"EqualToAnother", "NSTimeZoneZVK.isEqualToTimeZone(new NSTimeZoneZVK)", false},
        {"WithName", "NSTimeZoneZVK.timeZoneWithName(\"Europe/Zurich\")"},
        {"WithEmptyName", "NSTimeZoneZVK.timeZoneWithName(\"\")"},
        {"ForSecondsFromGMT", "NSTimeZoneZVK.timeZoneForSecondsFromGMT(3600)"},
        {"ForNegativeSeconds", "NSTimeZoneZVK.timeZoneForSecondsFromGMT(-43200)"},
        {"AssignAbbreviationDictionary", "NSTimeZoneZVK.abbreviationDictionary = nil"},
    }),
    [](const auto& instance) { return instance.param.description; });

// --- Every member without object arguments ---

// The zero of a declared result type as the host reads it back.
Value ZeroOf(std::string_view type) {
  switch (hostsim::KindOfType(type)) {
    case ValueKind::kInteger: return std::int64_t{0};
    case ValueKind::kDouble: return 0.0;
    case ValueKind::kBoolean: return false;
    default: return Nil{};  // no result, the empty string, nil
  }
}

// A plain argument for a parameter that is not an object.
Value SampleArgument(std::string_view type) {
  switch (hostsim::KindOfType(type)) {
    case ValueKind::kInteger: return std::int64_t{7};
    case ValueKind::kDouble: return 1.5;
    case ValueKind::kBoolean: return true;
    case ValueKind::kString: return std::string("text");
    default: return Nil{};
  }
}

using EveryMember = LoadedPlugin;

TEST_F(EveryMember, WithoutObjectArgumentsYieldsTheZeroOfItsTypeAndRaisesNothing) {
  int called = 0;
  for (const hostsim::RegisteredClass& record : host_.Classes()) {
    for (const hostsim::PropertyView& property : record.properties) {
      const CallOutcome outcome = host_.Call(record.name, property.name);
      EXPECT_TRUE(SameValue(outcome.result, ZeroOf(property.type))) << outcome.Describe();
      EXPECT_TRUE(outcome.raised.empty()) << outcome.Describe();
      if (const double* real = std::get_if<double>(&outcome.result)) {
        EXPECT_FALSE(std::signbit(*real)) << outcome.Describe();
      }
      ++called;
    }
    for (const auto* table : {&record.methods, &record.sharedMethods}) {
      for (const hostsim::MethodView& method : *table) {
        const hostsim::Declaration declaration = hostsim::ParseDeclaration(method.declaration).value();
        std::vector<Value> arguments;
        bool plain = true;
        for (const hostsim::Parameter& parameter : declaration.parameters) {
          plain = plain && hostsim::KindOfType(parameter.type) != ValueKind::kObject;
          arguments.push_back(SampleArgument(parameter.type));
        }
        if (!plain || declaration.name == "Constructor") continue;  // the tables above and below
        const CallOutcome outcome = host_.Call(record.name, method.declaration, arguments);
        EXPECT_TRUE(SameValue(outcome.result, ZeroOf(declaration.resultType))) << outcome.Describe();
        EXPECT_TRUE(outcome.raised.empty()) << outcome.Describe();
        ++called;
      }
    }
  }
  // Properties, plain methods and shared methods of the calendar, the date
  // components and the time zone.
  EXPECT_EQ(called, (1 + 10 + 19) + (22 + 2 + 1) + (7 + 2 + 7));
  EXPECT_EQ(host_.LogLines(), std::vector<std::string>{}) << "Print and the rest write nothing";
}

// --- The constructor guard ---

struct ConstructorCase {
  std::string description;
  std::string className;
  std::string declaration;
};

// Failures name the case, not its bytes.
void PrintTo(const ConstructorCase& c, std::ostream* out) { *out << c.declaration; }

class ConstructorGuard : public LoadedPlugin, public testing::WithParamInterface<ConstructorCase> {
 protected:
  // Calls the constructor twice on one instance whose Handle is `handle`, as
  // the host calls a method: the function from the registered record, with
  // the instance and the declared arguments.
  std::vector<RaisedException> ConstructTwice(std::int64_t handle) {
    const ConstructorCase& c = GetParam();
    const hostsim::RegisteredClass* record = host_.FindClass(c.className);
    void* function = nullptr;
    for (const hostsim::MethodView& method : record->methods) {
      if (method.declaration == c.declaration) function = method.function;
    }
    EXPECT_NE(function, nullptr);
    hostsim::REALobjectHandle instance = host_.NewInstance(c.className);
    host_.Handle(instance) = handle;
    host_.ClearRaisedExceptions();
    const hostsim::REALstringHandle name = host_.NewString("Europe/Zurich", hostsim::kEncodingUTF8);
    for (int call = 0; call < 2; ++call) {
      // The parameter of "Constructor(x as string)" is passed and not looked at.
      reinterpret_cast<void (*)(hostsim::REALobjectHandle, hostsim::REALstringHandle)>(function)(instance, name);
    }
    EXPECT_EQ(host_.Handle(instance), handle) << "the guard never writes Handle";
    host_.ReleaseString(name);
    host_.ReleaseObject(instance);
    return host_.RaisedExceptions();
  }
};

TEST_P(ConstructorGuard, DoesNothingWhileHandleIsZero) {
  EXPECT_EQ(ConstructTwice(0), std::vector<RaisedException>{});
}

TEST_P(ConstructorGuard, RaisesOncePerCallWhenHandleIsSet) {
  const RaisedException raised{"UnsupportedOperationException", kGuardMessage, 0};
  EXPECT_EQ(ConstructTwice(5), (std::vector<RaisedException>{raised, raised}));
}

TEST_P(ConstructorGuard, ReadsAllSixtyFourBitsOfHandle) {
  EXPECT_EQ(ConstructTwice(std::int64_t{1} << 40).size(), 2u);
  host_.ClearRaisedExceptions();
  EXPECT_EQ(ConstructTwice(-1).size(), 2u);
}

// The host always passes its object; a null one is left alone rather than read.
TEST_P(ConstructorGuard, IgnoresANullInstance) {
  const hostsim::RegisteredClass* record = host_.FindClass(GetParam().className);
  for (const hostsim::MethodView& method : record->methods) {
    if (method.declaration == GetParam().declaration) {
      reinterpret_cast<void (*)(hostsim::REALobjectHandle, hostsim::REALstringHandle)>(method.function)(nullptr,
                                                                                                      nullptr);
    }
  }
  EXPECT_EQ(host_.RaisedExceptions(), std::vector<RaisedException>{});
}

INSTANTIATE_TEST_SUITE_P(
    Classes, ConstructorGuard,
    testing::ValuesIn(std::vector<ConstructorCase>{
        {"Calendar", "NSCalendarZVK", "Constructor"},
        {"CalendarWithIdentifier", "NSCalendarZVK", "Constructor(identifier as string)"},
        {"DateComponents", "NSDateComponentsZVK", "Constructor"},
        {"TimeZone", "NSTimeZoneZVK", "Constructor"},
        {"TimeZoneWithName", "NSTimeZoneZVK", "Constructor(name as string)"},
    }),
    [](const auto& instance) { return instance.param.description; });

// Through the host's own call path as well: Handle set before the call.
TEST_F(EveryMember, ConstructorCalledThroughTheHostSeesHandle) {
  EXPECT_EQ(Run("NSTimeZoneZVK.Constructor(\"UTC\")", 0).raised, std::vector<RaisedException>{});
  EXPECT_EQ(Run("NSCalendarZVK.Constructor", 5).raised,
            (std::vector<RaisedException>{{"UnsupportedOperationException", kGuardMessage, 0}}));
  // The project reads back what it stored; no member touched it.
  EXPECT_TRUE(SameValue(Run("NSDateComponentsZVK.Handle", 5).result, std::int64_t{5}));
}

// --- knownTimeZoneNames ---

constexpr const char kArrayEntry[] = "RuntimeArrayCreateSingleDimBoundedArray";

class KnownTimeZoneNames : public LoadedPlugin {
 protected:
  using LoadedPlugin::LoadedPlugin;

  // Calls the shared method as the host does and keeps the array it returns;
  // the fixture gives every array back before the leak check.
  hostsim::REALarrayHandle Names() {
    void* function = nullptr;
    for (const hostsim::MethodView& method : host_.FindClass("NSTimeZoneZVK")->sharedMethods) {
      if (method.declaration == "knownTimeZoneNames as string()") function = method.function;
    }
    EXPECT_NE(function, nullptr);
    hostsim::REALarrayHandle array = reinterpret_cast<hostsim::REALarrayHandle (*)()>(function)();
    if (array) arrays_.push_back(array);
    return array;
  }

  void TearDown() override {
    EXPECT_EQ(host_.RaisedExceptions(), std::vector<RaisedException>{});
    for (hostsim::REALarrayHandle array : arrays_) host_.ReleaseArray(array);
    LoadedPlugin::TearDown();
  }

  std::vector<hostsim::REALarrayHandle> arrays_;
};

TEST_F(KnownTimeZoneNames, AsksTheHostForANewEmptyStringArrayOnEveryCall) {
  const std::set<hostsim::REALarrayHandle> distinct = {Names(), Names(), Names()};
  EXPECT_EQ(distinct.size(), 3u);
  for (hostsim::REALarrayHandle array : distinct) {
    const std::optional<hostsim::ArrayInfo> info = host_.Array(array);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->elementType, 3);
    EXPECT_EQ(info->upperBound, -1);
  }
  const std::vector<hostsim::HostCall> calls = host_.CallsTo(kArrayEntry);
  ASSERT_EQ(calls.size(), 3u);
  for (const hostsim::HostCall& call : calls) EXPECT_EQ(call.arguments, (std::vector<std::string>{"3", "-1"}));
  EXPECT_EQ(host_.LookUps(kArrayEntry), 1) << "bound once, then cached";
}

TEST_F(KnownTimeZoneNames, ReachesTheHostThroughItsCallPath) {
  const CallOutcome outcome = Run("NSTimeZoneZVK.knownTimeZoneNames");
  EXPECT_EQ(outcome.resultType, "string()");
  EXPECT_TRUE(outcome.raised.empty());
  EXPECT_EQ(host_.CallsTo(kArrayEntry).size(), 1u);
}

class KnownTimeZoneNamesWithoutArrays : public KnownTimeZoneNames {
 protected:
  KnownTimeZoneNamesWithoutArrays()
      : KnownTimeZoneNames(OptionsWith([](HostOptions& o) { o.missingEntries = {kArrayEntry}; })) {}
};

TEST_F(KnownTimeZoneNamesWithoutArrays, YieldsNilAndRaisesNothing) {
  EXPECT_EQ(Names(), nullptr);
  EXPECT_EQ(Names(), nullptr);
  EXPECT_EQ(host_.LookUps(kArrayEntry), 2) << "a missing entry is looked up again";
}

class KnownTimeZoneNamesLateArrays : public KnownTimeZoneNames {
 protected:
  KnownTimeZoneNamesLateArrays()
      : KnownTimeZoneNames(OptionsWith([](HostOptions& o) { o.absentForLookups = {{kArrayEntry, 2}}; })) {}
};

TEST_F(KnownTimeZoneNamesLateArrays, GetsTheArrayOnceTheHostHasTheEntry) {
  EXPECT_EQ(Names(), nullptr);
  EXPECT_EQ(Names(), nullptr);
  EXPECT_NE(Names(), nullptr);
  EXPECT_NE(Names(), nullptr);
  EXPECT_EQ(host_.LookUps(kArrayEntry), 3);
  EXPECT_EQ(host_.CallsTo(kArrayEntry).size(), 2u);
}

// --- A host without DateTime ---

class OlderHost : public LoadedPlugin {
 protected:
  OlderHost() : LoadedPlugin(OptionsWith([](HostOptions& o) { o.version = 2018.04; })) {}
};

TEST_F(OlderHost, HasNoDateTimeMembersAndKeepsTheDateOnes) {
  std::string error;
  for (const char* absent : {"NSCalendarZVK.dateTimeFromComponents(nil)",
                             "NSCalendarZVK.dateTimeByAddingComponents(nil, nil)",
                             "NSCalendarZVK.componentsInTimeZone#2(nil, nil)", "NSDateComponentsZVK.dateTime"}) {
    EXPECT_EQ(host_.CallExpression(absent, error), std::nullopt) << absent;
  }
  EXPECT_EQ(Run("NSCalendarZVK.dateFromComponents(nil)").raised,
            (std::vector<RaisedException>{{"NilObjectException", "components is nil", 0}}));
  EXPECT_EQ(Run("NSCalendarZVK.componentsInTimeZone(new NSTimeZoneZVK, nil)").raised,
            (std::vector<RaisedException>{{"NilObjectException", "date is nil", 0}}));
  EXPECT_TRUE(SameValue(Run("NSDateComponentsZVK.isValidDate").result, false));
}

}  // namespace
