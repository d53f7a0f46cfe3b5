// The real plug-in, freshly loaded per scenario, on hosts that lack entries
// or whose entries throw: the start-up and every member must end normally
// with their empty results, raise what the host still lets them raise, and
// give back every reference that the host takes back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostsim/host.h"
#include "tests/classes/class_test_support.h"
#include "tests/reliability/host_model.h"
#include "tests/reliability/member_sweep.h"
#include "tests/support/plugin_file.h"
#include "tests/support/printers.h"

namespace {

using hostsim::NativeFault;
using reliability::HostFaults;

struct FaultScenario {
  std::string description;
  HostFaults host;
  friend void PrintTo(const FaultScenario& s, std::ostream* out) { *out << s.description; }
};

struct FaultKind {
  NativeFault fault;
  const char* name;
};
constexpr FaultKind kFaultKinds[] = {
    {NativeFault::kBadAlloc, "BadAlloc"},          {NativeFault::kBadArrayNewLength, "BadArrayNewLength"},
    {NativeFault::kOutOfRange, "OutOfRange"},      {NativeFault::kRangeError, "RangeError"},
    {NativeFault::kOverflowErrorEmpty, "OverflowErrorEmpty"}, {NativeFault::kUnderflowError, "UnderflowError"},
    {NativeFault::kBadCast, "BadCast"},            {NativeFault::kPlainException, "PlainException"},
    {NativeFault::kNonStandard, "NonStandard"},
};

constexpr const char* kStringEntries[] = {"REALBuildString", "REALBuildStringWithEncoding", "REALSetStringEncoding",
                                          "REALConvertString", "REALUnlockString"};

struct HostVersion {
  double version;
  const char* name;
};
constexpr HostVersion kVersions[] = {{hostsim::kCurrentHostVersion, "Current"}, {2011.04, "Before2012"}};

// Each entry missing, all missing and no resolver; each string entry throwing
// each kind; each entry throwing, with the debug switch on so that every
// entry the plug-in can call is called.
std::vector<FaultScenario> Scenarios() {
  std::vector<FaultScenario> scenarios;
  for (const HostVersion& v : kVersions) {
    auto add = [&](const std::string& description, auto change) {
      HostFaults host;
      host.version = v.version;
      change(host);
      scenarios.push_back({std::string(v.name) + "_" + description, host});
    };
    for (std::string_view entry : hostsim::kEntryNames) {
      add("Missing_" + std::string(entry), [&](HostFaults& h) { h.missing = {std::string(entry)}; });
    }
    add("AllMissing", [](HostFaults& h) { h.missing = {hostsim::kEntryNames.begin(), hostsim::kEntryNames.end()}; });
    add("NullResolver", [](HostFaults& h) { h.nullResolver = true; });

    for (const char* entry : kStringEntries) {
      for (const FaultKind& kind : kFaultKinds) {
        add(std::string("Throwing_") + entry + "_" + kind.name, [&](HostFaults& h) {
          h.throwing = entry;
          h.fault = kind.fault;
        });
      }
    }
    for (std::string_view entry : hostsim::kEntryNames) {
      add("Debug_Throwing_" + std::string(entry), [&](HostFaults& h) {
        h.throwing = std::string(entry);
        h.fault = NativeFault::kBadAlloc;
        h.debug = true;
      });
    }
  }
  return scenarios;
}

hostsim::HostOptions OptionsFor(const HostFaults& faults) {
  hostsim::HostOptions options;
  options.version = faults.version;
  options.missingEntries = faults.missing;
  options.nullResolver = faults.nullResolver;
  options.captureLog = true;
  if (faults.debug) options.environment["ZVKDEBUG"] = "1";
  return options;
}

// Handles named at the start of the leak report's lines: "s3 (string ...".
int KeptHandles(const hostsim::LeakReport& leaks, char kind) {
  int count = 0;
  for (const std::string& line : leaks.lines) count += line.starts_with(kind) ? 1 : 0;
  return count;
}

class FaultMatrix : public ::testing::TestWithParam<FaultScenario> {};

TEST_P(FaultMatrix, StartUpAndEveryMemberEndCleanly) {
  const HostFaults& faults = GetParam().host;
  hostsim::Host host(OptionsFor(faults));
  if (!faults.throwing.empty()) host.SetFault(faults.throwing, faults.fault);
  ASSERT_EQ(host.Load(hostsim::support::PluginFile()), std::nullopt);

  EXPECT_EQ(host.ReportedLevel(), faults.ReportedLevel());
  EXPECT_EQ(host.CallsTo("PluginRegisterClass").size(), faults.RegisterClassCalls());
  ASSERT_EQ(host.Classes().size(), faults.ClassesRegistered() ? 3u : 0u);

  int stringsKept = 0;
  int objectsKept = 0;
  std::size_t raisedTotal = 0;
  std::size_t callsMade = 0;
  {
    reliability::MemberSweep sweep(host);
    for (const reliability::SweptCall& call : sweep.Run()) {
      ++callsMade;
      SCOPED_TRACE(call.outcome.call);
      EXPECT_TRUE(classes_test::SameValue(call.outcome.result, call.expectedResult))
          << classes_test::ValueText(call.outcome.result);
      if (call.arrayResult) {
        EXPECT_EQ(call.outcome.resultText,
                  faults.ArraysMade() ? "an empty array of String, upper bound -1" : "nil");
      }
      std::vector<hostsim::RaisedException> expected;
      if (call.rule) {
        const reliability::RaiseOutcome raise = reliability::ModelRaise(faults, call.rule->className, call.rule->message);
        expected = raise.raised;
        stringsKept += raise.stringsKept;
        objectsKept += raise.objectsKept;
      }
      EXPECT_EQ(call.outcome.raised, expected);
      raisedTotal += expected.size();
    }
  }
  if (faults.ClassesRegistered()) {
    EXPECT_GT(callsMade, 100u);
  }
  EXPECT_EQ(host.RaisedExceptions().size(), raisedTotal);

  // Only what the host itself refused to take back may remain.
  const hostsim::LeakReport leaks = host.Leaks();
  EXPECT_EQ(KeptHandles(leaks, 's'), stringsKept) << ::testing::PrintToString(leaks.lines);
  EXPECT_EQ(KeptHandles(leaks, 'o'), objectsKept) << ::testing::PrintToString(leaks.lines);
  EXPECT_EQ(leaks.lines.size(), static_cast<std::size_t>(stringsKept + objectsKept))
      << ::testing::PrintToString(leaks.lines);
}

INSTANTIATE_TEST_SUITE_P(Reliability, FaultMatrix, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<FaultScenario>& row) { return row.param.description; });

}  // namespace
