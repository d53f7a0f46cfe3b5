// The threaded run: a crew of threads started together on each round, the
// one-thread answers they are held to, and the findings of a worker.
#include "hostsim/cli/modes/threads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "hostsim/cli/results/coverage.h"
#include "hostsim/cli/results/report.h"
#include "hostsim/cli/supervision/child_pool.h"
#include "hostsim/cli/supervision/interruption.h"
#include "hostsim/cli/writers/counted.h"
#include "hostsim/cli/writers/json_text.h"
#include "hostsim/host.h"
#include "hostsim/declaration.h"
#include "hostsim/log_capture.h"
#include "hostsim/member_expression.h"
#include "hostsim/one_line.h"
#include "hostsim/plugin_loader.h"
#include "hostsim/utf8_path.h"

namespace hostsim::cli {
namespace {

using nlohmann::json;

constexpr std::string_view kPhaseThreading = "calling the members on many threads";
constexpr std::string_view kSharedInstance = "on one shared instance";
constexpr std::string_view kOwnInstances = "on one instance per thread";
constexpr std::string_view kRaceReportsFile = "thread-sanitizer.log";
constexpr std::string_view kRaceReportStart = "WARNING: ThreadSanitizer:";
constexpr std::string_view kRaceReportEnd = "SUMMARY: ThreadSanitizer:";

// Threads that wait for a round, start it together and report it done. A
// thread held by the plug-in (a deadlock) holds the round for ever: the
// worker's phase then outlasts its bound, which names the calls.
class Crew {
 public:
  explicit Crew(std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) threads_.emplace_back([this, i] { Serve(i); });
  }
  ~Crew() {
    {
      std::lock_guard lock(mutex_);
      ending_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;

  // Each thread runs work(its index) once; returns when all have.
  void Run(const std::function<void(std::size_t)>& work) {
    std::unique_lock lock(mutex_);
    work_ = &work;
    arrived_ = 0;
    running_ = threads_.size();
    ++round_;
    wake_.notify_all();
    done_.wait(lock, [&] { return running_ == 0; });
    work_ = nullptr;
  }

 private:
  void Serve(std::size_t index) {
    std::uint64_t seen = 0;
    for (;;) {
      const std::function<void(std::size_t)>* work = nullptr;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return ending_ || round_ != seen; });
        if (ending_) return;
        seen = round_;
        work = work_;
      }
      // All at once: none starts the call before every thread is here.
      arrived_.fetch_add(1);
      while (arrived_.load() < threads_.size()) std::this_thread::yield();
      (*work)(index);
      std::lock_guard lock(mutex_);
      if (--running_ == 0) done_.notify_one();
    }
  }

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(std::size_t)>* work_ = nullptr;
  std::atomic<std::size_t> arrived_{0};
  std::size_t running_ = 0;
  std::uint64_t round_ = 0;
  bool ending_ = false;
};

std::string Together(const std::vector<std::string>& calls, const std::vector<std::size_t>& group) {
  std::string text;
  for (std::size_t i = 0; i < group.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == group.size() ? " and " : ", ") + calls[group[i]];
  }
  return text;
}

// The worker's phase for a round: the crash or time-out line names it, and
// the supervisor finds the calls again in it.
std::string RoundPhase(const std::vector<std::string>& calls, const std::vector<std::size_t>& group,
                       std::size_t threads, std::string_view instances, std::size_t round, std::size_t rounds) {
  return "calling " + Together(calls, group) + " on " + std::to_string(threads) + " threads at once, " +
         std::string(instances) + ", round " + std::to_string(round) + " of " + std::to_string(rounds);
}
std::string PhaseMark(const std::vector<std::string>& calls, const std::vector<std::size_t>& group) {
  return "calling " + Together(calls, group) + " on ";
}

std::vector<std::vector<std::size_t>> Groups(std::size_t calls, bool together) {
  std::vector<std::vector<std::size_t>> groups;
  std::vector<std::size_t> all;
  for (std::size_t i = 0; i < calls; ++i) {
    groups.push_back({i});
    all.push_back(i);
  }
  if (together && calls > 1) groups.push_back(all);
  return groups;
}

