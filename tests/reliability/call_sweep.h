// The sweep of one path: run it plainly to count its host calls N, then for
// k = 1 ... N run it afresh with the k-th call failing in each way that call
// can fail, and check every run: nothing escaped, every string and object
// handed over came back once (save those whose release the host itself
// refused), the exceptions raised are the path's own or what is left of it
// (after the guard's translation when a Message build threw), every log line
// has a shape of the log, and the next plain run of the same path, on the
// same load, gives the plain result.
//
// Mode: every way at every k when DORVANE_SWEEP=full; otherwise (the CI mode)
// every k with the missing, empty and refused ways and one native kind, which
// turns with k so that a path of nine calls or more still throws every kind.
// DORVANE_SWEEP_RUNS=1 also shows each run and what it gave.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "hostsim/fault_plan.h"
#include "hostsim/host.h"
#include "tests/log/log_line_shapes.h"
#include "tests/support/printers.h"

namespace reliability {

// What a run of a path gave back, written out so that runs compare.
struct PathResult {
  std::string result;
  std::vector<hostsim::RaisedException> raised;  // during the path's one call
  bool operator==(const PathResult&) const = default;
};

inline std::string Describe(const PathResult& result) {
  std::string text = result.result;
  for (const hostsim::RaisedException& raised : result.raised) text += ", raised " + ::testing::PrintToString(raised);
  return text;
}

// What a run gave next to the plain run: "plain", or how it differs.
inline std::string OutcomeOf(const PathResult& run, const PathResult& plain) {
  if (run == plain) return "plain";
  std::vector<std::string> parts;
  if (run.result != plain.result) parts.push_back(run.result.size() <= 40 ? run.result : "another result");
  const hostsim::RaisedException* own = plain.raised.empty() ? nullptr : &plain.raised.front();
  if (run.raised.empty() && own) parts.push_back("nothing raised");
  if (!run.raised.empty()) {
    const hostsim::RaisedException& raised = run.raised.front();
    if (!own || raised.className != own->className) {
      parts.push_back(raised.className == "RuntimeException" ? "RuntimeException raised" : "translation raised");
    }
    if (!raised.message && (!own || own->message)) parts.push_back("no Message");
    if (!raised.errorNumber) parts.push_back("no ErrorNumber");
  }
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : " + ") + part;
  return text.empty() ? "other" : text;
}

// A path on its own fresh plug-in.
class PathRun {
 public:
  virtual ~PathRun() = default;
  virtual hostsim::Host& Host() = 0;
  // The path itself, once; whatever it hands back is given back.
  virtual PathResult Run() = 0;
  // The next plain call of the same path, once the plan is cleared.
  virtual PathResult Again() { return Run(); }
  // Whether `again` shows a plug-in that still works, given the plain run's
  // results and this run's first result.
  virtual bool StillWorks(const PathResult& again, const PathResult& plainAgain, const PathResult& first,
                          const PathResult& plainFirst) {
    (void)first;
    (void)plainFirst;
    return again == plainAgain;
  }
  // What a run gave next to the plain run, for the tally.
  virtual std::string Outcome(const PathResult& first, const PathResult& plainFirst) {
    return OutcomeOf(first, plainFirst);
  }
  virtual std::vector<std::string> LogLines() { return Host().LogLines(); }
  // Problems that only the path can see (a platform block not given back, a
  // result that is neither the plain one nor empty), once the run and its
  // next plain call are done; `plainFirst` is null on the plain run.
  virtual std::vector<std::string> OwnProblems(const PathResult& first, const PathResult* plainFirst,
                                               const std::vector<hostsim::CountedCall>& counted) {
    (void)first;
    (void)plainFirst;
    (void)counted;
    return {};
  }
};

struct SweepPath {
  std::string name;
  std::function<std::unique_ptr<PathRun>()> fresh;
};

// One way a counted call fails.
struct Way {
  hostsim::CallFailure failure;
  hostsim::NativeFault fault;
  const char* name;
};

inline constexpr Way kMissing{hostsim::CallFailure::kMissing, hostsim::NativeFault::kNone, "Missing"};
inline constexpr Way kEmpty{hostsim::CallFailure::kEmpty, hostsim::NativeFault::kNone, "Empty"};
inline constexpr Way kRefused{hostsim::CallFailure::kEmpty, hostsim::NativeFault::kNone, "Refused"};

