// The command line of hostsim, read with CLI11.
#include "hostsim/cli/options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "hostsim/cli/help_text.h"
#include "hostsim/cli/version_search.h"
#include "hostsim/one_line.h"
#include "hostsim/declaration.h"

namespace hostsim::cli {

std::optional<std::optional<double>> ParseHostVersion(const std::string& text) {
  if (EqualsIgnoringCase(text, "current")) return std::optional<double>(kCurrentHostVersion);
  if (EqualsIgnoringCase(text, "none")) return std::optional<double>();
  if (EqualsIgnoringCase(text, "nan")) return std::optional<double>(std::nan(""));
  if (text.empty() || text.find_first_not_of("+-.0123456789eE") != std::string::npos) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  double version = std::strtod(text.c_str(), &end);
  if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(version)) return std::nullopt;
  return std::optional<double>(version);
}

std::optional<std::int64_t> ParseExactInteger(const std::string& text) {
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> ParseSeconds(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
  // Digits and points only, so strtod reads no other form (and libc++ 16 has
  // no floating-point from_chars).
  char* end = nullptr;
  errno = 0;
  double seconds = std::strtod(text.c_str(), &end);
  if (errno != 0 || end != text.c_str() + text.size() || !(seconds > 0) || seconds > kLongestTimeoutSeconds) return std::nullopt;
  return seconds;
}

std::optional<std::uint64_t> ParseSize(const std::string& text) {
  constexpr std::string_view kUnits = "KMGT";
  std::size_t digits = text.find_first_not_of("0123456789");
  if (digits == 0 || text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + (digits == std::string::npos ? text.size() : digits),
                                      value);
  if (error != std::errc()) return std::nullopt;
  if (digits != std::string::npos) {
    if (digits + 1 != text.size()) return std::nullopt;
    std::size_t unit = kUnits.find(static_cast<char>(std::toupper(static_cast<unsigned char>(text[digits]))));
    if (unit == std::string_view::npos) return std::nullopt;
    for (std::size_t i = 0; i <= unit; ++i) {
      if (value > kLargestMemoryLimitBytes) return std::nullopt;
      value *= 1024;
    }
  }
  if (value < kSmallestMemoryLimitBytes || value > kLargestMemoryLimitBytes) return std::nullopt;
  return value;
}

std::uint64_t MemoryLimitFor(const ToolOptions& options) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  constexpr std::uint64_t kDefault = 0;  // the sanitizers' own reservations dwarf any sane limit
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  constexpr std::uint64_t kDefault = 0;
#else
  constexpr std::uint64_t kDefault = kDefaultMemoryLimitBytes;
#endif
#else
  constexpr std::uint64_t kDefault = kDefaultMemoryLimitBytes;
#endif
  return options.memoryLimitBytes.value_or(kDefault);
}

HostOptions HostOptionsFor(const ToolOptions& options) {
  HostOptions host;
  host.version = ParseHostVersion(options.hostVersion).value_or(kCurrentHostVersion);
  host.inRuntime = options.runtime;
  host.trace = options.trace;
  host.missingEntries.insert(options.missingEntries.begin(), options.missingEntries.end());
  host.unsetEnvironment.clear();  // a ZVKDEBUG set by the caller reaches the plug-in
  for (const std::string& setting : options.environment) {
    std::size_t equals = setting.find('=');
    host.environment[setting.substr(0, equals)] = setting.substr(equals + 1);
  }
  return host;
}

