// What the tool says about itself: the project's version in --version and in
// every --json document, and a manual page that carries every option and exit
// status of its --help.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "hostsim/cli/command_line/options.h"
#include "hostsim/cli/supervision/child_process.h"

namespace hostsim::cli {
namespace {

[[maybe_unused]] std::string ReadFile(const char* path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Text as the manual page writes it: dashes and backslashes escaped.
[[maybe_unused]] std::string Roff(const std::string& text) {
  std::string escaped;
  for (char c : text) escaped += c == '-' ? "\\-" : c == '\\' ? "\\e" : std::string(1, c);
  return escaped;
}

TEST(Help, VersionIsTheProjectVersionInTheFlagAndInEveryJsonDocument) {
  ChildResult version = RunChild(HOSTSIM_TOOL, {"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_TRUE(version.standardOutput.starts_with("hostsim " DORVANE_VERSION ",")) << version.standardOutput;
  for (std::vector<std::string> arguments : {std::vector<std::string>{DORVANE_PLUGIN, "--json"},
                                             {DORVANE_PLUGIN, "--lint", "--versions", "current", "--json"}}) {
    nlohmann::json document = nlohmann::json::parse(RunChild(HOSTSIM_TOOL, arguments).standardOutput);
    EXPECT_EQ(document["hostsimVersion"], DORVANE_VERSION) << arguments[1];
    EXPECT_EQ(document["schemaVersion"], 4) << arguments[1];
  }
}

// The help fits a 100-column terminal, and every option argument is named
// by what it takes, never by a generic TEXT.
TEST(Help, FitsOneHundredColumnsAndNamesEachArgumentByKind) {
  std::string help = RunChild(HOSTSIM_TOOL, {"--help"}).standardOutput;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 100u) << line;
    EXPECT_EQ(line.find(" TEXT"), std::string::npos) << line;
  }
  for (const char* argument : {"--host-version VERSION", "--timeout SECONDS", "--handle INTEGER", "--env NAME=VALUE"}) {
    EXPECT_NE(help.find(argument), std::string::npos) << argument;
  }
  for (const char* variable : {"\n  TMPDIR  ", "\n  HOSTSIM_ECHO_LOG  "}) {
    EXPECT_NE(help.find(variable), std::string::npos) << variable;
  }
}

// --help lists each option of the table under its group's heading, the
// groups in the order an author meets them, one blank line between blocks;
// the manual page makes each group a subsection of OPTIONS.
TEST(Help, GroupsTheOptionsByWhatAnAuthorIsDoing) {
  const std::string help = RunChild(HOSTSIM_TOOL, {"--help"}).standardOutput;
  EXPECT_EQ(help.find("\n\n\n"), std::string::npos) << help;
  std::vector<std::size_t> headings;
  for (OptionGroup group : {OptionGroup::kInspect, OptionGroup::kCall, OptionGroup::kValidate, OptionGroup::kReport,
                            OptionGroup::kLimits}) {
    headings.push_back(help.find("\n" + std::string(GroupHeading(group)) + ":\n"));
    ASSERT_NE(headings.back(), std::string::npos) << GroupHeading(group);
    if (headings.size() > 1) {
      EXPECT_LT(headings[headings.size() - 2], headings.back()) << GroupHeading(group);
    }
  }
  headings.push_back(help.find("\nExit status:\n"));
  for (const OptionSummary& option : OptionSummaries()) {
    const std::size_t at = help.find("\n  " + option.name + (option.takesValue ? " " : ""));
    const std::size_t group = static_cast<std::size_t>(option.group);
    EXPECT_TRUE(at > headings[group] && at < headings[group + 1]) << option.name << " is not under "
                                                                   << GroupHeading(option.group);
  }
#ifdef HOSTSIM_MAN_PAGE
  const std::string page = ReadFile(HOSTSIM_MAN_PAGE);
  EXPECT_NE(page.find(".SH OPTIONS\n"), std::string::npos);
  EXPECT_LT(page.find(".SH OPTIONS\n"), page.find(".SS Inspect what the host sees\n"));
  EXPECT_LT(page.find(".SS Limits\n"), page.find(".SH EXIT STATUS\n"));
#endif
}

TEST(Help, ManualPageHasEveryOptionAndExitStatusOfTheHelp) {
#ifndef HOSTSIM_MAN_PAGE
  GTEST_SKIP() << "this build writes no manual page";
#else
  std::string help = RunChild(HOSTSIM_TOOL, {"--help"}).standardOutput;
  std::string page = ReadFile(HOSTSIM_MAN_PAGE);
  ASSERT_FALSE(page.empty()) << HOSTSIM_MAN_PAGE;
  std::set<std::string> options;
  const std::regex option("--[a-z][a-z0-9-]*");
  for (auto found = std::sregex_iterator(help.begin(), help.end(), option); found != std::sregex_iterator(); ++found) {
    options.insert(found->str());
  }
  EXPECT_GE(options.size(), 10u);
  std::set<std::string> terms;  // the words of the bold lines that open each entry
  std::istringstream lines(page);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with(".B ")) continue;
    std::istringstream words(std::regex_replace(line.substr(3), std::regex(","), " "));
    for (std::string word; words >> word;) terms.insert(word);
  }
  for (const std::string& name : options) EXPECT_TRUE(terms.contains(Roff(name))) << name;

  std::string statuses = help.substr(help.find("Exit status:"));
  statuses = statuses.substr(0, statuses.find("\n\n"));
  const std::regex status("\n  ([0-9]+)  ([^\n]+)");
  int count = 0;
  for (auto found = std::sregex_iterator(statuses.begin(), statuses.end(), status); found != std::sregex_iterator();
       ++found, ++count) {
    EXPECT_NE(page.find(".B " + (*found)[1].str() + "\n" + Roff((*found)[2].str())), std::string::npos)
        << "exit status " << (*found)[1];
  }
  EXPECT_GE(count, 4);
  for (const char* section : {".SH SYNOPSIS", ".SH OPTIONS", ".SH EXIT STATUS", ".SH EXAMPLES", ".SH ENVIRONMENT",
                              ".SH FILES"}) {
    EXPECT_NE(page.find(section), std::string::npos) << section;
  }
  EXPECT_TRUE(std::regex_search(page, std::regex("^\\.TH HOSTSIM 1 \"[0-9]{4}-[0-9]{2}-[0-9]{2}\" "))) << "a dated page";
#endif
}

}  // namespace
}  // namespace hostsim::cli
