// hostsim in a terminal, read as the terminal shows it: a pseudo-terminal
// opened here (forkpty, 120 x 30) is the tool's standard output and error,
// and a small screen model plays what it writes (a carriage return goes back
// to the line's start, a line feed opens the next, a colour takes no room).
// The same runs into pipes show what CI logs get. Then the completion
// scripts the build wrote, loaded by bash and zsh.
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "hostsim/cli/command_line/options.h"
#include "hostsim/cli/supervision/child_process.h"
#include "tests/support/text_lines.h"

namespace hostsim::cli {
namespace {

using support::Contains;

// The lines of a screen as bytes written to it leave them; wide enough for
// every line the tool writes on a 120-column terminal.
class Screen {
 public:
  void Write(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c == '\r') {
        column_ = 0;
      } else if (c == '\n') {
        lines_.emplace_back();
        column_ = 0;
      } else if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        std::size_t end = bytes.find_first_of("ABCDHJKmsu", i + 2);  // a colour, or an erase the line never uses
        if (end == std::string::npos) break;
        if (bytes[end] == 'K') lines_.back().resize(column_);
        i = end;
      } else {
        std::string& line = lines_.back();
        if (line.size() <= column_) line.resize(column_ + 1, ' ');
        line[column_++] = c;
      }
    }
  }
  // The line the cursor is on, without the blanks at its end.
  std::string Current() const { return Trimmed(lines_.back()); }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const std::string& line : lines_) lines.push_back(Trimmed(line));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }

 private:
  static std::string Trimmed(const std::string& line) { return line.substr(0, line.find_last_not_of(' ') + 1); }
  std::vector<std::string> lines_{""};
  std::size_t column_ = 0;
};

struct TerminalRun {
  std::string bytes;  // everything the tool wrote to the terminal
  Screen screen;
  std::vector<std::string> progressSeen;  // the cursor's line each time it read as a progress line
  int exitStatus = -1;
};

const std::regex kProgressLine("[a-z ]+: [0-9]+/[0-9]+ (runs|members|versions), [0-9]+ findings?(, about .* left)?");

