// The fuzz run: members, batches in workers, findings.
#include "hostsim/cli/modes/fuzz.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <thread>

#include "hostsim/cli/supervision/child_pool.h"
#include "hostsim/cli/writers/colour.h"
#include "hostsim/cli/writers/counted.h"
#include "hostsim/cli/supervision/interruption.h"
#include "hostsim/cli/results/finding.h"
#include "hostsim/cli/modes/fuzz_calls.h"
#include "hostsim/cli/results/coverage.h"
#include "hostsim/cli/modes/threads.h"
#include "hostsim/cli/writers/json_text.h"
#include "hostsim/one_line.h"
#include "hostsim/cli/supervision/supervisor.h"
#include "hostsim/cli/modes/version_runs.h"
#include "hostsim/cli/writers/progress.h"
#include "hostsim/host.h"
#include "hostsim/plugin_loader.h"
#include "hostsim/utf8_path.h"

namespace hostsim::cli {
namespace {

using nlohmann::json;

// Calls kept in the host's record: enough for the exceptions of one call.
constexpr std::size_t kRecordWindow = 64;
constexpr std::string_view kCallPhase = "fuzzing call ";

// The calls on a load at the same host under the same bounds, as a replay
// writes them; --timeout only where the run was given one, so that it reads
// plainly. A changed result replays as the call between two of the plain
// call (--recheck), which compares their answers and exits 1.
std::vector<std::string> Replay(const ToolOptions& options, FindingKind kind, const std::vector<std::string>& calls) {
  RunRequest replay = PlainLoad(options);
  replay.calls = calls;
  if (kind == FindingKind::kChangedResult && calls.size() == 2) {
    replay.calls = {calls.front()};
    replay.recheck = calls.back();
  }
  return ToArguments(replay);
}

// The findings of one member, each kind once with how often it was seen.
struct MemberFindings {
  std::string member;
  std::vector<Finding> findings;
  std::map<FindingKind, std::size_t> seen;

