// The plug-in's output as lines: split at line breaks however it was
// written, a partial line ended on request, and past the bound only counted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostsim/output_lines.h"

namespace hostsim {
namespace {

struct LinesCase {
  std::string description;
  std::vector<std::string> writes;      // each a Take; "<end>" ends a partial line
  std::vector<std::string> lines;
  NotKept notKept = {};
};

void PrintTo(const LinesCase& c, std::ostream* out) { *out << c.description; }

class LinesTest : public testing::TestWithParam<LinesCase> {};

TEST_P(LinesTest, SplitsAtLineBreaksWithinTheBound) {
  OutputLines lines;
  for (const std::string& write : GetParam().writes) {
    if (write == "<end>") {
      lines.EndLine();
    } else {
      lines.Take(write);
    }
  }
  EXPECT_EQ(lines.Captured().lines, GetParam().lines);
  EXPECT_EQ(lines.Captured().notKept, GetParam().notKept);
}

std::vector<std::string> Many(std::size_t count, const std::string& line) {
  return std::vector<std::string>(count, line);
}

std::string Joined(std::size_t count, const std::string& line) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += line + "\n";
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Output, LinesTest,
    testing::ValuesIn(std::vector<LinesCase>{
        {"OneWritePerLine", {"first\n", "second\n"}, {"first", "second"}},
        {"ALineInPieces", {"Warning: ", "3", " members", "\n"}, {"Warning: 3 members"}},
        {"ManyLinesInOneWrite", {"a\nb\n\nc\n"}, {"a", "b", "", "c"}},
        {"CarriageReturnBeforeTheBreak", {"dos\r\n"}, {"dos"}},
        {"PartialLineWaitsForItsEnd", {"no break"}, {}},
        {"PartialLineEndedOnRequest", {"no break", "<end>", "next\n"}, {"no break", "next"}},
        {"EndWithoutPartialLineAddsNothing", {"whole\n", "<end>", "<end>"}, {"whole"}},
        {"LongLineKeepsItsStart", {std::string(5000, 'x') + "\n"}, {std::string(kLongestKeptLine, 'x')}, {0, 5000 - kLongestKeptLine}},
        {"LinesBeyondTheCountAreCounted", {Joined(kKeptLines + 2, "ab")}, Many(kKeptLines, "ab"), {2, 4}},
        // What is kept is the start: a short line after one left out is left out too.
        {"NoLineAfterOneLeftOut", {Joined(263, std::string(4000, 'y')) + "short\n"}, Many(262, std::string(4000, 'y')),
         {2, 4000 + 5}},
        {"LinesBeyondTheBytesAreCounted", {Joined(300, std::string(4000, 'y'))}, Many(262, std::string(4000, 'y')), {38, 38 * 4000}},
    }),
    [](const auto& test) { return test.param.description; });

TEST(OutputLines, ADebuggerOutputCallIsOneLineWhateverItHolds) {
  OutputLines lines;
  lines.Take("partial");
  lines.TakeLine("embedded\nbreak\n");
  lines.TakeLine("");
  EXPECT_EQ(lines.Captured().lines, (std::vector<std::string>{"partial", "embedded\nbreak", ""}));
}

TEST(OutputLines, SaysWhatWasNotKept) {
  EXPECT_EQ(NotKeptText({}), "");
  EXPECT_EQ(NotKeptText({1, 1}), "... 1 more line, 1 byte not kept");
  EXPECT_EQ(NotKeptText({3, 120}), "... 3 more lines, 120 bytes not kept");
}

}  // namespace
}  // namespace hostsim
