// Sampling the version line and bisecting between samples that differ.
#include "hostsim/cli/modes/version_search.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include "hostsim/cli/supervision/child_pool.h"
#include "hostsim/cli/writers/json_text.h"
#include "hostsim/one_line.h"
#include "hostsim/declaration.h"

namespace hostsim::cli {
namespace {

using nlohmann::json;

// The most versions one range of --versions stands for, and the most
// intervals a search resolves before it stops bisecting.
constexpr std::int64_t kMostRangeVersions = 10000;
constexpr int kFinestRangeDecimals = 6;
constexpr double kMostExactSteps = 9007199254740992.0;  // 2^53: every integer up to it is a double
constexpr std::size_t kMostIntervals = 200;

// The parts of a report that name the host itself: the host block, the
// file, and the log, whose lines may write the version.
constexpr const char* kOwnParts[] = {"host", "plugin", "log"};

// A run as the search keeps it: its report without what `shared` holds, the
// rest of the report, held once for every run whose host saw the same.
struct HeldRun {
  VersionRun run;
  std::shared_ptr<json> shared;
  std::size_t seen = 0;  // which distinct answer the host saw
};

// The distinct answers the host saw, each with the rest of its report.
class SeenAnswers {
 public:
  // What the host saw at `version`, with what names the host itself taken
  // out: the host block, the file, and the version as a diagnostic line may
  // write it. Moves the rest of the run's report to held.shared.
  void Keep(HeldRun& held, double version) {
    VersionRun& run = held.run;
    if (run.exitStatus == kExitTimedOut) return Intern(held, "timed out", nullptr);  // by the child or by its bound: the same
    if (!run.report) return Intern(held, "failed: " + run.failure, nullptr);
    json& report = *run.report;
    json own = json::object();
    for (const char* part : kOwnParts) {
      auto at = report.find(part);
      if (at == report.end()) continue;
      own[part] = std::move(*at);
      report.erase(at);
    }
    std::vector<std::string> forms;
    for (int decimals : {3, 2, 1}) {
      char text[64];
      std::snprintf(text, sizeof text, "%.*f", decimals, version);
      forms.emplace_back(text);
    }
    json log = own.contains("log") ? own["log"] : json();
    for (json& line : log) {
      std::string text = line;
      for (const std::string& form : forms) {
        for (std::size_t at; (at = text.find(form)) != std::string::npos;) text.replace(at, form.size(), "{version}");
      }
      line = text;
    }
    report["log"] = std::move(log);
    std::string seen = DocumentText(report, -1);  // a plug-in's bytes need not be UTF-8: dump() would throw
    report.erase("log");
    auto rest = std::make_shared<json>(std::move(report));
    run.report = std::move(own);
    Intern(held, std::move(seen), std::move(rest));
  }

  // Lets the answers go, once the search is done: the runs that hold a rest
  // are all that keeps it.
  void Forget() {
    ids_.clear();
    rests_.clear();
  }

 private:
  void Intern(HeldRun& held, std::string seen, std::shared_ptr<json> rest) {
    std::lock_guard lock(mutex_);
    auto [at, added] = ids_.try_emplace(std::move(seen), rests_.size());
    if (added) rests_.push_back(std::move(rest));
    held.seen = at->second;
    held.shared = rests_[at->second];
  }

  std::mutex mutex_;
  std::map<std::string, std::size_t> ids_;
  std::vector<std::shared_ptr<json>> rests_;
};

// The run with its whole report again; the last run to hold a rest takes it
// without a copy.
VersionRun Whole(HeldRun held) {
  VersionRun run = std::move(held.run);
  if (run.report && held.shared) {
    json report = held.shared.use_count() == 1 ? std::move(*held.shared) : *held.shared;
    for (auto& [part, value] : run.report->items()) report[part] = value;
    run.report = std::move(report);
  }
  return run;
}

std::int64_t CurrentThousandths() { return std::llround(kCurrentHostVersion * 1000); }

int Decimals(const std::string& text) {
  std::size_t point = text.find('.');
  return point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
}

}  // namespace

std::string ThousandthsText(std::int64_t thousandths) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(thousandths / 1000),
                static_cast<long long>(thousandths % 1000));
  std::string written = text;
  while (written.back() == '0' && written[written.size() - 2] != '.') written.pop_back();
  if (written.ends_with(".00")) written.pop_back();
  return written;
}