  void Add(const ToolOptions& options, FindingKind kind, const std::vector<std::string>& calls, std::string detail,
           bool confirmed = true) {
    if (seen[kind]++ > 0) return;
    Finding finding;
    finding.kind = kind;
    finding.path = calls.front();
    finding.detail = OneLine(detail);
    finding.replay = Replay(options, kind, calls);
    finding.fuzz = FuzzOrigin{member, calls, confirmed, 1};
    findings.push_back(std::move(finding));
  }
  json Json() {
    json list = json::array();
    for (Finding& finding : findings) {
      finding.fuzz->count = seen[finding.kind];
      list.push_back(FindingJson(finding));
    }
    return list;
  }
};

// A member's entry from its child's document, its findings read as
// findings; nullopt when one is not.
std::optional<json> MemberEntryOf(const json& entry, const std::string& member) {
  if (!entry.is_object() || !entry.contains("member") || entry["member"] != member) return std::nullopt;
  json taken = entry;
  json findings = json::array();
  for (const json& found : entry["findings"]) {
    std::optional<Finding> finding = FindingFromJson(found);
    if (!finding || !finding->fuzz) return std::nullopt;
    findings.push_back(FindingJson(*finding));
  }
  taken["findings"] = std::move(findings);
  return taken;
}

// The entries of a child that fuzzed `members`, one each in their order; or
// nullopt where it gave no such report.
std::optional<std::vector<json>> MemberEntriesOf(const json& document, const std::vector<std::string>& members) {
  if (!document.is_object() || !document.contains("fuzz") || document["fuzz"]["members"].size() != members.size()) {
    return std::nullopt;
  }
  const json& fuzz = document["fuzz"];
  const json noReach = json::array();
  const json& reached = fuzz.contains("coverage") && fuzz["coverage"].contains("members") ? fuzz["coverage"]["members"]
                                                                                            : noReach;
  std::vector<json> entries;
  for (std::size_t i = 0; i < members.size(); ++i) {
    std::optional<json> entry = MemberEntryOf(fuzz["members"][i], members[i]);
    if (!entry) return std::nullopt;
    for (const json& reach : reached) {  // what its calls reached, carried with it into the run's coverage
      if (reach["member"] == members[i]) (*entry)["coverage"] = reach;
    }
    entries.push_back(std::move(*entry));
  }
  return entries;
}

// What one worker did with calls [first, last) on one load.
struct Batch {
  std::size_t refused = 0;
  std::string firstRefusal;
  std::vector<std::pair<FindingKind, std::vector<std::string>>> found;  // kind, the calls that show it
  std::vector<std::string> details;
  std::map<std::string, std::size_t> answers;  // the kinds of answer the drawn calls gave
};

json BatchJson(const Batch& batch) {
  json found = json::array();
  for (std::size_t i = 0; i < batch.found.size(); ++i) {
    found.push_back({{"kind", FindingKindName(batch.found[i].first)}, {"calls", batch.found[i].second},
                     {"detail", batch.details[i]}});
  }
  return {{"refused", batch.refused}, {"firstRefusal", batch.firstRefusal}, {"found", found}, {"answers", batch.answers}};
}

// Runs in the worker: loads, takes the plain call's answer, then each call
// followed by the plain call again.
RunResult RunBatch(const ToolOptions& options, const std::vector<std::string>& calls, const std::string& plain,
                   std::size_t first, std::size_t last) {
  auto folder = MakePrivateFolder();
  if (const auto* failure = std::get_if<std::string>(&folder)) return {kExitBadInput, "", *failure};
  HostOptions hostOptions = HostOptionsFor(options);
  hostOptions.copyFolder = std::get<std::filesystem::path>(folder);
  hostOptions.recordWindow = kRecordWindow;
  RunResult result = RunSupervised(
      [&] {
        Batch batch;
        Host host(hostOptions);
        SetPhase("loading the plug-in");
        if (std::optional<std::string> failure = host.Load(PathFromUtf8(options.plugin))) return RunResult{kExitBadInput, "", *failure};
        std::size_t leaksSeen = 0;
        // The new leak lines, one finding per kind that names every handle.
        auto noteLeaks = [&](const std::vector<std::string>& shownBy) {
          std::vector<Leak> leaks = host.Leaks().leaks;
          std::map<FindingKind, std::string> byKind;
          for (std::size_t i = leaksSeen; i < leaks.size(); ++i) {
            std::string& detail = byKind[FindingKindOf(leaks[i].kind)];
            detail += (detail.empty() ? "" : "; ") + leaks[i].line;
          }
          for (auto& [kind, detail] : byKind) {
            batch.found.push_back({kind, shownBy});
            batch.details.push_back(std::move(detail));
          }
          leaksSeen = leaks.size();
        };
        auto run = [&](const std::string& call, std::string& line, bool drawn = false) {
          std::string error;
          try {
            std::optional<CallOutcome> outcome = host.CallExpression(call, error);
            if (drawn) {
              std::vector<std::string> raised;
              if (outcome) {
                for (const RaisedException& exception : outcome->raised) raised.push_back(exception.className);
              }
              ++batch.answers[outcome ? AnswerKind(outcome->resultType, raised) : "refused"];
            }
            if (!outcome) return false;
            line = outcome->Describe();
          } catch (const EscapedException& escaped) {
            if (drawn) ++batch.answers["escaped"];
            line = "the plug-in let " + escaped.what + " out";
            batch.found.push_back({FindingKind::kEscapedException, {call}});
            batch.details.push_back(line);
          }
          return true;
        };
        SetPhase("calling " + plain);
        std::string expected;
        if (!run(plain, expected)) return RunResult{kExitBadInput, "", "the plain call " + plain + " is refused"};
        noteLeaks({plain});
        for (std::size_t i = first; i < last; ++i) {
          SetPhase(std::string(kCallPhase) + std::to_string(i) + ": " + calls[i]);
          std::string line;
          if (!run(calls[i], line, true)) {
            if (batch.refused++ == 0) batch.firstRefusal = calls[i];
            continue;
          }
          noteLeaks({calls[i]});
          std::string after;
          SetPhase(std::string(kCallPhase) + std::to_string(i) + ": " + plain + " after " + calls[i]);
          run(plain, after);
          if (after != expected) {
            batch.found.push_back({FindingKind::kChangedResult, {calls[i], plain}});
            batch.details.push_back("after it, " + plain + " gives " + after + " instead of " + expected);
          }
          noteLeaks({calls[i], plain});
        }
        SetPhase("unloading the plug-in");
        return RunResult{kExitOk, DocumentText(BatchJson(batch), -1), ""};
      },
      WorkerBounds{options.timeoutSeconds, MemoryLimitFor(options)});
  std::error_code ignored;
  std::filesystem::remove_all(hostOptions.copyFolder, ignored);
  return result;
}

// The index of the call a stopped worker was on, from its phase.
std::optional<std::size_t> StoppedAt(const std::string& failure) {
  std::size_t at = failure.find(kCallPhase);
  if (at == std::string::npos) return std::nullopt;
  std::optional<std::int64_t> index = ParseExactInteger(
      failure.substr(at + kCallPhase.size(), failure.find(':', at) - at - kCallPhase.size()));
  if (!index || *index < 0) return std::nullopt;
  return static_cast<std::size_t>(*index);
}

FindingKind StopKind(const RunResult& result) {
  if (result.status == kExitTimedOut) return FindingKind::kHang;
  if (result.failure.find("ended the process") != std::string::npos) return FindingKind::kProcessEnd;
  return FindingKind::kCrash;
}

struct MemberRun {
  MemberRun(const ToolOptions& runOptions, const std::vector<std::string>& memberCalls, std::string plainCall,
            std::string member)
      : options(runOptions), calls(memberCalls), plain(std::move(plainCall)) {
    findings.member = std::move(member);
  }