// The native kinds of the fault matrix.
inline constexpr Way kThrows[] = {
    {hostsim::CallFailure::kThrow, hostsim::NativeFault::kBadAlloc, "ThrowBadAlloc"},
    {hostsim::CallFailure::kThrow, hostsim::NativeFault::kBadArrayNewLength, "ThrowBadArrayNewLength"},
    {hostsim::CallFailure::kThrow, hostsim::NativeFault::kOutOfRange, "ThrowOutOfRange"},
    {hostsim::CallFailure::kThrow, hostsim::NativeFault::kRangeError, "ThrowRangeError"},
    {hostsim::CallFailure::kThrow, hostsim::NativeFault::kOverflowErrorEmpty, "ThrowOverflowErrorEmpty"},
    {hostsim::CallFailure::kThrow, hostsim::NativeFault::kUnderflowError, "ThrowUnderflowError"},
    {hostsim::CallFailure::kThrow, hostsim::NativeFault::kBadCast, "ThrowBadCast"},
    {hostsim::CallFailure::kThrow, hostsim::NativeFault::kPlainException, "ThrowPlainException"},
    {hostsim::CallFailure::kThrow, hostsim::NativeFault::kNonStandard, "ThrowNonStandard"},
};

// The same kinds in the same order as hostsim's own list of ways, which the
// tool's --sweep goes through: both sweeps make the same runs.
static_assert(std::size(kThrows) == std::size(hostsim::kFailureWays) - hostsim::kFirstThrowWay &&
                  [] {
                    for (std::size_t i = 0; i < std::size(kThrows); ++i) {
                      const hostsim::FailureWay& way = hostsim::kFailureWays[hostsim::kFirstThrowWay + i];
                      if (way.failure != kThrows[i].failure || way.fault != kThrows[i].fault) return false;
                    }
                    return true;
                  }(),
              "kThrows lists hostsim's throwing ways, in order");

inline bool FullSweep() {
  const char* mode = std::getenv("DORVANE_SWEEP");
  return mode != nullptr && std::string_view(mode) == "full";
}

// DORVANE_SWEEP_RUNS=1 shows every run and what it gave.
inline bool EachRunShown() { return std::getenv("DORVANE_SWEEP_RUNS") != nullptr; }

// The ways the call at position k can fail in, for this mode.
inline std::vector<Way> WaysAt(const hostsim::CountedCall& call, std::size_t k, bool full) {
  if (call.kind == hostsim::CountedKind::kPlatformBlock) return {kRefused};
  std::vector<Way> ways = {kMissing};
  // A look-up's empty answer is null this once; "missing" keeps it null.
  if (call.kind == hostsim::CountedKind::kLookUp || hostsim::HasEmptyAnswer(call.entry)) ways.push_back(kEmpty);
  if (full) {
    ways.insert(ways.end(), std::begin(kThrows), std::end(kThrows));
  } else {
    ways.push_back(kThrows[k % std::size(kThrows)]);
  }
  return ways;
}

inline std::string CallText(const hostsim::CountedCall& call) {
  switch (call.kind) {
    case hostsim::CountedKind::kLookUp: return "look-up of " + call.entry;
    case hostsim::CountedKind::kPlatformBlock: return "platform block";
    case hostsim::CountedKind::kCall: break;
  }
  return call.entry;
}

// How often a release entry failed, looked up or called: each failure is one
// reference the plug-in could not give back.
inline int FailedReleases(const std::vector<hostsim::CountedCall>& calls, std::string_view entry) {
  int failed = 0;
  for (const hostsim::CountedCall& call : calls) failed += call.entry == entry && call.failed ? 1 : 0;
  return failed;
}

// The leak report against what the failed releases excuse.
inline void CheckReleases(hostsim::Host& host, const std::vector<hostsim::CountedCall>& calls,
                          std::vector<std::string>& problems) {
  const hostsim::LeakReport leaks = host.Leaks();
  int strings = 0;
  int objects = 0;
  for (const std::string& line : leaks.lines) {
    const bool kept = line.ends_with("was never released");
    if (kept && line.starts_with('s')) {
      ++strings;
    } else if (kept && line.starts_with('o')) {
      ++objects;
    } else {
      problems.push_back("leak report: " + line);
    }
  }
  const int excusedStrings = FailedReleases(calls, "REALUnlockString");
  const int excusedObjects = FailedReleases(calls, "REALUnlockObject");
  if (strings != excusedStrings || objects != excusedObjects) {
    problems.push_back("kept " + std::to_string(strings) + " string(s) and " + std::to_string(objects) +
                       " object(s) where the host refused " + std::to_string(excusedStrings) + " and " +
                       std::to_string(excusedObjects) + " release(s): " + ::testing::PrintToString(leaks.lines));
  }
}

// The host exception that the string conversion's guard raises for a native
// kind: its class and the text its message begins with.
struct Translation {
  const char* className;
  const char* text;
};