namespace {

std::optional<std::string> CheckValues(const ToolOptions& options) {
  if (!ParseHostVersion(options.hostVersion)) {
    return "--host-version: " + Echo(options.hostVersion) +
           " is not a host version; give a number such as 2019.01, nan or none";
  }
  for (const std::string& setting : options.environment) {
    std::size_t equals = setting.find('=');
    if (equals == std::string::npos || equals == 0) {
      return "--env: " + Echo(setting) + " is not NAME=VALUE";
    }
  }
  for (const std::string& entry : options.missingEntries) {
    if (std::find(kEntryNames.begin(), kEntryNames.end(), entry) == kEntryNames.end()) {
      std::string known;
      for (std::string_view name : kEntryNames) known += (known.empty() ? "" : ", ") + std::string(name);
      return "--missing: " + Echo(entry) + " is not a host entry; the host has " + known;
    }
  }
  if (options.handle && options.calls.empty()) return "--handle needs a --call to run on";
  bool reports = options.lint || options.matrix || options.sweep || options.fuzzCount;
  if (!options.junit.empty() && !reports) return "--junit needs --lint, --matrix, --sweep or --fuzz";
  if (options.onlyFailed && !reports) return "--only-failed needs --lint, --matrix, --sweep or --fuzz";
  if (options.versions) {
    if (!options.matrix && !options.lint) return "--versions needs --matrix or --lint";
    auto versions = ExpandVersions(*options.versions);
    if (const auto* failure = std::get_if<std::string>(&versions)) return *failure;
  }
  return std::nullopt;
}

// The most calls per member: a long night's fuzz, still within memory.
constexpr std::int64_t kMostFuzzCalls = 10'000'000;

std::optional<std::string> ReadFuzzNumbers(ToolOptions& options, const std::optional<std::string>& count,
                                           const std::optional<std::string>& seed) {
  if (count) {
    std::optional<std::int64_t> calls = ParseExactInteger(*count);
    if (!calls || *calls < 1 || *calls > kMostFuzzCalls) {
      return "--fuzz: " + Echo(*count) + " is not a number of calls from 1 to " + std::to_string(kMostFuzzCalls);
    }
    options.fuzzCount = static_cast<std::size_t>(*calls);
  }
  if (seed) {
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(seed->data(), seed->data() + seed->size(), value);
    if (seed->empty() || error != std::errc() || end != seed->data() + seed->size()) {
      return "--seed: " + Echo(*seed) + " is not an unsigned 64-bit integer";
    }
    if (!count) return "--seed needs --fuzz";
    options.fuzzSeed = value;
  }
  if (!options.fuzzMembers.empty() && !count) return "--fuzz-member needs --fuzz";
  return std::nullopt;
}

// The texts of the options read exactly, after CLI11 has read the words.
std::optional<std::string> ReadNumbers(ToolOptions& options, const std::optional<std::string>& handle,
                                       const std::optional<std::string>& timeout,
                                       const std::optional<std::string>& failCall,
                                       const std::optional<std::string>& memoryLimit,
                                       const std::optional<std::string>& ways) {
  if (ways) {
    std::optional<std::vector<FailureWay>> chosen = ParseWays(*ways);
    if (!chosen) return "--ways: " + Echo(*ways) + " is not all or a list of distinct ways from " + FailWayNames();
    if (!options.sweep) return "--ways needs --sweep";
    options.sweepWays = std::move(*chosen);
    options.waysGiven = true;
  }
  if (failCall) {
    options.failCall = ParseFailCall(*failCall);
    if (!options.failCall) {
      return "--fail-call: " + Echo(*failCall) + " is not K:WAY with K from 1 and WAY one of " + FailWayNames();
    }
  }
  if (memoryLimit) {
    options.memoryLimitBytes = ParseSize(*memoryLimit);
    if (!options.memoryLimitBytes) {
      return "--memory-limit: " + Echo(*memoryLimit) + " is not a size from 16M to 1T (digits and K, M, G or T)";
    }
  }
  if (handle) {
    options.handle = ParseExactInteger(*handle);
    if (!options.handle) return "--handle: " + Echo(*handle) + " is not a 64-bit integer";
  }
  if (timeout) {
    std::optional<double> seconds = ParseSeconds(*timeout);
    if (!seconds) return "--timeout: " + Echo(*timeout) + " is not a number of seconds above 0 and at most 86400";
    options.timeoutSeconds = *seconds;
    options.timeoutGiven = true;
  }
  return std::nullopt;
}

}  // namespace