  const ToolOptions& options;
  const std::vector<std::string>& calls;
  std::string plain;
  MemberFindings findings;
  std::size_t refused = 0;
  std::string firstRefusal;
  std::string failure;  // the member could not be fuzzed at all
  std::string cannotRun;  // hostsim could not start a worker: its own error, no finding
  std::size_t made = 0;  // the calls made, once a call stopped the worker: up to and with that one

  std::map<std::string, std::size_t> answers;

  void Take(const json& batch) {
    refused += batch["refused"].get<std::size_t>();
    for (const auto& [kind, count] : batch["answers"].items()) answers[kind] += count.get<std::size_t>();
    if (firstRefusal.empty()) firstRefusal = batch["firstRefusal"];
    for (const json& found : batch["found"]) {
      findings.Add(options, FindingKindNamed(found["kind"].get<std::string>()).value_or(FindingKind::kCrash),
                   found["calls"], found["detail"]);
    }
  }

  // Runs [first, last); false once a call stopped the worker, which ends the member's fuzz.
  bool Range(std::size_t first, std::size_t last) {
    if (first >= last || Interruption() != 0) return true;
    RunResult result = RunBatch(options, calls, plain, first, last);
    if (result.status == kExitCannotRun) {
      cannotRun = result.failure;
      return false;
    }
    if (result.status == kExitOk || result.status == kExitFindings) {
      Take(ParseDocument(result.output));
      return true;
    }
    std::optional<std::size_t> stopped = StoppedAt(result.failure);
    if (!stopped || *stopped >= calls.size()) {
      if (result.status == kExitBadInput) {
        failure = result.failure;  // the load failed, or the host refuses the plain call
      } else {
        findings.Add(options, StopKind(result), {plain}, result.failure);  // the plain call itself stopped it
      }
      made = first;
      return false;
    }
    if (*stopped < first || *stopped >= last) {
      // A phase outside the batch asked: the call it names is still the one
      // that stopped the worker, though it was not run alone.
      findings.Add(options, StopKind(result), {calls[*stopped]}, result.failure, false);
      made = *stopped + 1;
      return false;
    }
    if (Interruption() != 0 || !Range(first, *stopped)) return false;
    made = *stopped + 1;
    RunResult alone = RunBatch(options, calls, plain, *stopped, *stopped + 1);
    if (alone.status == kExitCannotRun) {
      cannotRun = alone.failure;
      return false;
    }
    bool confirmed = alone.status != kExitOk && alone.status != kExitFindings;
    std::string detail = confirmed ? alone.failure : result.failure + "; not when run alone on a fresh load";
    findings.Add(options, StopKind(confirmed ? alone : result), {calls[*stopped]}, detail, confirmed);
    return false;
  }
};

std::vector<std::string> ClassNames(const json& report) {
  std::vector<std::string> names;
  for (const json& registered : report["classes"]) names.push_back(registered["name"]);
  for (std::string_view name : kHostValueClasses) names.emplace_back(name);
  return names;
}

// With --threads: the plain call and each drawn call on many threads at once.
std::variant<json, RunResult> FuzzMemberOnThreads(const ToolOptions& options, const FuzzMember& member,
                                                  const std::vector<std::string>& calls) {
  std::vector<std::string> threaded = {PlainCall(member)};
  threaded.insert(threaded.end(), calls.begin(), calls.end());
  ThreadedRun run = RunThreaded(options, threaded, false, false);
  if (!run.cannotRun.empty()) return RunResult{kExitCannotRun, "", run.cannotRun};
  std::vector<Finding> kept;  // each kind once, as the member's other findings, with how often it was seen
  bool stopped = false;
  for (Finding finding : run.findings) {
    stopped = stopped || finding.kind == FindingKind::kCrash || finding.kind == FindingKind::kHang ||
              finding.kind == FindingKind::kProcessEnd;
    auto same = std::find_if(kept.begin(), kept.end(), [&](const Finding& k) { return k.kind == finding.kind; });
    if (same != kept.end()) {
      ++same->fuzz->count;
      continue;
    }
    finding.fuzz = FuzzOrigin{member.name, {finding.path}, true, 1};
    kept.push_back(std::move(finding));
  }
  json findings = json::array();
  for (const Finding& finding : kept) findings.push_back(FindingJson(finding));
  json entry = {{"member", member.name},
                {"calls", calls.size()},
                {"callsDigest", CallsDigest(calls)},
                {"refused", run.refused},
                {"findings", findings}};
  if (!stopped && run.badInput.empty()) entry["callsMade"] = calls.size();
  if (!run.firstRefusal.empty()) entry["firstRefusal"] = run.firstRefusal;
  if (!run.badInput.empty()) entry["failure"] = OneLine(run.badInput);
  MemberReach reach{member.name, {}, {}};
  for (const std::string& call : calls) NoteArguments(reach, call);
  entry["coverage"] = CoverageJson(Coverage{{}, {reach}, {}, std::nullopt})["members"][0];
  return entry;
}

std::variant<json, RunResult> FuzzMemberHere(const ToolOptions& options, const FuzzMember& member,
                                             const std::vector<std::string>& classes) {
  std::vector<std::string> calls = FuzzCalls(member, *options.fuzzCount, options.fuzzSeed, classes);
  if (options.threads) return FuzzMemberOnThreads(options, member, calls);
  MemberRun run(options, calls, PlainCall(member), member.name);
  const bool finished = run.Range(0, calls.size());
  if (!run.cannotRun.empty()) return RunResult{kExitCannotRun, "", run.cannotRun};
  json entry = {{"member", member.name},
                {"calls", calls.size()},
                {"callsMade", finished ? calls.size() : run.made},
                {"callsDigest", CallsDigest(calls)},
                {"refused", run.refused},
                {"findings", run.findings.Json()}};
  if (!run.firstRefusal.empty()) entry["firstRefusal"] = run.firstRefusal;
  if (!run.failure.empty()) entry["failure"] = OneLine(run.failure);
  MemberReach reach{member.name, {}, run.answers};
  for (std::size_t i = 0; i < (finished ? calls.size() : run.made); ++i) NoteArguments(reach, calls[i]);
  entry["coverage"] = CoverageJson(Coverage{{}, {reach}, {}, std::nullopt})["members"][0];
  return entry;
}

// What the host sees at load, from a listing child: the members to fuzz; or
// why the plug-in cannot be loaded, with the listing's own status.
std::variant<json, RunResult> LoadReportOf(const ToolOptions& options) {
  RunRequest listing = PlainLoad(options);
  listing.json = true;
  ChildResult child = RunHostsimChild(listing);
  if (int signal = Interruption()) return InterruptedResult(signal, kPhaseFuzzing);
  json report = ParseDocument(child.standardOutput);
  if (report.is_object() && (child.exitStatus == kExitOk || child.exitStatus == kExitFindings)) return report;
  std::string line = child.failure.empty() ? ChildLine(child) : child.failure;
  if (ChildCouldNotRun(child)) return RunResult{kExitCannotRun, "", line};
  if (line.empty()) line = "the plug-in could not be loaded";
  bool stopped = child.exitStatus == kExitCrashed || child.exitStatus == kExitTimedOut ||
                 child.exitStatus == kExitOverMemoryLimit;
  int status = stopped ? child.exitStatus : kExitBadInput;
  return RunResult{status, "", line};
}

// A member's child that gave no report. Where the work runs in the child's
// own process (Windows), a call that stops it stops the child: its line names
// the call, which becomes an unconfirmed finding.
json StoppedChildEntry(const ToolOptions& options, const std::string& member, const ChildResult& child) {
  std::string line = ChildLine(child);
  json entry = {{"member", member}, {"calls", 0}, {"refused", 0}, {"findings", json::array()}};
  std::size_t call = line.find(kCallPhase);
  call = call == std::string::npos ? std::string::npos : line.find(": ", call);
  if (call == std::string::npos && line.find("while calling ") != std::string::npos) {
    call = line.find("while calling ") + 12;
  }
  bool stopped = child.exitStatus == kExitCrashed || child.exitStatus == kExitTimedOut;
  if (!stopped || call == std::string::npos) {
    entry["failure"] = OneLine(line.empty() ? "the fuzz child gave no report" : line);
    return entry;
  }
  FindingKind kind = child.exitStatus == kExitTimedOut                    ? FindingKind::kHang
                     : line.find("ended the process") != std::string::npos ? FindingKind::kProcessEnd
                                                                            : FindingKind::kCrash;
  MemberFindings findings;
  findings.member = member;
  findings.Add(options, kind, {line.substr(call + 2)}, line, false);
  entry["findings"] = findings.Json();
  return entry;
}

// The fuzz of some members in one child: one load of the listing for all of
// them, and each member still on loads of its own (MemberRun).
RunRequest MembersRequest(const ToolOptions& options, const std::vector<std::string>& members) {
  RunRequest child = PlainLoad(options);
  child.json = true;
  child.fuzzCount = options.fuzzCount;
  child.fuzzSeed = options.fuzzSeed;
  child.fuzzMembers = members;
  child.threads = options.threads;
  child.repeat = options.repeat;
  return child;
}

// How many members one child fuzzes: enough children for every processor of
// the pool to take several (so that a slow member does not hold the end),
// and few enough that the listing each child loads first costs little.
std::size_t MembersPerChild(std::size_t members, std::size_t poolSize) {
  constexpr std::size_t kChildrenPerProcessor = 4;
  constexpr std::size_t kMostPerChild = 256;  // bounds what one child's end can take with it
  std::size_t children = std::max<std::size_t>(1, poolSize * kChildrenPerProcessor);
  return std::clamp<std::size_t>((members + children - 1) / children, 1, kMostPerChild);
}

// The members in children of several each, as many at once as the pool
// holds; the members of a child that gave no report again one to a child,
// so that what stopped it is named by its member. Or hostsim's own failure
// to run one.
std::variant<std::vector<json>, RunResult> FuzzInChildren(const ToolOptions& options,
                                                           const std::vector<FuzzMember>& members) {
  RunProgress().Begin(kPhaseFuzzing, "members", members.size());
  const std::size_t perChild = MembersPerChild(members.size(), PoolSize(options));
  std::vector<std::vector<std::size_t>> batches;  // of indices into `members`
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i % perChild == 0) batches.emplace_back();
    batches.back().push_back(i);
  }
  std::vector<std::optional<json>> entries(members.size());
  for (bool alone = perChild == 1;; alone = true) {
    std::vector<std::vector<std::string>> names;
    std::vector<RunRequest> requests;
    for (const std::vector<std::size_t>& batch : batches) {
      names.emplace_back();
      for (std::size_t index : batch) names.back().push_back(members[index].name);
      requests.push_back(MembersRequest(options, names.back()));
    }
    // Each batch's entries as its child ended, read once: nullopt where it gave
    // no report (or, ended by an interruption, none was read).
    std::vector<std::optional<std::vector<json>>> reported(batches.size());
    std::vector<ChildResult> children =
        RunHostsimChildren(requests, PoolSize(options), [&](std::size_t b, ChildResult& child) {
          // A batch that gave its report counts its members done; one that did not runs again, a member a child.
          std::optional<std::vector<json>>& got = reported[b];
          got = MemberEntriesOf(ParseDocument(child.standardOutput), names[b]);
          if (got) std::string().swap(child.standardOutput);  // read: what is kept is its entries
          if (!got && !alone) return;
          for (std::size_t m = 0; m < names[b].size(); ++m) {
            const json stopped = got ? json() : StoppedChildEntry(options, names[b][m], child);
            const json& shown = got ? (*got)[m] : stopped;
            RunProgress().Done(shown["findings"].size() + (shown.contains("failure") ? 1 : 0));
          }
        });
    if (int signal = Interruption()) return InterruptedResult(signal, kPhaseFuzzing);
    std::vector<std::vector<std::size_t>> again;
    for (std::size_t b = 0; b < batches.size(); ++b) {
      const ChildResult& child = children[b];
      if (ChildCouldNotRun(child)) {
        return RunResult{kExitCannotRun, "", child.failure.empty() ? ChildLine(child) : child.failure};
      }
      std::optional<std::vector<json>>& got = reported[b];
      if (!got && !alone) {
        for (std::size_t index : batches[b]) again.push_back({index});
        continue;
      }
      for (std::size_t m = 0; m < batches[b].size(); ++m) {
        entries[batches[b][m]] = got ? std::move((*got)[m]) : StoppedChildEntry(options, names[b][m], child);
      }
    }
    if (again.empty()) break;
    batches = std::move(again);
  }
  std::vector<json> taken;
  for (std::optional<json>& entry : entries) taken.push_back(std::move(*entry));
  return taken;
}

}  // namespace

