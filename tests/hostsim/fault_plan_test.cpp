// hostsim's fault plan: every look-up, entry call and platform block request
// counted from the point the test chooses, and the planned call failing in
// each way a host can fail.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "hostsim/host.h"
#include "hostsim/linked_plugin.h"
#include "tests/support/host_entries.h"

namespace {

using namespace hostsim;

constexpr char kText[] = "text";

PlannedFailure At(std::size_t position, CallFailure failure, NativeFault fault = NativeFault::kNone,
                  std::string entry = "") {
  return {position, failure, fault, std::move(entry)};
}

CountedCall LookUp(const char* entry, std::optional<CallFailure> failed = std::nullopt) {
  return {entry, CountedKind::kLookUp, failed};
}
CountedCall CallOf(const char* entry, std::optional<CallFailure> failed = std::nullopt) {
  return {entry, CountedKind::kCall, failed};
}

TEST(FaultPlan, CountsLookUpsCallsAndBlocksFromThePointChosen) {
  Host host;
  auto early = support::ResolveEntries();  // before counting starts: not counted
  host.CountFromHere();
  EXPECT_EQ(host.CountedCalls(), std::vector<CountedCall>{});
  auto build = reinterpret_cast<decltype(early.REALBuildString)>(LinkedPlugin::Resolve("REALBuildString"));
  REALstringHandle string = build(kText, 4);
  EXPECT_TRUE(LinkedPlugin::AdmitPlatformBlock(16));
  early.REALUnlockString(string);
  EXPECT_EQ(host.CountedCalls(),
            (std::vector<CountedCall>{LookUp("REALBuildString"), CallOf("REALBuildString"),
                                      {"GlobalAlloc", CountedKind::kPlatformBlock, std::nullopt},
                                      CallOf("REALUnlockString")}));
  host.CountFromHere();
  EXPECT_EQ(host.CountedCalls(), std::vector<CountedCall>{});
  EXPECT_TRUE(host.Leaks().Clean());
}

TEST(FaultPlan, EmptyAnswersOneCallOrLookUpOrBlock) {
  Host host;
  auto entries = support::ResolveEntries();
  host.CountFromHere();
  host.PlanFailure(At(1, CallFailure::kEmpty));
  host.PlanFailure(At(2, CallFailure::kEmpty));
  host.PlanFailure(At(4, CallFailure::kEmpty));
  EXPECT_EQ(LinkedPlugin::Resolve("PluginNewInstance"), nullptr);                   // 1
  EXPECT_EQ(entries.PluginNewInstance("RuntimeException"), nullptr);        // 2
  REALobjectHandle made = entries.PluginNewInstance("RuntimeException");    // 3
  EXPECT_NE(made, nullptr);
  EXPECT_FALSE(LinkedPlugin::AdmitPlatformBlock(802));                              // 4
  EXPECT_NE(LinkedPlugin::Resolve("PluginNewInstance"), nullptr);                   // 5: present again
  entries.REALUnlockObject(made);
  EXPECT_EQ(host.CallsTo("PluginNewInstance").size(), 2u);  // an empty answer is still a call
  EXPECT_EQ(host.CountedCalls()[3], (CountedCall{"GlobalAlloc", CountedKind::kPlatformBlock, CallFailure::kEmpty}));
  EXPECT_TRUE(host.Leaks().Clean()) << testing::PrintToString(host.Leaks().lines);
}

TEST(FaultPlan, MissingWithdrawsTheEntryUntilThePlanIsCleared) {
  Host host;
  auto entries = support::ResolveEntries();
  host.CountFromHere();
  host.PlanFailure(At(2, CallFailure::kMissing));
  REALstringHandle kept = entries.REALBuildString(kText, 4);  // 1
  entries.REALUnlockString(kept);                             // 2: withdrawn here, so not released
  entries.REALUnlockString(kept);                             // 3
  EXPECT_EQ(LinkedPlugin::Resolve("REALUnlockString"), nullptr);      // 4
  EXPECT_NE(LinkedPlugin::Resolve("REALBuildString"), nullptr);       // 5: only that entry
  EXPECT_EQ(host.CountedCalls(),
            (std::vector<CountedCall>{CallOf("REALBuildString"), CallOf("REALUnlockString", CallFailure::kMissing),
                                      CallOf("REALUnlockString", CallFailure::kMissing),
                                      LookUp("REALUnlockString", CallFailure::kMissing), LookUp("REALBuildString")}));
  EXPECT_EQ(host.String(kept)->references, 1);
  host.ClearPlan();
  EXPECT_NE(LinkedPlugin::Resolve("REALUnlockString"), nullptr);
  entries.REALUnlockString(kept);
  EXPECT_TRUE(host.Leaks().Clean());
}

TEST(FaultPlan, ThrowComesOutOfTheCallOrTheResolverBeforeAnythingIsMade) {
  Host host;
  auto entries = support::ResolveEntries();
  host.CountFromHere();
  host.PlanFailure(At(1, CallFailure::kThrow, NativeFault::kOutOfRange));
  host.PlanFailure(At(2, CallFailure::kThrow, NativeFault::kNonStandard));
  host.PlanFailure(At(3, CallFailure::kThrow, NativeFault::kBadAlloc));
  EXPECT_THROW(entries.REALBuildString(kText, 4), std::out_of_range);
  EXPECT_THROW(LinkedPlugin::Resolve("REALBuildString"), int);
  EXPECT_FALSE(LinkedPlugin::AdmitPlatformBlock(16));  // the platform refuses rather than throws
  EXPECT_TRUE(host.Leaks().Clean());
  EXPECT_EQ(host.CountedCalls()[2].failed, CallFailure::kEmpty);
}

TEST(FaultPlan, FailureOfAnEntryCountsOnlyThatEntrysCalls) {
  Host host;
  auto entries = support::ResolveEntries();
  host.CountFromHere();
  host.PlanFailure(At(2, CallFailure::kEmpty, NativeFault::kNone, "REALBuildString"));
  REALstringHandle first = entries.REALBuildString(kText, 4);
  EXPECT_NE(first, nullptr);
  LinkedPlugin::Resolve("REALBuildString");
  entries.REALUnlockString(first);
  EXPECT_EQ(entries.REALBuildString(kText, 4), nullptr);  // its second call
  EXPECT_TRUE(host.Leaks().Clean());
}

TEST(FaultPlan, SetFaultStillThrowsOnEveryCallBesideThePlan) {
  Host host;
  auto entries = support::ResolveEntries();
  host.SetFault("REALConvertString", NativeFault::kRangeError);
  host.CountFromHere();
  host.PlanFailure(At(1, CallFailure::kEmpty));
  EXPECT_EQ(entries.REALConvertString(nullptr, kEncodingUTF8), nullptr);
  EXPECT_THROW(entries.REALConvertString(nullptr, kEncodingUTF8), std::range_error);
}

}  // namespace
