// The members called from many threads at once, raising as they go.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "hostsim/host.h"
#include "tests/classes/class_test_support.h"

namespace {

using classes_test::SameValue;
using hostsim::CallOutcome;
using hostsim::Host;
using hostsim::Nil;
using hostsim::RaisedException;
using hostsim::Value;

struct ConcurrentCall {
  const char* expression;
  Value expected;
  std::optional<std::int64_t> handle;  // Handle of the instance, when set
  const char* exceptionClass;          // null: raises nothing
  const char* message;
};

// A mix of raising and quiet members; every thread walks it from its own start.
const ConcurrentCall kCalls[] = {
    {"NSCalendarZVK.dateFromComponents(nil)", Nil{}, std::nullopt, "NilObjectException", "components is nil"},
    {"NSCalendarZVK.dateByAddingComponents(new NSDateComponentsZVK, nil)", Nil{}, std::nullopt,
     "NilObjectException", "date is nil"},
    {"NSCalendarZVK.componentsInTimeZone(nil, nil)", Nil{}, std::nullopt, "NilObjectException", "timezone is nil"},
    {"NSDateComponentsZVK.isValidDateInCalendar(nil)", false, std::nullopt, "NilObjectException", "Calendar is nil"},
    {"NSTimeZoneZVK.Constructor", Nil{}, 5, "UnsupportedOperationException",
     "Constructor called too often. Object is already initialized."},
    {"NSTimeZoneZVK.knownTimeZoneNames", Nil{}, std::nullopt, nullptr, nullptr},
    {"NSTimeZoneZVK.SecondsFromGMT", 0.0, std::nullopt, nullptr, nullptr},
    {"NSCalendarZVK.firstWeekday", std::int64_t{0}, std::nullopt, nullptr, nullptr},
    {"NSTimeZoneZVK.isEqualToTimeZone(nil)", false, std::nullopt, nullptr, nullptr},
    {"NSCalendarZVK.Constructor", Nil{}, 0, nullptr, nullptr},
};
constexpr std::size_t kCallKinds = std::size(kCalls);
constexpr std::size_t kThreads = 8;
constexpr std::size_t kCallsPerThread = 500;

const ConcurrentCall& CallAt(std::size_t thread, std::size_t index) {
  return kCalls[(thread + index) % kCallKinds];
}

TEST(ClassesFromManyThreads, GiveEveryResultAndRaiseEveryExceptionWithoutLeaks) {
  Host host;
  ASSERT_EQ(host.Load(DORVANE_PLUGIN_FILE), std::nullopt);

  std::atomic<int> failedCalls{0};
  std::atomic<int> wrongResults{0};
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t i = 0; i < kCallsPerThread; ++i) {
        const ConcurrentCall& call = CallAt(t, i);
        std::string error;
        const std::optional<CallOutcome> outcome = host.CallExpression(call.expression, error, call.handle);
        if (!outcome) {
          ++failedCalls;
        } else if (!SameValue(outcome->result, call.expected)) {
          ++wrongResults;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failedCalls.load(), 0);
  EXPECT_EQ(wrongResults.load(), 0);

  // Exactly one exception per raising call, with its class and message.
  std::map<std::pair<std::string, std::string>, int> expected;
  std::size_t arrays = 0;
  for (std::size_t t = 0; t < kThreads; ++t) {
    for (std::size_t i = 0; i < kCallsPerThread; ++i) {
      const ConcurrentCall& call = CallAt(t, i);
      if (call.exceptionClass) ++expected[{call.exceptionClass, call.message}];
      if (std::string_view(call.expression) == "NSTimeZoneZVK.knownTimeZoneNames") ++arrays;
    }
  }
  std::map<std::pair<std::string, std::string>, int> raised;
  for (const RaisedException& exception : host.RaisedExceptions()) {
    EXPECT_EQ(exception.errorNumber, 0);
    ++raised[{exception.className, exception.message.value_or("(nil)")}];
  }
  EXPECT_EQ(raised, expected);
  EXPECT_EQ(host.CallsTo("RuntimeArrayCreateSingleDimBoundedArray").size(), arrays);

  const hostsim::LeakReport leaks = host.Leaks();
  EXPECT_TRUE(leaks.Clean()) << testing::PrintToString(leaks.lines);
}

}  // namespace
