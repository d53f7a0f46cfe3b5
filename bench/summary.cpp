// The summary: figures by kernel, input and size, each implementation's
// speed as a multiple of each anchor's (above 1: faster than the anchor).
#include "bench/summary.h"

#include "text/kernels/kernel_path_names.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>

namespace dorvane::bench {

namespace {

double ToNanoseconds(double time, benchmark::TimeUnit unit) {
  switch (unit) {
    case benchmark::kNanosecond: return time;
    case benchmark::kMicrosecond: return time * 1e3;
    case benchmark::kMillisecond: return time * 1e6;
    case benchmark::kSecond: return time * 1e9;
  }
  return time;
}

std::string TwoDecimals(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

class Figures {
 public:
  explicit Figures(const std::map<std::string, double>& ns) : ns_(ns) {}

  std::optional<double> Time(const std::string& kernel, const std::string& input, const std::string& implementation,
                             std::size_t size) const {
    auto found = ns_.find(kernel + "/" + input + "/" + implementation + "/" + std::to_string(size));
    if (found == ns_.end()) return std::nullopt;
    return found->second;
  }

  // How many times faster `implementation` is than `anchor`.
  std::optional<double> Speedup(const std::string& kernel, const std::string& input, const std::string& implementation,
                                const std::string& anchor, std::size_t size) const {
    auto mine = Time(kernel, input, implementation, size), theirs = Time(kernel, input, anchor, size);
    if (!mine || !theirs || *mine <= 0) return std::nullopt;
    return *theirs / *mine;
  }

  // Implementations measured for a kernel, input and size: the entry point
  // and its paths first, then the anchors.
  std::vector<std::string> Implementations(const std::string& kernel, const std::string& input,
                                           std::size_t size) const {
    std::vector<std::string> found;
    const std::string prefix = kernel + "/" + input + "/";
    const std::string suffix = std::string("/").append(std::to_string(size));
    for (const auto& [name, time] : ns_) {
      if (name.starts_with(prefix) && name.ends_with(suffix)) {
        found.push_back(name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()));
      }
    }
    std::stable_sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
      return Rank(a) < Rank(b);
    });
    return found;
  }

 private:
  static int Rank(const std::string& implementation) {
    constexpr std::string_view kOrder[] = {"entry",          "avx512vbmi2",  "avx512",       "avx2",         "sse41",
                                           "sse2",           "neon",         "simdutf-avx512", "simdutf-avx2",
                                           "simdutf-sse4",   "simdutf-neon", "simdutf-scalar", "memcpy",       "memchr",
                                           "icu",            "loop",         "previous"};
    for (std::size_t i = 0; i < std::size(kOrder); ++i) {
      if (implementation == kOrder[i]) return static_cast<int>(i);
    }
    return static_cast<int>(std::size(kOrder));
  }
  const std::map<std::string, double>& ns_;
};

std::string Ratio(std::optional<double> ratio) { return ratio ? TwoDecimals(*ratio) + "x" : "-"; }

std::string SizeText(std::size_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " B";
}

std::string CountText(std::size_t count) {
  if (count >= (1u << 20) && count % (1u << 20) == 0) return std::to_string(count >> 20) + " Mi";
  if (count >= 1024 && count % 1024 == 0) return std::to_string(count >> 10) + " Ki";
  return std::to_string(count);
}

constexpr std::size_t kScanSizes[] = {64, 199, 1024, 64 << 10, 4 << 20};
constexpr std::size_t kCounts[] = {16, 256, 16 << 10, 1 << 20};
constexpr const char* kInputs[] = {"ascii", "cjk", "astral25", "invalid1"};

void PrintScan(const Figures& f, std::ostream& out) {
  out << "\nByte scan over ASCII bytes (speed as a multiple of each anchor's)\n";
  char line[160];
  std::snprintf(line, sizeof line, "%-8s %-14s %10s %8s %9s %9s %9s %9s\n", "size", "impl", "ns", "GB/s", "xmemcpy",
                "xmemchr", "xloop", "xprevious");
  out << line;
  for (std::size_t size : kScanSizes) {
    for (const std::string& impl : f.Implementations("scan", "ascii", size)) {
      const double ns = *f.Time("scan", "ascii", impl, size);
      std::snprintf(line, sizeof line, "%-8s %-14s %10.1f %8.1f %9s %9s %9s %9s\n", SizeText(size).c_str(),
                    impl.c_str(), ns, static_cast<double>(size) / ns,
                    Ratio(f.Speedup("scan", "ascii", impl, "memcpy", size)).c_str(),
                    Ratio(f.Speedup("scan", "ascii", impl, "memchr", size)).c_str(),
                    Ratio(f.Speedup("scan", "ascii", impl, "loop", size)).c_str(),
                    Ratio(f.Speedup("scan", "ascii", impl, "previous", size)).c_str());
      out << line;
    }
  }
}

