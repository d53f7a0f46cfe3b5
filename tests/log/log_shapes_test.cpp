// The lines DebugLog and the four DebugMessage shapes write, caught at the
// debugger output through the platform's test seam.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plugin/log.h"
#include "tests/log/log_line_shapes.h"
#include "tests/support/captured_lines.h"

namespace {

using dorvane::DebugLog;
using dorvane::DebugMessage;

class LogTest : public testing::Test {
 protected:
  void SetUp() override {
    dorvane::testing::StartCapturingLines();
  }
  void TearDown() override { dorvane::testing::StopCapturingLines(); }
};

struct ShapeCase {
  std::string description;
  std::function<void()> write;
  std::string line;
  friend void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.description; }
};

class LogShape : public LogTest, public testing::WithParamInterface<ShapeCase> {};

TEST_P(LogShape, WritesExactlyOneLine) {
  GetParam().write();
  EXPECT_EQ(dorvane::testing::CapturedLines(), std::vector<std::string>{GetParam().line});
}

const std::string kLong(5000, 'x');

INSTANTIATE_TEST_SUITE_P(
    Shapes, LogShape,
    testing::ValuesIn(std::vector<ShapeCase>{
        {"FormatHasNoPrefix", [] { DebugLog("Loading %s in Xojo %.2f and plugin SDK version %d...", "Dorvane", 2019.02, 13); },
         "Loading Dorvane in Xojo 2019.02 and plugin SDK version 13..."},
        {"Message", [] { DebugMessage("Count too big for REALBuildUnicodeString."); },
         "ZVK Debug: Count too big for REALBuildUnicodeString."},
        {"EmptyMessageKeepsThePrefixBlank", [] { DebugMessage(""); }, "ZVK Debug: "},
        {"MessageAndText", [] { DebugMessage("Error: text is not ascii", "caf\xE9"); },
         "ZVK Debug: Error: text is not ascii caf\xE9"},
        {"MessageAndNumber", [] { DebugMessage("Unknown encoding in REALBuildUnicodeString", std::uint32_t{514}); },
         "ZVK Debug: Unknown encoding in REALBuildUnicodeString 514"},
        {"NegativeCodeIsUnsigned", [] { DebugMessage("code", static_cast<std::uint32_t>(std::int32_t{-2})); },
         "ZVK Debug: code 4294967294"},
        {"MessageAndPair", [] { DebugMessage("Console-safe method in console-unsafe class: ", "NSTimeZoneZVK", "Print"); },
         "ZVK Debug: Console-safe method in console-unsafe class:  NSTimeZoneZVK, Print"},
        {"MessageEndingInBlankThenText", [] { DebugMessage("name: ", "Dor vane"); }, "ZVK Debug: name:  Dor vane"},
        {"PerCentInMessage", [] { DebugMessage("100% %s %d %n"); }, "ZVK Debug: 100% %s %d %n"},
        {"PerCentInText", [] { DebugMessage("text", "%s%%"); }, "ZVK Debug: text %s%%"},
        {"PerCentInPair", [] { DebugMessage("m", "%d", "%u"); }, "ZVK Debug: m %d, %u"},
        {"NullText", [] { DebugMessage("Warning: class", static_cast<const char*>(nullptr)); },
         "ZVK Debug: Warning: class (null)"},
        {"NullFirstOfPair", [] { DebugMessage("m", nullptr, "second"); }, "ZVK Debug: m (null), second"},
        {"CutAt4095", [] { DebugLog("%s", kLong.c_str()); }, std::string(4095, 'x')},
        {"Exactly4095Kept", [] { DebugLog("%s", std::string(4095, 'y').c_str()); }, std::string(4095, 'y')},
        {"Exactly4096Cut", [] { DebugLog("%s", std::string(4096, 'z').c_str()); }, std::string(4095, 'z')},
        {"PrefixedLineCutAt4095", [] { DebugMessage(kLong.c_str()); },
         "ZVK Debug: " + std::string(4095 - 11, 'x')},
    }),
    [](const auto& param) { return param.param.description; });

TEST_F(LogTest, EachCallIsItsOwnLine) {
  DebugMessage("first");
  DebugLog("second");
  EXPECT_EQ(dorvane::testing::CapturedLines(), (std::vector<std::string>{"ZVK Debug: first", "second"}));
}

}  // namespace

namespace {

struct LineCase {
  const char* line;
  bool shaped;
};

// Lines the plug-in writes, and near misses: a cut line, a lost prefix, a
// prefix where none belongs, a number that is not one.
TEST(LogLineShape, KnowsTheLinesThePlugInWrites) {
  const LineCase cases[] = {
      {"Loading Dorvane in Xojo 2019.02 and plugin SDK version 13...", true},
      {"Loading Dorvane in Xojo nan and plugin SDK version 9...", true},
      {"Loading Dorvane in Xojo 2019.02 and plugin SDK version 13..", false},
      {"ZVK Debug: Loading Dorvane in Xojo 2019.02 and plugin SDK version 13...", false},
      {"Error: A class registered is nil.", true},
      {"ZVK Debug: Out of memory in REALBuildUnicodeStringUTF32.", true},
      {"Out of memory in REALBuildUnicodeStringUTF32.", false},
      {"ZVK Debug: Out of memory in REALBuildUnicodeStringUTF32", false},
      {"ZVK Debug: Unnamed C++ Exception.", true},
      {"ZVK Debug: Unknown encoding in REALBuildUnicodeString 514", true},
      {"ZVK Debug: Unknown encoding in REALBuildUnicodeString -2", false},
      {"ZVK Debug: Error: text is not ascii caf\xE9", true},
      {"ZVK Debug: Warning: plugin name containts space character Dor vane", true},
      {"ZVK Debug: Console-safe method in console-unsafe class:  NSTimeZoneZVK, Print", true},
      {"ZVK Debug: ", false},
      {"", false},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(dorvane::testing::IsLogLineShape(c.line), c.shaped) << c.line;
  }
  EXPECT_FALSE(dorvane::testing::IsLogLineShape("Error: " + std::string(4089, 'x')));  // 4096 bytes: never written
}

}  // namespace