std::size_t SampleGap(std::int64_t thousandths) {
  if (thousandths <= std::int64_t{kFirstSampledYear} * 1000) return 0;
  return static_cast<std::size_t>((thousandths - 1) / 1000 - kFirstSampledYear);
}

bool SearchPartHolds(const ToolOptions& options, const std::string& version) {
  if (!options.shard) return true;
  const std::optional<std::optional<double>> parsed = ParseHostVersion(version);
  if (!parsed || !*parsed || !std::isfinite(**parsed)) return options.shard->index == 1;  // none, nan
  const std::int64_t thousandths = std::llround(**parsed * 1000);
  if (thousandths <= std::int64_t{kFirstSampledYear} * 1000) return options.shard->index == 1;
  return options.shard->Holds(SampleGap(thousandths));
}

std::vector<VersionRun> SearchVersionIntervals(const ToolOptions& options) {
  std::map<std::int64_t, HeldRun> runs;  // by thousandths
  std::map<std::int64_t, std::size_t> seen;
  std::vector<HeldRun> special;  // none and nan, run with the first samples
  SeenAnswers answers;
  auto runAll = [&](const std::vector<std::int64_t>& points, std::vector<std::string> texts) {
    std::size_t specials = texts.size();
    for (std::int64_t point : points) texts.push_back(ThousandthsText(point));
    std::vector<HeldRun> held(texts.size());
    RunAtVersions(options, texts, true, [&](std::size_t i, VersionRun& run) {
      held[i].run = std::move(run);
      if (i >= specials) {
        answers.Keep(held[i], static_cast<double>(points[i - specials]) / 1000);
      } else {
        answers.Keep(held[i], 0);  // none and nan are never compared: only their reports are kept, split
      }
    });
    for (std::size_t i = 0; i < specials; ++i) special.push_back(std::move(held[i]));
    for (std::size_t i = 0; i < points.size(); ++i) {
      seen[points[i]] = held[specials + i].seen;
      runs[points[i]] = std::move(held[specials + i]);
    }
  };

  // A first round as wide as the pool: the current host, none, nan and the
  // latest years. A plug-in that hangs at all of them is taken to hang at
  // every version, and the search ends there, after one --timeout.
  std::vector<std::int64_t> samples;
  for (std::int64_t year = kFirstSampledYear; year * 1000 < CurrentThousandths(); ++year) samples.push_back(year * 1000);
  std::vector<std::string> specials = {"none", "nan"};
  const std::size_t pool = PoolSize(options);
  const std::size_t firstSpecials = std::min(specials.size(), pool - 1);
  const std::size_t firstYears = std::min(samples.size(), pool - 1 - firstSpecials);
  std::vector<std::int64_t> first = {CurrentThousandths()};
  first.insert(first.end(), samples.end() - static_cast<std::ptrdiff_t>(firstYears), samples.end());
  samples.resize(samples.size() - firstYears);
  runAll(first, {specials.begin(), specials.begin() + static_cast<std::ptrdiff_t>(firstSpecials)});
  bool allTimedOut = true;
  for (std::int64_t point : first) allTimedOut = allTimedOut && runs[point].run.exitStatus == kExitTimedOut;
  for (const HeldRun& held : special) allTimedOut = allTimedOut && held.run.exitStatus == kExitTimedOut;
  // A load that never asked the host its version sees at every numbered
  // version what it saw at the current one: of the samples, only the first,
  // where the one interval begins, is loaded for its own report.
  const VersionRun& current = runs[CurrentThousandths()].run;
  const bool asksNoVersion = current.report && current.versionCalls == 0 &&
                             (current.exitStatus == kExitOk || current.exitStatus == kExitFindings);
  if (asksNoVersion && !samples.empty()) samples.resize(1);
  if (!allTimedOut) runAll(samples, {specials.begin() + static_cast<std::ptrdiff_t>(firstSpecials), specials.end()});

  // Bisect every pair of neighbours that differ, all pairs of a round at once;
  // a time-out says nothing of what the host sees, so it is never bisected.
  auto timedOut = [&](std::int64_t point) { return runs[point].run.exitStatus == kExitTimedOut; };
  for (;;) {
    std::vector<std::int64_t> middles;
    std::size_t changes = 0;
    for (auto it = seen.begin(); std::next(it) != seen.end(); ++it) {
      auto next = std::next(it);
      if (it->second == next->second) continue;
      ++changes;
      if (timedOut(it->first) || timedOut(next->first)) continue;
      if (options.shard && !options.shard->Holds(SampleGap(next->first))) continue;  // another part's to bisect
      if (next->first - it->first > 1) middles.push_back(it->first + (next->first - it->first) / 2);
    }
    if (middles.empty() || changes > kMostIntervals) break;
    runAll(middles, {});
  }

  // The runs shown, taken out before the others are let go.
  std::vector<HeldRun> shown = std::move(special);
  for (auto it = seen.begin(); it != seen.end(); ++it) {
    if (it != seen.begin() && std::prev(it)->second == it->second) continue;
    HeldRun held = std::move(runs[it->first]);
    held.run.interval = true;
    auto next = std::next(it);
    while (next != seen.end() && next->second == it->second) ++next;
    if (next != seen.end()) held.run.below = ThousandthsText(next->first);
    shown.push_back(std::move(held));
  }
  runs.clear();
  answers.Forget();
  std::erase_if(shown, [&](const HeldRun& held) { return !SearchPartHolds(options, held.run.version); });
  std::vector<VersionRun> intervals;
  for (HeldRun& held : shown) intervals.push_back(Whole(std::move(held)));
  return intervals;
}