void PrintConversion(const Figures& f, std::ostream& out) {
  out << "\nUTF-32 to UTF-16 (memcpy copies the input's bytes; speed as a multiple of each anchor's)\n";
  char line[160];
  std::snprintf(line, sizeof line, "%-9s %-6s %-14s %12s %8s %9s %9s %9s\n", "input", "values", "impl", "ns", "ns/val",
                "xmemcpy", "xICU", "xloop");
  out << line;
  for (const char* input : kInputs) {
    for (std::size_t count : kCounts) {
      for (const std::string& impl : f.Implementations("utf16", input, count)) {
        const double ns = *f.Time("utf16", input, impl, count);
        std::snprintf(line, sizeof line, "%-9s %-6s %-14s %12.1f %8.3f %9s %9s %9s\n", input, CountText(count).c_str(),
                      impl.c_str(), ns, ns / static_cast<double>(count),
                      Ratio(f.Speedup("utf16", input, impl, "memcpy", count)).c_str(),
                      Ratio(f.Speedup("utf16", input, impl, "icu", count)).c_str(),
                      Ratio(f.Speedup("utf16", input, impl, "loop", count)).c_str());
        out << line;
      }
    }
  }
}

void PrintCalls(const Figures& f, std::ostream& out) {
  out << "\nThe plug-in's calls, on hostsim's host and on a host whose entries do nothing\n";
  char line[160];
  auto row = [&](const char* what, const char* kernel, const char* input, const char* impl, const char* anchor) {
    auto ns = f.Time(kernel, input, impl, 0);
    if (!ns) return;
    // The anchor is another implementation of the same figure.
    auto anchorNs = anchor ? f.Time(kernel, input, anchor, 0) : std::nullopt;
    std::snprintf(line, sizeof line, "%-38s %12.1f ns %s\n", what, *ns,
                  anchorNs ? ("  " + TwoDecimals(*ns / *anchorNs) + "x the anchor's time").c_str() : "");
    out << line;
  };
  row("empty indirect call into a library", "call", "plain", "empty", nullptr);
  row("member call, hostsim's host", "call", "plain", "hostsim", "empty");
  row("member call, do-nothing host", "call", "plain", "nothing", "empty");
  row("raising member, hostsim's host", "call", "raising", "hostsim", nullptr);
  row("raising member, do-nothing host", "call", "raising", "nothing", nullptr);
  row("REALPluginMain, hostsim's host", "call", "REALPluginMain", "hostsim", nullptr);
  row("REALPluginMain, do-nothing host", "call", "REALPluginMain", "nothing", nullptr);
  row("dlopen+dlclose, empty library", "load", "dlopen", "empty", nullptr);
  row("dlopen+dlclose, the plug-in", "load", "dlopen", "plugin", "empty");
}

// Whether this processor runs the kernel's path of that name: a path of the
// other processor family never runs here.
bool RunsHere(const char* kernel, std::string_view path) {
  auto runs = [&](const auto& paths) {
    for (const auto& named : paths) {
      if (named.name == path) return CpuSupports(named.needs);
    }
    return false;
  };
  return kernel == std::string_view("scan") ? runs(ByteScanPaths()) : runs(UTF32ToUTF16Paths());
}

// Why a path has no figures in this run: this processor cannot run it, or
// the run's filter left it out.
std::string NotRunText(const char* kernel, const char* path, const char* needs) {
  if (!RunsHere(kernel, path)) return std::string("not run here (needs ") + needs + ")";
  return "not measured in this run";
}

// One of our paths beside simdutf's kernel of the same width, and the least
// ratio it is held to. `needs` is what a processor must have to run it.
struct WidthPair {
  const char* ours;
  const char* theirs;
  double goal;
  const char* needs;
};

constexpr const char* kNotARM64 = "an ARM64 processor; NEON's instruction counts under qemu follow";