// The ThreadSanitizer reports written since `offset`, each as its lines from
// its warning to its summary.
std::vector<std::string> NewRaceReports(const std::filesystem::path& path, std::uintmax_t& offset) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  file.seekg(static_cast<std::streamoff>(offset));
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::size_t complete = text.rfind('\n');
  if (complete == std::string::npos) return {};
  text.resize(complete + 1);
  offset += text.size();
  std::vector<std::string> reports;
  std::size_t at = 0;
  while ((at = text.find(kRaceReportStart, at)) != std::string::npos) {
    std::size_t end = text.find(kRaceReportEnd, at);
    end = end == std::string::npos ? text.size() : text.find('\n', end);
    reports.push_back(text.substr(at, end - at));
    at = end;
  }
  return reports;
}


// What the worker found, each kind once per group with how often it was seen.
struct Found {
  struct Entry {
    FindingKind kind;
    std::size_t group;
    std::string detail;
    std::size_t count = 1;
  };
  std::vector<Entry> entries;
  void Add(FindingKind kind, std::size_t group, const std::string& detail) {
    for (Entry& entry : entries) {
      if (entry.kind == kind && entry.group == group) {
        ++entry.count;
        return;
      }
    }
    entries.push_back({kind, group, OneLine(detail)});
  }
};