std::variant<std::vector<std::string>, std::string> ExpandVersions(const std::string& list) {
  std::vector<std::string> versions;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = list.find(',', start);
    std::string item(Trim(std::string_view(list).substr(start, comma == std::string::npos ? comma : comma - start)));
    std::size_t dots = item.find("..");
    if (dots == std::string::npos) {
      if (!ParseHostVersion(item)) return "--versions: " + Echo(item) + " is not a host version (a number, none, nan or current) or a range A..B";
      versions.push_back(item);
    } else {
      std::string from(Trim(item.substr(0, dots)));
      std::string to(Trim(item.substr(dots + 2)));
      auto low = ParseHostVersion(from);
      auto high = ParseHostVersion(to);
      // Ends written as decimals, so that the steps are their last decimal's.
      auto decimal = [](const std::string& end) { return end.find_first_of("eE") == std::string::npos; };
      if (!low || !high || !*low || !*high || !std::isfinite(**low) || !std::isfinite(**high) || **low > **high ||
          !decimal(from) || !decimal(to)) {
        return "--versions: " + Echo(item) + " is not a range A..B of two decimal numbers with A at most B";
      }
      int decimals = std::max(Decimals(from), Decimals(to));
      if (decimals > kFinestRangeDecimals) {
        return "--versions: " + Echo(item) + " steps finer than " + std::to_string(kFinestRangeDecimals) + " decimals";
      }
      // Every step an exact integer of steps, counted without overflow.
      double scale = std::pow(10.0, decimals);
      double lowSteps = std::round(**low * scale);
      double highSteps = std::round(**high * scale);
      if (std::fabs(lowSteps) > kMostExactSteps || std::fabs(highSteps) > kMostExactSteps) {
        return "--versions: " + Echo(item) + " steps beyond what a version holds exactly";
      }
      if (highSteps - lowSteps >= static_cast<double>(kMostRangeVersions)) {
        return "--versions: " + Echo(item) + " stands for more than " + std::to_string(kMostRangeVersions) + " versions";
      }
      std::int64_t first = static_cast<std::int64_t>(lowSteps);
      std::int64_t last = static_cast<std::int64_t>(highSteps);
      for (std::int64_t step = first; step <= last; ++step) {
        char text[48];
        std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(step) / scale);
        versions.emplace_back(text);
      }
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return versions;
}

}  // namespace hostsim::cli