inline Translation TranslationOf(hostsim::NativeFault fault) {
  switch (fault) {
    case hostsim::NativeFault::kBadAlloc:
    case hostsim::NativeFault::kBadArrayNewLength: return {"OutOfMemoryException", "Failed to allocate memory"};
    case hostsim::NativeFault::kOutOfRange:
    case hostsim::NativeFault::kRangeError: return {"OutOfBoundsException", "C++ reports range error"};
    case hostsim::NativeFault::kOverflowErrorEmpty: return {"OutOfBoundsException", "C++ reports overflow error"};
    case hostsim::NativeFault::kUnderflowError: return {"OutOfBoundsException", "C++ reports underflow error"};
    case hostsim::NativeFault::kBadCast: return {"IllegalCastException", "C++ Illegal Cast Exception"};
    case hostsim::NativeFault::kPlainException: return {"RuntimeException", "C++ Exception"};
    default: return {"RuntimeException", "Sorry, but there was an unnamed C++ Exception."};
  }
}

// What a failing host may leave of an exception the path raises: the class,
// or RuntimeException when the host could not make it; the message or none;
// ErrorNumber 0 or unset.
inline bool LeftOf(const hostsim::RaisedException& raised, const std::string& className,
                   const std::optional<std::string>& message, bool messageIsPrefix) {
  const bool classFits = raised.className == className || raised.className == "RuntimeException";
  const bool messageFits = !raised.message || !message ||
                           (messageIsPrefix ? raised.message->starts_with(*message) : raised.message == message);
  return classFits && messageFits && (!raised.errorNumber || *raised.errorNumber == 0);
}

// At most the path's own exception, or what is left of it. When the failure
// was a native exception that the string conversion's guard caught while a
// raise built its Message, the guard's translation comes first and the path's
// own follows with its Message nil: at most two, in that order.
inline void CheckRaised(const PathResult& run, const PathResult& plain, const Way* way,
                        std::vector<std::string>& problems) {
  const hostsim::RaisedException* own = plain.raised.empty() ? nullptr : &plain.raised.front();
  const bool thrown = way && way->failure == hostsim::CallFailure::kThrow;
  auto isOwn = [&](const hostsim::RaisedException& raised) {
    return own != nullptr && LeftOf(raised, own->className, own->message, false);
  };
  auto isTranslation = [&](const hostsim::RaisedException& raised) {
    if (!thrown) return false;
    const Translation translation = TranslationOf(way->fault);
    return LeftOf(raised, translation.className, std::string(translation.text), true);
  };
  auto describe = [&](const hostsim::RaisedException& raised) {
    return "raised " + ::testing::PrintToString(raised) + " where the path raises " +
           (own ? ::testing::PrintToString(*own) : std::string("nothing"));
  };
  if (run.raised.size() > 2) {
    problems.push_back(std::to_string(run.raised.size()) + " exceptions in one call");
  } else if (run.raised.size() == 2) {
    if (!isTranslation(run.raised[0]) || !isOwn(run.raised[1])) {
      problems.push_back("2 exceptions in one call, not the guard's translation and then the path's own: " +
                         describe(run.raised[0]) + "; " + describe(run.raised[1]));
    }
  } else if (run.raised.size() == 1 && !isOwn(run.raised[0]) && !isTranslation(run.raised[0])) {
    problems.push_back(describe(run.raised[0]));
  }
}

inline void CheckLogLines(PathRun& run, std::vector<std::string>& problems) {
  for (const std::string& line : run.LogLines()) {
    if (!dorvane::testing::IsLogLineShape(line)) problems.push_back("log line of no shape: \"" + line + "\"");
  }
}

// The figures of one path for the closing tally.
struct SweepFigures {
  std::size_t calls = 0;       // N
  std::size_t ways = 0;        // distinct ways tried
  std::size_t runs = 0;        // the plain run included
  std::size_t unchanged = 0;   // runs whose result was the plain one
  std::size_t findings = 0;    // runs with a problem
  std::map<std::string, std::size_t> outcomes;  // what the runs gave, by kind
};

inline std::string OutcomesText(const std::map<std::string, std::size_t>& outcomes) {
  std::string text;
  for (const auto& [outcome, count] : outcomes) text += (text.empty() ? "" : "; ") + std::to_string(count) + "x " + outcome;
  return text;
}

// One run of a path and its next plain call, checked.
struct CheckedRun {
  std::optional<PathResult> first;
  std::optional<PathResult> again;
  std::vector<hostsim::CountedCall> counted;  // of the first
  std::vector<std::string> problems;
};