std::variant<ToolOptions, ParseFailure, ParseExit> ParseCommandLine(int argc, char** argv) {
  ToolOptions options;
  std::optional<std::string> handleText;
  std::optional<std::string> timeoutText;
  std::optional<std::string> fuzzText;
  std::optional<std::string> seedText;
  std::optional<std::string> failCallText;
  std::optional<std::string> memoryLimitText;
  std::optional<std::string> waysText;
  CLI::App app{"Loads a plug-in of the host's plug-in interface as the host would, and shows what the host "
               "sees: the interface level, the registered classes, the plug-in's diagnostic lines and what it "
               "leaked.",
               "hostsim"};
  // hostsim.1 is written from this help: each block is a heading line and
  // "  term  text" lines.
  std::string statuses = "Exit status:\n";
  for (const ExitStatusMeaning& meaning : kExitStatusMeanings) {
    statuses += "  " + std::string(meaning.status) + "  " + std::string(meaning.meaning) + "\n";
  }
  app.footer(statuses +
             "\n"
             "Examples:\n"
             "  hostsim PLUGIN  what the current host sees: level, classes, log lines, leaks\n"
             "  hostsim PLUGIN --host-version 2019.01  the same at an older host\n"
             "  hostsim PLUGIN --runtime --env ZVKDEBUG=1 --missing PluginNewInstance  a built application "
             "with the debugging lines on and one host entry missing\n"
             "  hostsim PLUGIN --matrix  one row per interval of host versions that see the same\n"
             "  hostsim PLUGIN --lint --versions 2019.01..2019.04,nan  the check lines of five host versions\n"
             "  hostsim PLUGIN --fuzz 1000 --seed 7  every member called 1000 times, findings as --call lines\n"
             "  hostsim PLUGIN --lint  every check line at every version\n"
             "  hostsim PLUGIN --call 'NSTimeZoneZVK.Name' --call 'NSCalendarZVK.dateFromComponents(nil)'  "
             "call members and show results, exceptions and leaks\n"
             "  hostsim PLUGIN --trace --call 'NSCalendarZVK.dateFromComponents(nil)'  every host call of the "
             "load and of the call, with its answer\n"
             "  hostsim PLUGIN --sweep --call 'NSTimeZoneZVK.Name'  fail each host call of the load and of the call "
             "in each way a host fails, and name each finding by the command that replays it\n"
             "  hostsim PLUGIN --sweep --ways all --call 'NSTimeZoneZVK.Name'  the same with the native exceptions "
             "too, as a host whose entries may throw would do\n"
             "  hostsim PLUGIN --call 'NSTimeZoneZVK.Name' --fail-call 5:missing  one such run\n"
             "  hostsim PLUGIN --json  any of the above as one JSON document (see hostsim.schema.json)\n"
             "  hostsim PLUGIN --timeout 5 --memory-limit 512M  bound each phase to 5 s and the worker's data to 512 MiB\n"
             "\n"
             "Environment:\n"
             "  TMPDIR  the folder for the private copy of the plug-in that each load takes (default /tmp; "
             "on Windows the system's temporary folder)\n"
             "  HOSTSIM_ECHO_LOG  when set, the plug-in's diagnostic lines also go to standard error as they "
             "are written\n"
             "\n"
             "Files:\n"
             "  share/hostsim/hostsim.schema.json  the JSON schema of the --json documents, installed with "
             "the tool\n"
             "  docs/plugin-authors.md  the plug-in author's guide in the sources: the interface as hostsim "
             "plays it");
  // The same options on every system: on Windows a path such as /dir/plugin.dll is no option.
  app.allow_windows_style_options(false);
  char current[32];
  std::snprintf(current, sizeof current, "%.2f", kCurrentHostVersion);
  app.set_version_flag("--version", std::string("hostsim ") + HOSTSIM_VERSION + ", emulating host " + current);
  // The options marked Forwarded reach every child of --matrix and --lint as given.
  std::vector<CLI::Option*> forwarded;
  auto Forwarded = [&](CLI::Option* option) {
    forwarded.push_back(option);
    return option;
  };
  app.add_option("PLUGIN", options.plugin, "the plug-in library to load")->required()->type_name("FILE");
  app.add_option("--host-version", options.hostVersion,
                 "the version the host reports: a number such as 2019.01, nan, or none for a host without "
                 "REALGetRBVersion (default: the current host)")
      ->type_name("VERSION");
  Forwarded(app.add_flag("--runtime", options.runtime, "be a built application rather than the development environment"));
  Forwarded(app.add_option("--env", options.environment, "set NAME=VALUE in the environment before loading (ZVKDEBUG=1)"))
      ->type_name("NAME=VALUE")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  Forwarded(app.add_option("--missing", options.missingEntries, "the host lacks this entry (repeatable)"))
      ->type_name("ENTRY")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  Forwarded(app.add_option("--known-type", options.knownTypes,
                           "a class another plug-in of the project registers, which declarations may name "
                           "(repeatable)"))
      ->type_name("NAME")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  auto* call = app.add_option("--call", options.calls,
                              "call a member as the host would: 'Class.member(args)' with nil, numbers, "
                              "True/False, \"strings\" and new Class; 'Class.member = value' assigns; "
                              "'member#2' picks the second member of that name (repeatable)")
                   ->type_name("EXPRESSION")
                   ->expected(1)
                   ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--handle", handleText, "set Handle of the instance an instance member runs on")
      ->type_name("INTEGER");
  Forwarded(app.add_option("--timeout", timeoutText,
                           "bound the load and each call, and each child of --matrix and --lint, to SECONDS "
                           "(default 60)"))
      ->type_name("SECONDS");
  Forwarded(app.add_option("--memory-limit", memoryLimitText,
                           "let the worker that loads the plug-in map at most SIZE of data beyond what it had at "
                           "start, such as 512M or 8G (default 4G; none in sanitizer builds)"))
      ->type_name("SIZE");
  auto* matrix = app.add_flag("--matrix", options.matrix,
                              "show what each host version sees: one row per interval of versions that see the same");
  auto* lint = app.add_flag("--lint", options.lint,
                            "report the plug-in's check lines at every host version; exit 1 on any \"Error: \"");
  auto* trace = app.add_flag("--trace", options.trace,
                             "show every host call the plug-in makes while loading and during each --call, in "
                             "order: its place in the count, thread, entry, arguments as the host holds them and "
                             "its answer");
  auto* failCall = app.add_option("--fail-call", failCallText,
                                  "make the K-th host call of the run fail, counted from the first of the load "
                                  "(look-ups included, as --trace numbers them), in WAY: missing (the entry is gone "
                                  "until that phase ends), empty (nil, 0 or false), or the native exception "
                                  "bad_alloc, bad_array_new_length, out_of_range, range_error, overflow_error, "
                                  "underflow_error, bad_cast, exception or int; the next phase runs plainly")
                       ->type_name("K:WAY");
  auto* sweep = app.add_flag("--sweep", options.sweep,
                             "for the load and for each --call, run again with each host call failing in each way "
                             "of --ways, each run in a fresh worker; report a crash, hang or process end, an "
                             "escaped exception, a leaked, twice-released or used-after-release handle, a lost "
                             "exception and a changed next result, each as the command that replays it; exit 1 "
                             "on any finding; with --fail-call K:WAY only that run beside the plain one");
  app.add_option("--ways", waysText,
                 "the ways --sweep fails each host call in, separated by commas (the WAYs of --fail-call), or "
                 "all (default missing,empty: how a host of this C interface fails; the native exceptions are "
                 "what a host whose entries may throw would do)")
      ->type_name("LIST");
  auto* fuzz = app.add_option("--fuzz", fuzzText,
                              "call every member INTEGER times with arguments drawn from its declared types, each "
                              "load in a worker; report what a host objects to, each with the --call line that "
                              "replays it; exit 1 on any finding")
                   ->type_name("INTEGER");
  app.add_option("--seed", seedText, "the seed of --fuzz's arguments: the same seed, the same calls (default 1)")
      ->type_name("INTEGER");
  app.add_option("--fuzz-member", options.fuzzMembers, "fuzz only this member, as --call names it (repeatable)")
      ->type_name("MEMBER")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--versions", options.versions,
                 "the host versions --matrix and --lint load at: values (a number, none, nan, current) and ranges "
                 "A..B stepped at their ends' last decimal, separated by commas; without it they find the "
                 "versions at which what the host sees changes")
      ->type_name("LIST");
  app.add_option("--junit", options.junit,
                 "write the results of --lint, --matrix, --sweep or --fuzz to FILE as JUnit XML as well: one test "
                 "case per check line, row, path, member or finding")
      ->type_name("FILE");
  app.add_flag("--only-failed", options.onlyFailed,
               "show only what failed: error lines, versions without a report, findings");
  app.add_flag("--json", options.json, "write the same information as one JSON document");
  matrix->excludes(lint)->excludes(call)->excludes(trace)->excludes(failCall)->excludes(sweep);
  lint->excludes(call)->excludes(trace)->excludes(failCall)->excludes(sweep);
  sweep->excludes(trace);
  fuzz->excludes(matrix)->excludes(lint)->excludes(call)->excludes(trace)->excludes(failCall)->excludes(sweep);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(FitHelpToColumns(app.help()).c_str(), stdout);
    return ParseExit{0};
  } catch (const CLI::Success& done) {  // --version
    return ParseExit{app.exit(done)};
  } catch (const CLI::ParseError& failure) {
    return ParseFailure{OneLine(failure.what(), kLongestEcho * 2) + " (see hostsim --help)"};
  }
  if (std::optional<std::string> failure =
          ReadNumbers(options, handleText, timeoutText, failCallText, memoryLimitText, waysText)) {
    return ParseFailure{*failure};
  }
  if (std::optional<std::string> failure = ReadFuzzNumbers(options, fuzzText, seedText)) return ParseFailure{*failure};
  if (std::optional<std::string> failure = CheckValues(options)) return ParseFailure{*failure};
  for (const CLI::Option* option : forwarded) {
    if (option->get_expected_min() == 0) {  // a flag
      for (std::size_t i = 0; i < option->count(); ++i) options.childOptions.push_back(option->get_name());
      continue;
    }
    for (const std::string& value : option->results()) options.childOptions.push_back(option->get_name() + "=" + value);
  }
  return options;
}

}  // namespace hostsim::cli