// Runs the tool on a terminal of its own, with NAME=VALUE settings added to its environment.
TerminalRun RunOnTerminal(const std::vector<std::string>& arguments, const std::vector<std::string>& settings = {}) {
  winsize size = {};
  size.ws_row = 30;
  size.ws_col = 120;
  int terminal = -1;
  pid_t tool = forkpty(&terminal, nullptr, nullptr, &size);
  if (tool == 0) {
    unsetenv("NO_COLOR");
    for (const std::string& setting : settings) putenv(const_cast<char*>(setting.c_str()));
    std::vector<std::string> words = {HOSTSIM_TOOL};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(HOSTSIM_TOOL, argv.data());
    _exit(127);
  }
  TerminalRun run;
  if (tool < 0) {
    ADD_FAILURE() << "forkpty: " << errno;
    return run;
  }
  char buffer[4096];
  for (;;) {
    ssize_t got = read(terminal, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // EIO once the tool and its children have closed the terminal
    const std::string bytes(buffer, static_cast<std::size_t>(got));
    run.bytes += bytes;
    run.screen.Write(bytes);
    if (std::regex_match(run.screen.Current(), kProgressLine)) run.progressSeen.push_back(run.screen.Current());
  }
  close(terminal);
  int status = 0;
  waitpid(tool, &status, 0);
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// A sweep of the plug-in's load and two calls, one child at a time: long enough for many redraws.
const std::vector<std::string> kLongSweep = {"--sweep", "--jobs", "1", "--call", "NSTimeZoneZVK.Name", "--call",
                                             "NSCalendarZVK.dateFromComponents(nil)", DORVANE_PLUGIN};

TEST(Terminal, ShowsTheProgressOfALongSweepAndLeavesNoneOfItAtTheEnd) {
  const TerminalRun run = RunOnTerminal(kLongSweep);
  EXPECT_EQ(run.exitStatus, 0) << run.bytes;
  ASSERT_FALSE(run.progressSeen.empty()) << run.bytes;
  bool midway = false;  // a line that counts fewer runs done than there are
  for (const std::string& line : run.progressSeen) {
    std::smatch counts;
    ASSERT_TRUE(std::regex_search(line, counts, std::regex("([0-9]+)/([0-9]+) runs"))) << line;
    EXPECT_TRUE(line.starts_with("sweeping the host calls: ")) << line;
    midway = midway || std::stoul(counts[1]) < std::stoul(counts[2]);
  }
  EXPECT_TRUE(midway) << run.progressSeen.back();
  const std::vector<std::string> screen = run.screen.Lines();
  ASSERT_FALSE(screen.empty());
  for (const std::string& line : screen) EXPECT_FALSE(Contains(line, "sweeping the host calls")) << line;
  // The summary, then the line of what the runs reached, are what is left at the bottom.
  ASSERT_GE(screen.size(), 2u);
  EXPECT_TRUE(screen[screen.size() - 2].starts_with("libdorvane.so: swept 3 paths, ")) << screen[screen.size() - 2];
  EXPECT_TRUE(screen.back().starts_with("Reached: ")) << screen.back();
}

TEST(Terminal, TheSameSweepIntoPipesHasNoProgressAndNoEscape) {
  std::vector<std::string> arguments = kLongSweep;
  const ChildResult run = RunChild(HOSTSIM_TOOL, arguments);
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardError, "");
  EXPECT_FALSE(Contains(run.standardOutput, "\x1b")) << run.standardOutput;
  EXPECT_FALSE(Contains(run.standardOutput, "sweeping the host calls"));
}

// Colour where a terminal shows it, and nowhere else: a sweep with findings
// and an error line, on the terminal or into pipes.
struct ColourCase {
  std::string description;
  bool onTerminal;
  std::vector<std::string> settings;  // NAME=VALUE
  std::vector<std::string> options;
  bool coloured;
};
void PrintTo(const ColourCase& c, std::ostream* out) { *out << c.description; }

class ColourTest : public testing::TestWithParam<ColourCase> {};

TEST_P(ColourTest, EscapesOnlyWhereAsked) {
  const ColourCase& c = GetParam();
  std::vector<std::string> arguments = {"--sweep", "--env", "PLANTED=lose", "--call", "Planted.Raise"};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  arguments.push_back(PLANTED_FAULTS);
  std::string written;
  int status = -1;
  if (c.onTerminal) {
    const TerminalRun run = RunOnTerminal(arguments, c.settings);
    written = run.bytes;
    status = run.exitStatus;
  } else {
    const ChildResult run = RunChild(HOSTSIM_TOOL, arguments);
    written = run.standardOutput + run.standardError;
    status = run.exitStatus;
  }
  EXPECT_EQ(status, 1) << written;
  EXPECT_TRUE(Contains(written, "lost-exception in Planted.Raise")) << written;
  if (c.coloured) {
    EXPECT_TRUE(Contains(written, "\x1b[31mlost-exception in Planted.Raise")) << written;
    EXPECT_TRUE(Contains(written, "\x1b[0m")) << written;
  } else {
    EXPECT_FALSE(Contains(written, "\x1b")) << written;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ColourTest,
    testing::ValuesIn(std::vector<ColourCase>{
        {"OnATerminal", true, {}, {}, true},
        {"OnATerminalUnderNoColor", true, {"NO_COLOR=1"}, {}, false},
        {"OnATerminalWithAnEmptyNoColor", true, {"NO_COLOR="}, {}, true},
        {"OnATerminalWithColorNever", true, {}, {"--color", "never"}, false},
        {"IntoPipes", false, {}, {}, false},
        {"IntoPipesWithColorAlways", false, {}, {"--color=always"}, true},
    }),
    [](const auto& test) { return test.param.description; });

// The bash completion the build wrote, loaded as bash loads it: it names
// hostsim's options, a fixed set's values, and files for the plug-in.
struct CompletionCase {
  std::string description;
  std::string words;  // COMP_WORDS, the last one being completed
  std::string expected;
};
void PrintTo(const CompletionCase& c, std::ostream* out) { *out << c.description; }

class BashCompletionTest : public testing::TestWithParam<CompletionCase> {};

TEST_P(BashCompletionTest, CompletesAsTheOptionTableSays) {
  const CompletionCase& c = GetParam();
  // In a folder of one plug-in file, for the plug-in's completion.
  const std::string script = std::string("folder=$(mktemp -d) && trap 'rm -rf \"$folder\"' EXIT && cd \"$folder\" && "
                             "touch libplugin.so && source '") +
                             BASH_COMPLETION + "' && complete -p hostsim && COMP_WORDS=(" + c.words +
                             ") && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && _hostsim && echo \"${COMPREPLY[*]}\"";
  const ChildResult run = RunChild("/bin/bash", {"--norc", "-c", script});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardOutput, "complete -o filenames -F _hostsim hostsim\n" + c.expected + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Words, BashCompletionTest,
    testing::ValuesIn(std::vector<CompletionCase>{
        {"AnOption", "hostsim --col", "--color"},
        {"OptionsSharingAStart", "hostsim plugin.so --fuzz", "--fuzz --fuzz-member"},
        {"AFixedSetOfValues", "hostsim --color a", "auto always"},
        {"AValueAfterAnEqualsSign", "hostsim --host-version = n", "none nan"},
        {"TheLastOfAListOfWays", "hostsim --sweep --ways missing,bad_", "missing,bad_alloc missing,bad_array_new_length missing,bad_cast"},
        {"AFreeValueGetsNothing", "hostsim --timeout ''", ""},
        {"ThePluginIsAFile", "hostsim --json li", "libplugin.so"},
    }),
    [](const auto& test) { return test.param.description; });

// The zsh completion as zsh reads it (zsh, from the test packages): one
// _arguments entry per option of the table, each quoted whole, the fixed
// values in parentheses, files for the plug-in and --junit.
TEST(ZshCompletion, GivesOneEntryPerOptionAsZshReadsIt) {
  const std::string script = std::string("_arguments() { printf '%s\\n' \"$@\"; }; source '") + ZSH_COMPLETION + "'";
  const ChildResult syntax = RunChild("/usr/bin/env", {"zsh", "-n", ZSH_COMPLETION});
  EXPECT_EQ(syntax.exitStatus, 0) << syntax.standardError;
  const ChildResult run = RunChild("/usr/bin/env", {"zsh", "-f", "-c", script});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  const std::vector<std::string> entries = support::Lines(run.standardOutput);
  for (const OptionSummary& option : OptionSummaries()) {
    const std::string opening = (option.repeated ? "*" : "") + option.name + (option.takesValue ? "=[" : "[");
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [&](const std::string& entry) { return entry.starts_with(opening); }),
              1)
        << option.name << "\n" << run.standardOutput;
  }
  for (const char* entry : {"--color=[colour errors, warnings, findings and the verdict]:color:(auto always never)",
                            "--junit=[write the results of --lint, --matrix, --sweep or --fuzz to FILE as JUnit XML as "
                            "well]:junit:_files",
                            "1:plug-in library:_files"}) {
    EXPECT_NE(std::find(entries.begin(), entries.end(), entry), entries.end()) << entry << "\n" << run.standardOutput;
  }
}

}  // namespace
}  // namespace hostsim::cli