std::variant<json, RunResult> Fuzz(const ToolOptions& options) {
  json fuzz = {{"seed", options.fuzzSeed}, {"callsPerMember", *options.fuzzCount}};
  if (options.threads) {
    fuzz["threads"] = *options.threads;
    fuzz["repeat"] = options.repeat.value_or(kDefaultRepeat);
  }
  auto loaded = LoadReportOf(options);
  if (auto* failure = std::get_if<RunResult>(&loaded)) return std::move(*failure);
  const json& report = std::get<json>(loaded);
  std::vector<FuzzMember> members = FuzzMembers(report);
  if (!options.fuzzMembers.empty()) {
    std::map<std::string_view, const FuzzMember*> byName;  // the first of each name, as a search would find
    for (const FuzzMember& member : members) byName.try_emplace(member.name, &member);
    std::vector<FuzzMember> chosen;
    for (const std::string& name : options.fuzzMembers) {
      auto named = byName.find(name);
      if (named == byName.end()) {
        return RunResult{kExitBadInput, "", "--fuzz-member " + Echo(name) + ": the plug-in registers no member of "
                                            "that name that can be called (name it as --call does: Class.member#N)"};
      }
      chosen.push_back(*named->second);
    }
    members = chosen;
  }
  if (options.shard) {
    std::vector<FuzzMember> part;
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (options.shard->Holds(i)) part.push_back(members[i]);
    }
    members = part;
  }
  std::vector<json> entries;
  if (options.fuzzMembers.empty()) {
    auto fuzzed = FuzzInChildren(options, members);
    if (auto* failure = std::get_if<RunResult>(&fuzzed)) return std::move(*failure);
    entries = std::move(std::get<std::vector<json>>(fuzzed));
  } else {
    std::vector<std::string> classes = ClassNames(report);
    RunProgress().Begin(kPhaseFuzzing, "members", members.size());
    for (const FuzzMember& member : members) {
      auto fuzzed = FuzzMemberHere(options, member, classes);
      if (const json* entry = std::get_if<json>(&fuzzed)) {
        RunProgress().Done((*entry)["findings"].size() + (entry->contains("failure") ? 1 : 0));
      }
      if (int signal = Interruption()) return InterruptedResult(signal, kPhaseFuzzing);
      if (auto* failure = std::get_if<RunResult>(&fuzzed)) return std::move(*failure);
      entries.push_back(std::move(std::get<json>(fuzzed)));
    }
  }
  // What the members' calls reached, out of their entries into the run's coverage.
  Coverage coverage;
  std::vector<std::string> fuzzed;
  for (json& entry : entries) {
    if (entry.contains("coverage")) {
      coverage.members.push_back(CoverageFromJson(json{{"members", {entry["coverage"]}}}).members.front());
      entry.erase("coverage");
    }
    fuzzed.push_back(entry["member"]);
  }
  for (const FuzzMember& member : FuzzMembers(report)) {
    if (std::find(fuzzed.begin(), fuzzed.end(), member.name) == fuzzed.end()) coverage.membersNotCalled.push_back(member.name);
  }
  fuzz["coverage"] = CoverageJson(coverage);
  SetFuzzMembers(fuzz, std::move(entries));
  json document = {{"fuzz", fuzz}};
  if (options.shard) document["shard"] = {{"index", options.shard->index}, {"count", options.shard->count}};
  return document;
}

