// Many threads on one freshly loaded plug-in, released together right after
// the load so that the first bindings of the member entries race, with every
// raise, array, string and object accounted for exactly at the end. The host
// keeps its record in bounded mode, so the run can be made long:
//   DORVANE_SOAK_THREADS=64 DORVANE_SOAK_CALLS=20000 build/default/bin/reliability_concurrency_soak_test
// (DORVANE_SOAK_WINDOW=all keeps every record, as an unbounded host would.)
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <latch>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "hostsim/host.h"
#include "tests/support/plugin_file.h"
#include "tests/support/printers.h"
#include "tests/text/call_text.h"

namespace {

using hostsim::Host;
using hostsim::RaisedException;

struct SoakCall {
  const char* expression;
  std::optional<std::int64_t> handle;  // Handle of the instance, when set
  const char* exceptionClass;          // null: raises nothing
  const char* message;
  bool makesArray;
};

const char kAlreadyInitialized[] = "Constructor called too often. Object is already initialized.";

// Raising calls first, so that most threads start on a raise.
const SoakCall kSoakCalls[] = {
    {"NSCalendarZVK.dateFromComponents(nil)",                                  std::nullopt, "NilObjectException", "components is nil", false},
    {"NSCalendarZVK.dateTimeByAddingComponents(new NSDateComponentsZVK, nil)", std::nullopt, "NilObjectException", "date is nil",       false},
    {"NSCalendarZVK.componentsInTimeZone(nil, nil)",                           std::nullopt, "NilObjectException", "timezone is nil",   false},
    {"NSCalendarZVK.componentsInTimeZone(new NSTimeZoneZVK, nil)",             std::nullopt, "NilObjectException", "date is nil",       false},
    {"NSDateComponentsZVK.isValidDateInCalendar(nil)",                         std::nullopt, "NilObjectException", "Calendar is nil",   false},
    {"NSCalendarZVK.Constructor(\"gregorian\")",                               5, "UnsupportedOperationException", kAlreadyInitialized, false},
    {"NSTimeZoneZVK.Constructor",                                              7, "UnsupportedOperationException", kAlreadyInitialized, false},
    {"NSTimeZoneZVK.knownTimeZoneNames",                                       std::nullopt, nullptr, nullptr, true},
    {"NSDateComponentsZVK.isValidDateInCalendar(new NSCalendarZVK)",           std::nullopt, nullptr, nullptr, false},
    {"NSDateComponentsZVK.year = 2024",                                        std::nullopt, nullptr, nullptr, false},
    {"NSTimeZoneZVK.Name",                                                     std::nullopt, nullptr, nullptr, false},
};
// Enough calls that the host's record window overflows several times over.
constexpr std::size_t kDefaultThreads = 16;
constexpr std::size_t kDefaultCallsPerThread = 400;
constexpr std::size_t kDefaultWindow = 4096;

std::size_t Setting(const char* name, std::size_t fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

std::optional<std::size_t> Window() {
  const char* text = std::getenv("DORVANE_SOAK_WINDOW");
  if (text && std::string(text) == "all") return std::nullopt;
  return Setting("DORVANE_SOAK_WINDOW", kDefaultWindow);
}

// The entries that members use on a current host, none of them bound by the
// start-up; the others must not be looked up again at all.
const std::vector<std::string> kMemberEntries = {
    "REALBuildStringWithEncoding", "PluginNewInstance",     "REALSetPropValueString",
    "REALSetPropValueInteger",     "RuntimeRaiseException", "REALUnlockObject",
    "REALUnlockString",            "RuntimeArrayCreateSingleDimBoundedArray",
};

const SoakCall& CallAt(std::size_t thread, std::size_t index) {
  return kSoakCalls[(thread + index) % std::size(kSoakCalls)];
}

TEST(ReliabilityConcurrencySoak, FirstBindingsRaceAndEveryReferenceComesBack) {
  const std::size_t kThreads = Setting("DORVANE_SOAK_THREADS", kDefaultThreads);
  const std::size_t kCallsPerThread = Setting("DORVANE_SOAK_CALLS", kDefaultCallsPerThread);
  const std::optional<std::size_t> window = Window();
  hostsim::HostOptions options;
  options.recordWindow = window;
  Host host(options);
  ASSERT_EQ(host.Load(hostsim::support::PluginFile()), std::nullopt);
  for (const std::string& entry : kMemberEntries) ASSERT_EQ(host.LookUps(entry), 0) << entry << " bound by the start-up";
  host.ClearRecord();

  std::latch start(kThreads);
  std::atomic<int> failedCalls{0};
  std::atomic<int> wrongRaises{0};
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (std::size_t i = 0; i < kCallsPerThread; ++i) {
        const SoakCall& call = CallAt(t, i);
        std::string error;
        const std::optional<hostsim::CallOutcome> outcome = host.CallExpression(call.expression, error, call.handle);
        if (!outcome) {
          ++failedCalls;
          continue;
        }
        // Each call sees its own raise only, whatever the other threads raise meanwhile.
        std::vector<RaisedException> own;
        if (call.exceptionClass) own.push_back({call.exceptionClass, call.message, 0});
        if (outcome->raised != own) ++wrongRaises;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failedCalls.load(), 0);
  EXPECT_EQ(wrongRaises.load(), 0);

  std::map<std::pair<std::string, std::string>, int> expectedRaises;
  std::size_t raises = 0;
  std::size_t arrays = 0;
  for (std::size_t t = 0; t < kThreads; ++t) {
    for (std::size_t i = 0; i < kCallsPerThread; ++i) {
      const SoakCall& call = CallAt(t, i);
      if (call.exceptionClass) {
        ++expectedRaises[{call.exceptionClass, call.message}];
        ++raises;
      }
      if (call.makesArray) ++arrays;
    }
  }

  // Each call saw its own raise above; the kept records agree with the
  // counts, which stay exact however many records the window dropped.
  EXPECT_EQ(host.RaisedCount(), raises);
  std::vector<RaisedException> kept = host.RaisedExceptions();
  EXPECT_EQ(kept.size(), window ? std::min(raises, *window) : raises);
  std::map<std::pair<std::string, std::string>, int> raised;
  for (const RaisedException& exception : kept) {
    EXPECT_EQ(exception.errorNumber, 0);
    ++raised[{exception.className, exception.message.value_or("(nil)")}];
  }
  if (!window) {
    EXPECT_EQ(raised, expectedRaises);
  }
  for (const auto& [raise, count] : raised) EXPECT_LE(count, expectedRaises[raise]) << raise.first << " " << raise.second;

  // One message string and one exception object per raise, each given back once.
  EXPECT_EQ(host.CallCount("REALBuildStringWithEncoding"), raises);
  EXPECT_EQ(host.CallCount("REALUnlockString"), raises);
  EXPECT_EQ(host.CallCount("PluginNewInstance"), raises);
  EXPECT_EQ(host.CallCount("RuntimeRaiseException"), raises);
  EXPECT_EQ(host.CallCount("REALUnlockObject"), raises);
  EXPECT_EQ(host.CallCount("RuntimeArrayCreateSingleDimBoundedArray"), arrays);
  if (window) {
    EXPECT_LE(host.Calls().size(), *window);
  }
  for (const hostsim::HostCall& call : host.CallsTo("REALBuildStringWithEncoding")) {
    bool known = false;
    for (const auto& [raise, count] : expectedRaises) known = known || call.arguments[0] == dorvane::testing::Quoted(raise.second);
    EXPECT_TRUE(known) << call.arguments[0];
  }

  // A racing first use looks an entry up at most once per thread, and a slot
  // once filled is never looked up again.
  for (const std::string& entry : kMemberEntries) {
    EXPECT_GE(host.LookUps(entry), 1) << entry;
    EXPECT_LE(host.LookUps(entry), static_cast<int>(kThreads)) << entry;
  }
  int memberLookUps = 0;
  for (const std::string& entry : kMemberEntries) memberLookUps += host.LookUps(entry);
  EXPECT_EQ(host.LookUpsTotal(), memberLookUps) << "an entry that members do not use was looked up";

  const hostsim::LeakReport leaks = host.Leaks();
  EXPECT_TRUE(leaks.Clean()) << ::testing::PrintToString(leaks.lines);
}

}  // namespace