constexpr WidthPair kScanWidths[] = {
    {"avx512", "simdutf-avx512", 1.0, "AVX-512 BW"},
    {"avx2", "simdutf-avx2", 1.0, "AVX2"},
    {"sse2", "simdutf-sse4", 1.0, "SSE2"},  // the scan's 128-bit path is SSE2
    {"neon", "simdutf-neon", 1.0, kNotARM64},
};
constexpr WidthPair kConversionWidths[] = {
    // simdutf's AVX-512 kernel needs VBMI2 too
    {"avx512vbmi2", "simdutf-avx512", 1.0, "AVX-512 VBMI2"},
    {"avx512", "simdutf-avx512", 1.0, "AVX-512 BW"},
    {"avx2", "simdutf-avx2", 1.0, "AVX2"},
    {"sse41", "simdutf-sse4", 1.0, "SSE4.1"},
    {"sse2", "simdutf-sse4", 0.9, "SSE2"},  // the baseline, without SSE4's instructions
    {"neon", "simdutf-neon", 1.0, kNotARM64},
};

// Whether this run measured `implementation` for the kernel at all.
bool Measured(const Figures& f, const char* kernel, const std::vector<std::string>& inputs,
              const std::vector<std::size_t>& sizes, const char* implementation) {
  for (const std::string& input : inputs) {
    for (std::size_t size : sizes) {
      if (f.Time(kernel, input, implementation, size)) return true;
    }
  }
  return false;
}

std::string WidthCell(std::optional<double> ratio, double goal) {
  if (!ratio) return "-";
  return TwoDecimals(*ratio) + "x " + (*ratio >= goal ? "met" : "NOT MET");
}

// The rows for one kernel: a line per input and size, a column per width
// measured in this run.
void PrintWidthRows(const Figures& f, const char* kernel, const std::vector<std::string>& inputs,
                    const std::vector<std::size_t>& sizes, std::span<const WidthPair> widths, bool sizesAreBytes,
                    std::ostream& out) {
  std::vector<const WidthPair*> measured;
  std::vector<std::string> notRun;
  for (const WidthPair& width : widths) {
    if (!Measured(f, kernel, inputs, sizes, width.ours)) {
      notRun.push_back(std::string(width.ours) + ": " + NotRunText(kernel, width.ours, width.needs));
    } else if (Measured(f, kernel, inputs, sizes, width.theirs)) {
      measured.push_back(&width);
    }
  }
  char cell[64];
  std::snprintf(cell, sizeof cell, "%-22s", kernel == std::string_view("scan") ? "byte scan" : "UTF-32 to UTF-16");
  if (measured.empty()) {
    out << cell << "\n";
    for (const std::string& line : notRun) out << "  " << line << "\n";
    return;
  }
  std::string header = cell;
  for (const WidthPair* width : measured) {
    std::snprintf(cell, sizeof cell, " %-18s", (std::string(width->ours) + " >=" + TwoDecimals(width->goal)).c_str());
    header += cell;
  }
  out << header << "\n";
  for (const std::string& input : inputs) {
    for (std::size_t size : sizes) {
      std::snprintf(cell, sizeof cell, "%-22s",
                    (input + " " + (sizesAreBytes ? SizeText(size) : CountText(size) + " values")).c_str());
      std::string row = cell;
      for (const WidthPair* width : measured) {
        std::snprintf(cell, sizeof cell, " %-18s",
                      WidthCell(f.Speedup(kernel, input, width->ours, width->theirs, size), width->goal).c_str());
        row += cell;
      }
      out << row << "\n";
    }
  }
  for (const std::string& line : notRun) out << "  " << line << "\n";
}

void PrintWidthGoals(const Figures& f, std::ostream& out) {
  out << "\nWidth for width: each path as a multiple of simdutf 9.1's kernel of the same width "
         "(simdutf-sse4 beside sse41 and sse2), with its goal\n";
  PrintWidthRows(f, "scan", {"ascii"}, {1024, 64 << 10, 4 << 20}, kScanWidths, true, out);
  PrintWidthRows(f, "utf16", {"ascii", "cjk", "astral25"}, {256, 16 << 10, 1 << 20}, kConversionWidths, false, out);
}

// The processor classes the entry point tells apart on x86-64, each with
// the paths it takes and the kernel simdutf 9.1 takes there: on AVX-512
// without VBMI2 simdutf runs its AVX2 kernel (its AVX-512 one needs VBMI2 and
// VPOPCNTDQ), and without SSE4.2 its scalar one. Almost every processor with
// SSE4.1 and no AVX2 has SSE4.2 too, so that class meets simdutf's SSE4 kernel.
struct ProcessorClass {
  const char* name;
  const char* needs;  // what a processor of the class has
  const char* scan;
  const char* conversion;
  const char* simdutf;
};

