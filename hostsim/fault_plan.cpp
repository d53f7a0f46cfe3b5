// The fault plan's counting and its one decision per host call.
#include "hostsim/fault_plan.h"

namespace hostsim {

void CountFromHere(FaultPlan& plan) {
  plan.counting = true;
  plan.counted = 0;
  plan.countedCallsOf.clear();
  plan.record.clear();
}

bool HasEmptyAnswer(std::string_view entry) {
  constexpr std::string_view kEntries[] = {
      "REALinRuntime",     "REALBuildString",        "REALBuildStringWithEncoding", "REALConvertString",
      "PluginNewInstance", "REALSetPropValueString", "REALSetPropValueInteger",
      "RuntimeArrayCreateSingleDimBoundedArray"};
  for (std::string_view known : kEntries) {
    if (known == entry) return true;
  }
  return false;
}

std::vector<FailureWay> WaysFor(CountedKind kind, std::string_view entry, std::span<const FailureWay> chosen) {
  if (kind == CountedKind::kPlatformBlock) return {kRefusedBlock};
  std::vector<FailureWay> ways;
  for (const FailureWay& way : chosen) {
    const bool empty = way.failure == CallFailure::kEmpty;
    if (!empty || kind == CountedKind::kLookUp || HasEmptyAnswer(entry)) ways.push_back(way);
  }
  return ways;
}

void ClearPlan(FaultPlan& plan) {
  plan.failures.clear();
  plan.withdrawn.clear();
}

namespace {

CallAnswer AnswerFor(const PlannedFailure& failure, CountedKind kind) {
  if (failure.failure == CallFailure::kThrow && kind != CountedKind::kPlatformBlock) {
    return {CallAnswer::Kind::kThrow, failure.fault};
  }
  return {CallAnswer::Kind::kEmpty, NativeFault::kNone};
}

}  // namespace

CallAnswer CountHostCall(FaultPlan& plan, std::string_view entry, CountedKind kind) {
  if (!plan.counting) return {};
  const std::size_t position = ++plan.counted;
  std::size_t positionOfEntry = 0;
  if (kind == CountedKind::kCall) {
    auto [found, added] = plan.countedCallsOf.try_emplace(std::string(entry), 0);
    positionOfEntry = ++found->second;
  }
  CountedCall& call = plan.record.emplace_back(CountedCall{std::string(entry), kind, std::nullopt});

  if (plan.withdrawn.contains(entry)) {
    call.failed = CallFailure::kMissing;
    return {CallAnswer::Kind::kEmpty, NativeFault::kNone};
  }
  for (const PlannedFailure& failure : plan.failures) {
    const bool here = failure.entry.empty() ? failure.position == position
                                            : failure.entry == entry && failure.position == positionOfEntry;
    if (!here) continue;
    call.failed = kind == CountedKind::kPlatformBlock ? CallFailure::kEmpty : failure.failure;
    if (failure.failure == CallFailure::kMissing) plan.withdrawn.insert(std::string(entry));
    return AnswerFor(failure, kind);
  }
  return {};
}

}  // namespace hostsim
