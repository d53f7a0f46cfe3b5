// The run request and its arguments: ToArguments() is the inverse of the
// parser for every option of --help, whatever its value holds (exponents,
// quotes, newlines, non-ASCII text, a leading "-", a plug-in path starting
// with "-"), so that every child and every printed replay runs what was asked.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "hostsim/cli/supervision/child_process.h"
#include "hostsim/cli/command_line/options.h"

namespace hostsim::cli {
namespace {

std::string Words(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += "[" + word + "] ";
  return text;
}

// The request the words (after the program's name) give; fails the test on bad input.
std::optional<RunRequest> Parse(const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {"hostsim"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  auto parsed = ParseWords(words);
  if (const auto* failure = std::get_if<ParseFailure>(&parsed)) {
    ADD_FAILURE() << Words(arguments) << "-> " << failure->line;
    return std::nullopt;
  }
  if (!std::holds_alternative<RunRequest>(parsed)) {
    ADD_FAILURE() << Words(arguments) << "-> no request";
    return std::nullopt;
  }
  return std::get<RunRequest>(parsed);
}

struct RoundTripCase {
  std::string description;
  std::vector<std::string> arguments;  // after "hostsim"
  friend void PrintTo(const RoundTripCase& c, std::ostream* out) { *out << c.description; }
};

const std::vector<RoundTripCase>& RoundTripCases() {
  static const std::vector<RoundTripCase> cases = {
      {"PluginOnly", {"plugin.so"}},
      {"PluginStartingWithADash", {"--call", "NSTimeZoneZVK.Name", "--", "-plugin.so"}},
      {"PluginWithQuotesNewlineAndNonAscii", {"dir/it's \"a\"\nプラグイン é.so"}},
      {"HostVersions", {"--host-version", "2019.01", "p.so"}},
      {"HostVersionWithASignAndAnExponent", {"--host-version=-2.0195e3", "p.so"}},
      {"NoHostVersionEntry", {"--host-version", "none", "--runtime", "p.so"}},
      {"Environment", {"--env", "A=1", "--env", "Q=\"quoted\" 'single' $HOME", "--env", "NL=one\ntwo",
                       "--env", "U=日本語é", "--env", "E=", "--env=-D=-1", "p.so"}},
      {"MissingEntriesAndKnownTypes",
       {"--missing", "PluginNewInstance", "--missing", "REALGetRBVersion", "--known-type", "NSLocaleZVK",
        "--known-type=-Odd", "p.so"}},
      {"CallsWithOddTexts",
       {"--call", "NSCalendarZVK.f(\"a \\\"q\\\"\n\", -1e300)", "--call=-not-an-option", "--call", "",
        "--call", "Ünïcode.名前", "--handle=-9223372036854775808", "p.so"}},
      {"TimeoutWithAnExponent", {"--timeout", "1e-05", "--call", "X.y", "p.so"}},
      {"CallBetweenTwoOfAnother", {"--call", "X.y(7)", "--recheck=-X.z(\"\n\")", "p.so"}},
      {"TimeoutNotRounded", {"--timeout", "1.23456789", "--memory-limit", "512M", "p.so"}},
      {"LimitsInOtherUnits", {"--timeout", "86400", "--memory-limit", "16777217", "--jobs", "3", "p.so"}},
      {"LimitInKibibytes", {"--timeout", "1E2", "--memory-limit", "20480k", "p.so"}},
      {"Matrix", {"--matrix", "--versions", "2019.01..2019.04,nan", "--json", "--jobs", "1024", "p.so"}},
      {"LintWithANegativeRange", {"--lint", "--versions=-5..5,none", "--junit", "lint.xml", "--only-failed", "p.so"}},
      {"ListingWithAReport", {"--report", "out page.html", "--call", "X.y", "p.so"}},
      {"SweepAgainstABaseline", {"--sweep", "--baseline", "old sweep.json", "--call", "X.y", "p.so"}},
      {"OnePartOfAFuzz", {"--fuzz", "10", "--shard", "3/7", "--baseline=-old.json", "p.so"}},
      {"TraceAndOneFailedCall", {"--trace", "--call", "X.y", "--fail-call", "12:bad_alloc", "p.so"}},
      {"Sweep", {"--sweep", "--call", "X.y", "--call", "X.z", "--handle", "5", "--junit=-out.xml",
                 "--report=-page.html", "p.so"}},
      {"SweepInChosenWays", {"--sweep", "--ways", "empty,bad_alloc,int", "--call", "X.y", "p.so"}},
      {"RunOnly", {"--json", "--run-only", "--trace", "--fail-call", "3:empty", "p.so"}},
      {"VersionSearchChild", {"--host-version", "2019.5", "--json", "--count-version-calls", "p.so"}},
      {"SweepOfOneFailedRun", {"--sweep", "--ways", "all", "--fail-call", "9:missing", "--call", "X.y", "p.so"}},
      {"Fuzz", {"--fuzz", "1000", "--seed", "18446744073709551615", "--fuzz-member", "A.b#2", "--fuzz-member=-x",
                "p.so"}},
      {"FuzzWithTheDefaultSeed", {"--fuzz", "1", "--seed", "1", "p.so"}},
      {"VerboseSweepInColour", {"--sweep", "--verbose", "--color", "always", "p.so"}},
      {"FuzzWithoutColour", {"--fuzz", "3", "--color=never", "--json", "p.so"}},
      {"CallsOnManyThreads", {"--threads", "256", "--repeat", "1000000", "--call", "X.y", "--call", "X.z", "p.so"}},
      {"FuzzOnManyThreadsWithTheDefaultRounds", {"--fuzz", "3", "--threads", "2", "p.so"}},
  };
  return cases;
}

class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, ParsingTheArgumentsGivesTheRequestAgain) {
  std::optional<RunRequest> request = Parse(GetParam().arguments);
  ASSERT_TRUE(request);
  std::vector<std::string> written = ToArguments(*request);
  std::optional<RunRequest> again = Parse(written);
  ASSERT_TRUE(again);
  EXPECT_TRUE(*again == *request) << Words(written);
  EXPECT_EQ(ToArguments(*again), written);
}

INSTANTIATE_TEST_SUITE_P(EveryOption, RoundTrip, testing::ValuesIn(RoundTripCases()),
                         [](const auto& test) { return test.param.description; });

// Every option --help names is given in a case above, and written back by
// ToArguments(): an option without a row in both fails here.
TEST(RoundTripCoverage, EveryOptionOfTheHelpIsGivenAndWrittenBack) {
  std::string help = RunChild(HOSTSIM_TOOL, {"--help"}).standardOutput;
  std::set<std::string> options;
  std::regex option("\n  (--[a-z-]+)");
  for (auto it = std::sregex_iterator(help.begin(), help.end(), option); it != std::sregex_iterator(); ++it) {
    options.insert((*it)[1]);
  }
  options.erase("--help");
  options.erase("--version");
  ASSERT_GE(options.size(), 20u) << help;
  std::set<std::string> given;
  std::set<std::string> written;
  auto name = [](const std::string& word) { return word.substr(0, word.find('=')); };
  for (const RoundTripCase& c : RoundTripCases()) {
    for (const std::string& word : c.arguments) given.insert(name(word));
    if (std::optional<RunRequest> request = Parse(c.arguments)) {
      for (const std::string& word : ToArguments(*request)) written.insert(name(word));
    }
  }
  for (const std::string& each : options) {
    EXPECT_TRUE(given.contains(each)) << each << " is in --help but in no case";
    EXPECT_TRUE(written.contains(each)) << each << " is never written back by ToArguments()";
  }
}

// PlainLoad() keeps the options the table marks as the load's, and only
// them. Each option of --help is named below as one or the other, so that a
// new option that sets the host or a bound cannot be left out of the
// children and replays unnoticed: it fails here until it is placed.
TEST(PlainLoad, KeepsTheHostAndTheBoundsAndNothingElse) {
  const std::set<std::string> load = {"--host-version", "--runtime",      "--env",         "--missing",
                                      "--known-type",   "--timeout",      "--memory-limit"};
  const std::set<std::string> others = {"--jobs",  "--handle", "--call",  "--recheck",     "--matrix",
                                        "--lint",  "--trace",  "--fail-call", "--sweep",   "--ways",
                                        "--fuzz",  "--seed",   "--fuzz-member", "--versions", "--junit",
                                        "--only-failed", "--json", "--report", "--baseline", "--shard",
                                        "--threads", "--repeat", "--verbose", "--color", "--run-only",
                                        "--count-version-calls"};
  std::string help = RunChild(HOSTSIM_TOOL, {"--help"}).standardOutput;
  std::regex option("\n  (--[a-z-]+)");
  for (auto it = std::sregex_iterator(help.begin(), help.end(), option); it != std::sregex_iterator(); ++it) {
    const std::string name = (*it)[1];
    if (name == "--help" || name == "--version") continue;
    EXPECT_TRUE(load.contains(name) || others.contains(name)) << name << ": a load option or not? Place it above";
    EXPECT_EQ(IsLoadOption(name), load.contains(name)) << name;
  }
  for (const RoundTripCase& c : RoundTripCases()) {
    std::optional<RunRequest> request = Parse(c.arguments);
    ASSERT_TRUE(request);
    RunRequest expected;
    expected.plugin = request->plugin;
    expected.hostVersion = request->hostVersion;
    expected.runtime = request->runtime;
    expected.environment = request->environment;
    expected.missingEntries = request->missingEntries;
    expected.knownTypes = request->knownTypes;
    expected.timeoutSeconds = request->timeoutSeconds;
    expected.timeoutGiven = request->timeoutGiven;
    expected.memoryLimitBytes = request->memoryLimitBytes;
    EXPECT_TRUE(PlainLoad(*request) == expected) << c.description << ": " << Words(ToArguments(PlainLoad(*request)));
  }
}

// Seconds are read with exponents and written back exactly.
TEST(Seconds, AreReadWithExponentsAndWrittenBackExactly) {
  for (double seconds : {1e-05, 1.23456789, 0.1, 2.0, 86400.0, 1.0 / 3}) {
    std::string text = ExactSecondsText(seconds);
    EXPECT_EQ(ParseSeconds(text), seconds) << text;
  }
  EXPECT_EQ(ExactSecondsText(1e-05), "1e-05");
  EXPECT_EQ(ExactSecondsText(60), "60");  // the default as a person writes it, not 6e+01
  EXPECT_EQ(ExactSecondsText(0.5), "0.5");
  EXPECT_EQ(ExactSecondsText(1.23456789), "1.23456789");
  for (const char* refused : {"0", "-1", "1e9", "inf", "nan", "0x10", "", "1e", "e5"}) {
    EXPECT_FALSE(ParseSeconds(refused)) << refused;
  }
}

}  // namespace
}  // namespace hostsim::cli