constexpr ProcessorClass kProcessorClasses[] = {
    {"AVX-512 VBMI2", "AVX-512 F, BW, VL and VBMI2", "avx512", "avx512vbmi2", "simdutf-avx512"},
    {"AVX-512 BW only", "AVX-512 F, BW and VL", "avx512", "avx512", "simdutf-avx2"},
    {"AVX2", "AVX2", "avx2", "avx2", "simdutf-avx2"},
    {"SSE4.1", "SSSE3 and SSE4.1", "sse2", "sse41", "simdutf-sse4"},
    {"SSE2 only", "SSE2", "sse2", "sse2", "simdutf-scalar"},
};
constexpr double kProcessorClassGoal = 1.2;

void PrintProcessorClasses(const Figures& f, std::ostream& out) {
  if (!f.Time("scan", "ascii", "simdutf-scalar", 1024) && !f.Time("utf16", "ascii", "simdutf-scalar", 256)) return;
  out << "\nBy processor class: our path for the class as a multiple of the kernel simdutf 9.1 picks there, "
         "goal >= "
      << TwoDecimals(kProcessorClassGoal) << "\n";
  constexpr int kColumn = 18;
  char cell[96];
  std::string names, pairs;
  std::snprintf(cell, sizeof cell, "%-22s", "class");
  names = cell;
  std::snprintf(cell, sizeof cell, "%-22s", "ours / simdutf's");
  pairs = cell;
  for (const ProcessorClass& c : kProcessorClasses) {
    std::snprintf(cell, sizeof cell, " %-*s", kColumn, c.name);
    names += cell;
    std::snprintf(cell, sizeof cell, " %-*s", kColumn,
                  (std::string(c.conversion) + "/" + (c.simdutf + std::strlen("simdutf-"))).c_str());
    pairs += cell;
  }
  out << names << "\n" << pairs << "\n";
  struct Figure {
    const char* kernel;
    const char* input;
    std::size_t size;
  };
  std::vector<Figure> figures;
  for (std::size_t size : {std::size_t{1024}, std::size_t{64 << 10}, std::size_t{4 << 20}}) {
    figures.push_back({"scan", "ascii", size});
  }
  for (const char* input : {"ascii", "cjk", "astral25"}) {
    for (std::size_t size : {std::size_t{256}, std::size_t{16 << 10}, std::size_t{1 << 20}}) {
      figures.push_back({"utf16", input, size});
    }
  }
  std::vector<std::string> notRun;
  for (const ProcessorClass& c : kProcessorClasses) {
    if (!RunsHere("utf16", c.conversion) || !RunsHere("scan", c.scan)) {
      notRun.push_back(std::string(c.name) + ": not run here (needs " + c.needs + ")");
    }
  }
  for (const Figure& figure : figures) {
    const bool scan = figure.kernel == std::string_view("scan");
    std::snprintf(cell, sizeof cell, "%-22s",
                  (std::string(scan ? "scan " : "") + figure.input + " " +
                   (scan ? SizeText(figure.size) : CountText(figure.size) + " values"))
                      .c_str());
    std::string row = cell;
    for (const ProcessorClass& c : kProcessorClasses) {
      const char* ours = scan ? c.scan : c.conversion;
      std::string text;
      if (!RunsHere(figure.kernel, ours)) {
        text = "not run here";
      } else {
        text = WidthCell(f.Speedup(figure.kernel, figure.input, ours, c.simdutf, figure.size), kProcessorClassGoal);
      }
      std::snprintf(cell, sizeof cell, " %-*s", kColumn, text.c_str());
      row += cell;
    }
    out << row << "\n";
  }
  for (const std::string& line : notRun) out << "  " << line << "\n";
  out << "  (the scan's path per class: avx512, avx512, avx2, sse2, sse2)\n";
}

struct GoalRow {
  std::string goal;
  std::optional<double> value;
  bool atLeast;  // else: at most
  double target;
  std::string unit;
};