// Runs in the worker.
RunResult ThreadedWork(const ToolOptions& options, const std::vector<std::string>& calls,
                       const std::vector<std::vector<std::size_t>>& groups, bool refusedAreBadInput,
                       const std::filesystem::path& folder) {
  HostOptions hostOptions = HostOptionsFor(options);
  hostOptions.copyFolder = folder;
  hostOptions.recordWindow = 64;  // the calls of a round are many: only their counts matter
  hostOptions.unloadAtEnd = false;  // as the host leaves its plug-ins
  const std::filesystem::path raceReports = folder / kRaceReportsFile;
  bool racesSeen = false;
  std::uintmax_t raceOffset = 0;
  std::unique_ptr<Host> host;
  // A fresh load (a private copy: fresh static values), for the one-thread
  // answers and again for the threads, which so meet what is built on first use.
  auto load = [&]() -> std::optional<std::string> {
    host.reset();
    host = std::make_unique<Host>(hostOptions);
    racesSeen = SendThreadSanitizerReportsTo(raceReports);
    SetPhase(kPhaseLoading);
    return host->Load(PathFromUtf8(options.plugin));
  };
  if (std::optional<std::string> failure = load()) return RunResult{kExitBadInput, "", *failure};
  const std::size_t threads = *options.threads;
  const std::size_t rounds = options.repeat.value_or(kDefaultRepeat);
  Found found;
  std::size_t leaksSeen = host->Leaks().leaks.size();
  auto noteLeaks = [&](std::size_t group) {
    const std::vector<Leak> leaks = host->Leaks().leaks;
    std::map<FindingKind, std::string> byKind;
    for (std::size_t i = leaksSeen; i < leaks.size(); ++i) {
      std::string& detail = byKind[FindingKindOf(leaks[i].kind)];
      detail += (detail.empty() ? "" : "; ") + leaks[i].line;
    }
    for (const auto& [kind, detail] : byKind) found.Add(kind, group, detail);
    leaksSeen = leaks.size();
  };
  auto noteRaces = [&](std::size_t group) {
    if (!racesSeen) return;
    for (const std::string& report : NewRaceReports(raceReports, raceOffset)) {
      found.Add(FindingKind::kDataRace, group, report);
    }
  };
  // One call: its answer as a line, or why the host refused it.
  struct Answer {
    bool refused = false;
    bool escaped = false;
    std::string line;
  };
  auto call = [&](const std::string& expression, REALobjectHandle instance) {
    Answer answer;
    std::string error;
    try {
      std::optional<CallOutcome> outcome = instance != nullptr ? host->CallExpressionOn(instance, expression, error)
                                                               : host->CallExpression(expression, error, options.handle);
      answer.refused = !outcome;
      answer.line = outcome ? outcome->Describe() : error;
    } catch (const EscapedException& escaped) {
      answer.escaped = true;
      answer.line = "the plug-in let " + escaped.what + " out";
    }
    return answer;
  };

  // The one-thread answers, each on an instance of its own as every call of --call runs.
  std::vector<std::optional<std::string>> expected(calls.size());
  std::size_t refused = 0;
  std::string firstRefusal;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    SetPhase(CallingPhase(calls[i]) + " on one thread");
    Answer answer = call(calls[i], nullptr);
    if (answer.refused) {
      if (refusedAreBadInput) return RunResult{kExitBadInput, "", "--call " + Echo(calls[i]) + ": " + answer.line};
      if (refused++ == 0) firstRefusal = calls[i];
      continue;
    }
    if (answer.escaped) {
      found.Add(FindingKind::kEscapedException, i, answer.line + " on one thread");
      continue;  // no answer to hold the threads to
    }
    expected[i] = answer.line;
    noteLeaks(i);
    noteRaces(i);
  }

  if (std::optional<std::string> failure = load()) return RunResult{kExitBadInput, "", *failure};
  leaksSeen = host->Leaks().lines.size();

  // The class each call's instance is of: the registered spelling of the expression's.
  std::vector<std::string> classOf(calls.size());
  std::vector<bool> assigns(calls.size(), false);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    std::string error;
    std::optional<CallExpressionParts> parts = ParseCallExpression(calls[i], error);
    if (!parts) continue;
    assigns[i] = parts->assignedValue.has_value();
    for (const RegisteredClass& registered : host->Classes()) {
      if (EqualsIgnoringCase(registered.name, parts->className)) classOf[i] = registered.name;
    }
  }
  auto newInstance = [&](std::size_t i) -> REALobjectHandle {
    REALobjectHandle instance = classOf[i].empty() ? nullptr : host->NewInstance(classOf[i]);
    if (instance != nullptr && options.handle) host->Handle(instance) = *options.handle;
    return instance;
  };

  Crew crew(threads);
  std::size_t callsMade = 0;
  std::vector<Answer> answers(threads);
  for (std::size_t round = 1; round <= rounds && Interruption() == 0; ++round) {
    for (std::string_view instances : {kSharedInstance, kOwnInstances}) {
      // Under the sanitizer each round meets a fresh load again: a race of
      // what is built on first use has a chance in every round, not the first alone.
      if (racesSeen && !(round == 1 && instances == kSharedInstance)) {
        if (std::optional<std::string> failure = load()) return RunResult{kExitBadInput, "", *failure};
        leaksSeen = host->Leaks().lines.size();
      }
      for (std::size_t g = 0; g < groups.size(); ++g) {
        std::vector<std::size_t> group;
        for (std::size_t i : groups[g]) {
          // Many threads assigning one instance's property at once is the
          // application's race, not the plug-in's: assignments run on instances of their own.
          if (expected[i] && !(assigns[i] && instances == kSharedInstance)) group.push_back(i);
        }
        if (group.empty()) continue;
        // Thread t makes call group[t % size], on the instance it is given.
        std::vector<REALobjectHandle> given(threads, nullptr);
        std::map<std::size_t, REALobjectHandle> shared;
        for (std::size_t t = 0; t < threads; ++t) {
          std::size_t i = group[t % group.size()];
          if (instances == kOwnInstances) {
            given[t] = newInstance(i);
          } else {
            if (!shared.contains(i)) shared[i] = newInstance(i);
            given[t] = shared[i];
          }
        }
        SetPhase(RoundPhase(calls, group, threads, instances, round, rounds));
        crew.Run([&](std::size_t t) { answers[t] = call(calls[group[t % group.size()]], given[t]); });
        callsMade += threads;
        SetPhase(kPhaseReporting);
        std::set<REALobjectHandle> made(given.begin(), given.end());
        for (REALobjectHandle instance : made) {
          if (instance != nullptr) host->ReleaseObject(instance);
        }
        host->EndPartialLines();
        for (std::size_t t = 0; t < threads; ++t) {
          std::size_t i = group[t % group.size()];
          const std::string where = std::string(instances) + ", with " + Together(calls, group) + " on " +
                                    std::to_string(threads) + " threads at once";
          if (answers[t].escaped) {
            found.Add(FindingKind::kEscapedException, g, answers[t].line + " " + where);
          } else if (answers[t].line != *expected[i]) {
            found.Add(FindingKind::kChangedResult, g, answers[t].line + " " + where + "; on one thread " + *expected[i]);
          }
        }
        noteLeaks(g);
        noteRaces(g);
      }
    }
  }
  SetPhase(kPhaseUnloading);
  json entries = json::array();
  for (const Found::Entry& entry : found.entries) {
    // Calls made together show again what one of them shows alone: only the new is kept.
    const bool shownAlone = groups[entry.group].size() > 1 &&
                            std::any_of(found.entries.begin(), found.entries.end(), [&](const Found::Entry& other) {
                              return other.kind == entry.kind && groups[other.group].size() == 1 &&
                                     std::count(groups[entry.group].begin(), groups[entry.group].end(),
                                                groups[other.group].front()) > 0;
                            });
    if (shownAlone) continue;
    entries.push_back({{"kind", FindingKindName(entry.kind)}, {"group", groups[entry.group]}, {"detail", entry.detail},
                       {"count", entry.count}});
  }
  json document = {{"callsMade", callsMade},
                   {"refused", refused},
                   {"firstRefusal", firstRefusal},
                   {"found", entries},
                   {"membersNotCalled", MembersNotCalled(LoadReport(*host, options), calls)}};
  return RunResult{kExitOk, DocumentText(document, -1), ""};
}