// Runs the path on `run` with the failure planned (`way`, null for the plain
// run), then clears the plan and calls it again; `plain` is the plain run's.
inline CheckedRun CheckRun(PathRun& run, const CheckedRun* plain, const Way* way) {
  CheckedRun checked;
  std::vector<std::string>& problems = checked.problems;
  hostsim::Host& host = run.Host();
  try {
    checked.first = run.Run();
  } catch (...) {
    problems.push_back("a native exception came out of the path");
  }
  checked.counted = host.CountedCalls();
  if (checked.first) {
    CheckReleases(host, checked.counted, problems);
    CheckRaised(*checked.first, plain ? *plain->first : *checked.first, way, problems);
    host.ClearPlan();
    host.CountFromHere();
    try {
      checked.again = run.Again();
    } catch (...) {
      problems.push_back("a native exception came out of the next plain call");
    }
  }
  if (checked.again) {
    std::vector<std::string> afterAgain;  // the next call gives back all it takes
    CheckReleases(host, checked.counted, afterAgain);
    for (std::string& problem : afterAgain) {
      if (std::find(problems.begin(), problems.end(), problem) == problems.end()) problems.push_back(std::move(problem));
    }
    if (checked.again->raised.size() > 1) problems.push_back("the next plain call raised more than once");
    if (plain && !run.StillWorks(*checked.again, *plain->again, *checked.first, *plain->first)) {
      problems.push_back("the next plain call gave " + Describe(*checked.again) + ", not " +
                         Describe(*plain->again));
    }
  }
  CheckLogLines(run, problems);
  if (checked.first) {
    for (std::string& problem : run.OwnProblems(*checked.first, plain ? &*plain->first : nullptr, checked.counted)) {
      problems.push_back(std::move(problem));
    }
  }
  return checked;
}

inline void Report(const std::string& scenario, const CheckedRun& checked) {
  for (const std::string& problem : checked.problems) ADD_FAILURE() << scenario << ": " << problem;
}

// The plain run of a path, then one run with the first call that `pick`
// chooses failing in `way`; for the regression rows of findings, which name
// their call rather than its position. False when no call is chosen.
template <typename Pick>
bool SweepOneScenario(const SweepPath& path, Pick pick, const Way& way) {
  CheckedRun plain;
  {
    std::unique_ptr<PathRun> run = path.fresh();
    run->Host().CountFromHere();
    plain = CheckRun(*run, nullptr, nullptr);
  }
  Report(path.name + " plain", plain);
  if (!plain.first || !plain.again) return false;
  for (std::size_t k = 1; k <= plain.counted.size(); ++k) {
    if (!pick(plain.counted[k - 1])) continue;
    std::unique_ptr<PathRun> run = path.fresh();
    run->Host().CountFromHere();
    run->Host().PlanFailure({k, way.failure, way.fault, ""});
    const CheckedRun checked = CheckRun(*run, &plain, &way);
    run.reset();
    Report(path.name + " k=" + std::to_string(k) + " (" + CallText(plain.counted[k - 1]) + ") " + way.name, checked);
    return true;
  }
  return false;
}

// Sweeps one path and returns its figures.
inline SweepFigures SweepOnePath(const SweepPath& path) {
  const bool full = FullSweep();
  SweepFigures figures;

  CheckedRun plain;
  {
    std::unique_ptr<PathRun> run = path.fresh();
    run->Host().CountFromHere();
    plain = CheckRun(*run, nullptr, nullptr);
  }
  Report(path.name + " plain", plain);
  figures.runs = 1;
  figures.unchanged = 1;
  figures.findings = plain.problems.empty() ? 0 : 1;
  if (!plain.first || !plain.again) return figures;
  figures.calls = plain.counted.size();

  std::set<std::string> waysTried;
  for (std::size_t k = 1; k <= plain.counted.size(); ++k) {
    for (const Way& way : WaysAt(plain.counted[k - 1], k, full)) {
      waysTried.insert(way.name);
      std::unique_ptr<PathRun> run = path.fresh();
      run->Host().CountFromHere();
      run->Host().PlanFailure({k, way.failure, way.fault, ""});
      const CheckedRun checked = CheckRun(*run, &plain, &way);
      const std::string outcome = checked.first ? run->Outcome(*checked.first, *plain.first) : "escaped";
      run.reset();  // whatever the path's end checks, before the next load
      const std::string scenario =
          path.name + " k=" + std::to_string(k) + " (" + CallText(plain.counted[k - 1]) + ") " + way.name;
      if (EachRunShown()) std::cout << "[ run      ] " << scenario << ": " << outcome << "\n";
      Report(scenario, checked);
      ++figures.runs;
      figures.unchanged += checked.first == plain.first ? 1 : 0;
      figures.findings += checked.problems.empty() ? 0 : 1;
      ++figures.outcomes[outcome];
    }
  }
  figures.ways = waysTried.size();
  if (figures.calls == 0 && figures.findings == 0) return figures;  // nothing to fail, and it was clean
  std::cout << "[ sweep    ] " << path.name << ": " << figures.calls << " host calls, " << figures.ways << " ways, "
            << figures.runs << " runs (" << figures.unchanged << " with the plain result, "
            << figures.runs - figures.unchanged << " degraded), " << figures.findings << " with findings"
            << (full ? "" : " [CI mode]") << "\n             " << OutcomesText(figures.outcomes) << "\n";
  return figures;
}

}  // namespace reliability