void PrintGoals(const Figures& f, std::ostream& out) {
  std::vector<GoalRow> goals;
  for (std::size_t size : {std::size_t{1024}, std::size_t{64 << 10}, std::size_t{4 << 20}}) {
    goals.push_back({"scan " + SizeText(size) + " vs memchr pass", f.Speedup("scan", "ascii", "entry", "memchr", size),
                     true, 1.0, "x"});
  }
  goals.push_back({"scan 199 B vs memchr pass", f.Speedup("scan", "ascii", "entry", "memchr", 199), true, 0.9, "x"});
  const char* baselineScan = f.Time("scan", "ascii", "sse2", 64 << 10) ? "sse2" : "neon";
  goals.push_back({std::string("scan 64 KiB, ") + baselineScan + " alone, vs memcpy",
                   f.Speedup("scan", "ascii", baselineScan, "memcpy", 64 << 10), true, 0.85, "x"});
  goals.push_back({"scan 64 B vs the previous word scan", f.Speedup("scan", "ascii", "entry", "previous", 64), true,
                   1.0, "x"});
  for (const char* input : {"ascii", "cjk"}) {
    goals.push_back({std::string("UTF-16 ") + input + " 16 Ki vs memcpy",
                     f.Speedup("utf16", input, "entry", "memcpy", 16 << 10), true, 0.4, "x"});
    const char* baseline = f.Time("utf16", input, "sse2", 16 << 10) ? "sse2" : "neon";
    goals.push_back({std::string("UTF-16 ") + input + " 16 Ki, " + baseline + " alone, vs memcpy",
                     f.Speedup("utf16", input, baseline, "memcpy", 16 << 10), true, 0.25, "x"});
  }
  std::optional<double> leastOverICU;
  std::string whereLeast;
  for (const char* input : {"ascii", "cjk", "astral25"}) {
    for (std::size_t count : kCounts) {
      auto ratio = f.Speedup("utf16", input, "entry", "icu", count);
      if (ratio && (!leastOverICU || *ratio < *leastOverICU)) {
        leastOverICU = ratio;
        whereLeast = std::string(input) + " " + CountText(count);
      }
    }
  }
  goals.push_back({"UTF-16 vs ICU, least of all (" + whereLeast + ")", leastOverICU, true, 6.0, "x"});
  for (const char* input : {"ascii", "cjk", "astral25"}) {
    goals.push_back({std::string("UTF-16 ") + input + " 16 values vs ICU", f.Speedup("utf16", input, "entry", "icu", 16),
                     true, 6.0, "x"});
    goals.push_back({std::string("UTF-16 ") + input + " 16 values, avx2 vs sse41",
                     f.Speedup("utf16", input, "avx2", "sse41", 16), true, 1.0, "x"});
  }
  goals.push_back({"UTF-16 astral25 1 Mi vs plain loop", f.Speedup("utf16", "astral25", "entry", "loop", 1 << 20),
                   true, 2.0, "x"});
  for (std::size_t count : {std::size_t{16 << 10}, std::size_t{1 << 20}}) {
    goals.push_back({"UTF-16 invalid1 " + CountText(count) + " vs plain loop",
                     f.Speedup("utf16", "invalid1", "entry", "loop", count), true, 2.5, "x"});
  }
  auto timeRatio = [&](const char* kernel, const char* input, const char* impl) -> std::optional<double> {
    auto mine = f.Time(kernel, input, impl, 0), anchor = f.Time(kernel, input, "empty", 0);
    if (!mine || !anchor) return std::nullopt;
    return *mine / *anchor;
  };
  goals.push_back({"member call vs empty indirect call (time)", timeRatio("call", "plain", "nothing"), false, 1.1,
                   "x"});
  auto main = f.Time("call", "REALPluginMain", "nothing", 0);
  goals.push_back({"REALPluginMain, do-nothing host", main ? std::optional(*main / 1000) : std::nullopt, false, 5.0,
                   " us"});
  goals.push_back({"load vs empty library (time)", timeRatio("load", "dlopen", "plugin"), false, 1.2, "x"});

  out << "\nGoals (x86-64; ratios from this run)\n";
  char line[200];
  for (const GoalRow& goal : goals) {
    const bool met = goal.value && (goal.atLeast ? *goal.value >= goal.target : *goal.value <= goal.target);
    std::snprintf(line, sizeof line, "%-52s %9s  goal %s %.2f%s  %s\n", goal.goal.c_str(),
                  goal.value ? (TwoDecimals(*goal.value) + goal.unit).c_str() : "-",
                  goal.atLeast ? ">=" : "<=", goal.target, goal.unit.c_str(),
                  !goal.value ? "not measured" : met ? "met" : "NOT MET");
    out << line;
  }
}

}  // namespace

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.error_occurred) {
      failures_.push_back(run.run_name.function_name + ": " + run.error_message);
      continue;
    }
    if (run.run_type != Run::RT_Iteration) continue;
    const double ns = ToNanoseconds(run.GetAdjustedRealTime(), run.time_unit);
    auto [at, added] = nanoseconds_.emplace(run.run_name.function_name, ns);
    if (!added) at->second = std::min(at->second, ns);
  }
}

void PrintSummary(const std::map<std::string, double>& nanoseconds, std::ostream& out) {
  const Figures figures(nanoseconds);
  PrintScan(figures, out);
  PrintConversion(figures, out);
  PrintCalls(figures, out);
  PrintGoals(figures, out);
  PrintWidthGoals(figures, out);
  PrintProcessorClasses(figures, out);
}

}  // namespace dorvane::bench