FindingKind StopKind(const RunResult& result) {
  if (result.status == kExitTimedOut) return FindingKind::kHang;
  if (result.failure.find("ended the process") != std::string::npos) return FindingKind::kProcessEnd;
  return FindingKind::kCrash;
}

Finding MakeFinding(const ToolOptions& options, FindingKind kind, const std::vector<std::string>& calls,
                    std::string detail) {
  Finding finding;
  finding.kind = kind;
  finding.path = Together(calls, [&] {
    std::vector<std::size_t> all(calls.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    return all;
  }());
  finding.detail = OneLine(detail);
  finding.replay = ThreadsReplay(options, calls);
  return finding;
}

}  // namespace

std::vector<std::string> ThreadsReplay(const ToolOptions& options, const std::vector<std::string>& calls) {
  RunRequest replay = PlainLoad(options);
  replay.calls = calls;
  replay.handle = options.handle;
  replay.threads = options.threads;
  replay.repeat = options.repeat;
  return ToArguments(replay);
}

ThreadedRun RunThreaded(const ToolOptions& options, const std::vector<std::string>& calls, bool together,
                        bool refusedAreBadInput) {
  ThreadedRun run;
  run.calls = calls;
  const std::vector<std::vector<std::size_t>> groups = Groups(calls.size(), together);
  auto folder = MakePrivateFolder();
  if (const auto* failure = std::get_if<std::string>(&folder)) {
    run.badInput = *failure;
    return run;
  }
  const std::filesystem::path path = std::get<std::filesystem::path>(folder);
  RunResult result = RunSupervised([&] { return ThreadedWork(options, calls, groups, refusedAreBadInput, path); },
                                   WorkerBounds{options.timeoutSeconds, MemoryLimitFor(options)});
  // A sanitizer told to halt on its first report (TSAN_OPTIONS=halt_on_error=1) ends the worker with it.
  std::uintmax_t fromStart = 0;
  const std::vector<std::string> haltedOn = NewRaceReports(path / kRaceReportsFile, fromStart);
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
  // A worker whose sanitizer reported a race ends with the sanitizer's own status after its report.
  json document = ParseDocument(result.output);
  if (document.is_object() && document.contains("found")) {
    run.callsMade = document["callsMade"];
    run.refused = document["refused"];
    run.firstRefusal = document["firstRefusal"];
    run.membersNotCalled = document["membersNotCalled"];
    for (const json& entry : document["found"]) {
      std::vector<std::string> shown;
      for (const json& index : entry["group"]) shown.push_back(calls[index.get<std::size_t>()]);
      std::string detail = entry["detail"];
      std::size_t count = entry["count"];
      if (count > 1) detail += " (seen " + std::to_string(count) + " times; the first is shown)";
      run.findings.push_back(MakeFinding(options,
                                         FindingKindNamed(entry["kind"].get<std::string>()).value_or(FindingKind::kCrash),
                                         shown, detail));
    }
    return run;
  }
  if (result.status == kExitCannotRun) {
    run.cannotRun = result.failure;
  } else if (result.status == kExitBadInput) {
    run.badInput = result.failure;
  } else {
    // The calls the stopped round was making: the longest mark its line holds.
    std::vector<std::string> shown;
    std::size_t longest = 0;
    for (const std::vector<std::size_t>& group : groups) {
      std::string mark = PhaseMark(calls, group);
      if (result.failure.find(mark) != std::string::npos && mark.size() > longest) {
        longest = mark.size();
        shown.clear();
        for (std::size_t i : group) shown.push_back(calls[i]);
      }
    }
    if (shown.empty()) {
      for (std::size_t i = 0; i < calls.size(); ++i) {
        if (result.failure.find(CallingPhase(calls[i]) + " on one thread") != std::string::npos) shown = {calls[i]};
      }
    }
    // A race the sanitizer halted on may involve any call made before it (a lock order seen earlier).
    if (shown.empty() || !haltedOn.empty()) shown = calls;
    if (!haltedOn.empty()) {
      run.findings.push_back(MakeFinding(options, FindingKind::kDataRace, shown, haltedOn.back() + "; " + result.failure));
    } else {
      run.findings.push_back(MakeFinding(options, StopKind(result), shown, result.failure));
    }
  }
  return run;
}