void SetFuzzMembers(json& fuzz, json members) {
  json findings = json::array();
  json failures = json::array();
  for (const json& entry : members) {
    for (const json& finding : entry["findings"]) findings.push_back(finding);
    if (entry.contains("failure")) {
      failures.push_back(entry["member"].get<std::string>() + ": " + entry["failure"].get<std::string>());
    }
  }
  fuzz["members"] = std::move(members);
  fuzz["findings"] = std::move(findings);
  fuzz["failures"] = std::move(failures);
}

bool FuzzFailed(const json& document) {
  const json& fuzz = document["fuzz"];
  return !fuzz["findings"].empty() || !fuzz["failures"].empty();
}

std::string FuzzText(const json& document, bool onlyFailed, bool verbose) {
  const json& fuzz = document["fuzz"];
  std::size_t calls = 0;
  std::size_t refused = 0;
  std::string text;
  for (const json& member : fuzz["members"]) {
    calls += member["calls"].get<std::size_t>();
    refused += member["refused"].get<std::size_t>();
    if (verbose && !onlyFailed && member["findings"].empty() && !member.contains("failure")) {
      text += "  clean  " + member["member"].get<std::string>() + "\n";
    }
  }
  if (verbose && !onlyFailed && fuzz.contains("coverage")) text += CoverageText(fuzz["coverage"]);
  const std::string threads = fuzz.contains("threads") ? ", the plain call and each on " +
                                                             std::to_string(fuzz["threads"].get<std::size_t>()) +
                                                             " threads at once, " +
                                                             Counted(fuzz["repeat"].get<std::size_t>(), "round", "rounds")
                                                       : "";
  const std::string summary = "Fuzz: " + Counted(fuzz["members"].size(), "member", "members") + ", " +
                              Counted(fuzz["callsPerMember"].get<std::size_t>(), "call", "calls") + " each, seed " +
                              std::to_string(fuzz["seed"].get<std::uint64_t>()) + threads + ": " +
                              Counted(calls, "call", "calls") + ", " + std::to_string(refused) +
                              " refused by the host's type check, " + Counted(fuzz["findings"].size(), "finding", "findings");
  text += Tinted(FuzzFailed(document) ? Tint::kError : Tint::kClean, summary) + "\n";
  // What the calls reached: the line of what they missed (with --verbose the whole of it, above).
  if (fuzz.contains("coverage") && !onlyFailed) text += CoverageSummary(fuzz["coverage"]);
  for (const json& finding : fuzz["findings"]) {
    if (onlyFailed && finding.value("baseline", "") == "known") continue;  // fails nothing
    std::string line = finding["line"].get<std::string>();
    if (finding.contains("baseline")) line += "  [" + finding["baseline"].get<std::string>() + "]";
    std::size_t count = finding["count"].get<std::size_t>();
    if (count > 1) line += " (seen " + std::to_string(count) + " times; the first is shown)";
    if (!finding["confirmed"].get<bool>()) line += " (not shown again alone on a fresh load)";
    text += Tinted(Tint::kFinding, line) + "\n  replay: " + finding["replay"].get<std::string>() + "\n";
  }
  for (const json& failure : fuzz["failures"]) text += Tinted(Tint::kError, "Failed: " + failure.get<std::string>()) + "\n";
  return text;
}

}  // namespace hostsim::cli