json ThreadsDocument(const ToolOptions& options, const ThreadedRun& run) {
  json findings = json::array();
  for (const Finding& finding : run.findings) findings.push_back(FindingJson(finding));
  return {{"threads",
           {{"threads", *options.threads},
            {"repeat", options.repeat.value_or(kDefaultRepeat)},
            {"calls", run.calls},
            {"callsMade", run.callsMade},
            {"findings", findings},
            {"coverage", CoverageJson(Coverage{{}, {}, run.membersNotCalled, std::nullopt})}}}};
}

std::string ThreadsText(const ToolOptions& options, const ThreadedRun& run) {
  std::string text = "Threads: " + Counted(run.calls.size(), "call", "calls") + " on " +
                     std::to_string(*options.threads) + " threads at once, " +
                     Counted(options.repeat.value_or(kDefaultRepeat), "round", "rounds") + " " +
                     std::string(kSharedInstance) + " and " + std::string(kOwnInstances) + ": " +
                     Counted(run.callsMade, "call made", "calls made") + ", " +
                     Counted(run.findings.size(), "finding", "findings") + "\n";
  for (const Finding& finding : run.findings) {
    text += FindingLine(finding) + "\n  replay: " + ReplayCommand(finding.replay) + "\n";
  }
  return text + CoverageText(CoverageJson(Coverage{{}, {}, run.membersNotCalled, std::nullopt}));
}

RunResult RunThreads(const ToolOptions& options) {
  ThreadedRun run = RunThreaded(options, options.calls, true, true);
  if (int signal = Interruption()) return InterruptedResult(signal, kPhaseThreading);
  if (!run.cannotRun.empty()) return {kExitCannotRun, "", run.cannotRun};
  if (!run.badInput.empty()) return {kExitBadInput, "", run.badInput};
  RunResult result;
  result.output = options.json ? DocumentText(Stamped(ThreadsDocument(options, run))) + "\n" : ThreadsText(options, run);
  result.status = run.findings.empty() ? kExitOk : kExitFindings;
  return result;
}

}  // namespace hostsim::cli
