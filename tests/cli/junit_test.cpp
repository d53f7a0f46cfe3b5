// --junit and --only-failed: the report for CI beside the usual output, whose
// exit status it leaves alone, and the text trimmed to what failed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "hostsim/cli/results/finding.h"
#include "hostsim/cli/supervision/child_process.h"
#include "hostsim/cli/writers/junit.h"
#include "tests/support/hostsim_tool.h"
#include "tests/support/text_lines.h"

namespace hostsim::cli {
namespace {

using hostsim::support::Contains;
using hostsim::support::Lines;
using nlohmann::json;

using hostsim::support::Hostsim;

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(JUnit, WritesTheFileAndKeepsTheOutputAndTheExitStatus) {
  std::filesystem::path report =
      std::filesystem::temp_directory_path() / ("hostsim-junit-" + std::to_string(getpid()) + ".xml");
  ChildResult plain = Hostsim({"--lint", MALFORMED_PLUGIN});
  ChildResult run = Hostsim({"--lint", "--junit", report.string(), MALFORMED_PLUGIN});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.standardOutput, plain.standardOutput);
  std::string xml = ReadFile(report);
  std::filesystem::remove(report);
  EXPECT_TRUE(xml.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"hostsim\" time=\"")) << xml;
  EXPECT_TRUE(Contains(xml, "tests=\"5\" failures=\"4\"")) << xml;
  EXPECT_TRUE(Contains(xml, "name=\"Warning: iOS only class registered for old Xojo: PhoneOnly\">\n"
                            "      <system-out>at none, 2000.0 up to 2020.02</system-out>"))
      << xml;
}

TEST(JUnit, EscapesWhatXmlCannotCarry) {
  Finding leak{FindingKind::kLeakedHandle, "C.m(x\"FF\")", std::nullopt, "", "",
               "s1 (string \"a<b&\xFF\x01\xC3\xA9\") was never released", {"p", "--call", "C.m(x\"FF\")"}};
  leak.fuzz = FuzzOrigin{"C.m", {"C.m(x\"FF\")"}};
  json document = {{"fuzz", {{"members", json::array()}, {"findings", {FindingJson(leak)}}, {"failures", json::array()}}}};
  std::string xml = JUnitReport(document, "/some/folder/libp.so");
  EXPECT_TRUE(Contains(xml, "<testsuite name=\"hostsim fuzz libp.so\" tests=\"1\" failures=\"1\"")) << xml;
  EXPECT_TRUE(Contains(xml, "message=\"s1 (string &quot;a&lt;b&amp;\\xFF\\x01\xC3\xA9&quot;) was never released\""))
      << xml;
  EXPECT_TRUE(Contains(xml, "replay: hostsim p --call &apos;C.m(x&quot;FF&quot;)&apos;")) << xml;
}

// Every byte sequence a plug-in can put in a line stands in XML 1.0: what is
// no character XML allows is written \xHH byte by byte.
struct EscapeCase {
  std::string description;
  std::string bytes;
  std::string written;
  friend void PrintTo(const EscapeCase& c, std::ostream* out) { *out << c.description; }
};

class JUnitEscape : public testing::TestWithParam<EscapeCase> {};

TEST_P(JUnitEscape, LeavesNoCharacterXmlForbids) {
  json document = {{"lint", {{"findings", {{{"line", "Error: " + GetParam().bytes}, {"severity", "error"},
                                             {"versions", {"2019.01"}}}}},
                             {"failures", json::array()}}}};
  const std::string xml = JUnitReport(document, "libp.so");
  EXPECT_TRUE(Contains(xml, "message=\"Error: " + GetParam().written + "\"")) << xml;
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, JUnitEscape,
    testing::ValuesIn(std::vector<EscapeCase>{
        {"Ascii", "a<b", "a&lt;b"},
        {"Control", "\x01\x7F", "\\x01\x7F"},
        {"TwoBytes", "\xC3\xA9", "\xC3\xA9"},
        {"Overlong", "\xC0\xAF", "\\xC0\\xAF"},
        {"Surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"ReplacementCharacter", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        {"NoncharacterFFFE", "\xEF\xBF\xBE", "\\xEF\\xBF\\xBE"},
        {"NoncharacterFFFF", "\xEF\xBF\xBF", "\\xEF\\xBF\\xBF"},
        {"Last", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"BeyondTheLast", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"LeadF5", "\xF5\x80\x80", "\\xF5\\x80\\x80"},
        {"LeadF8", "\xF8\x88\x80\x80", "\\xF8\\x88\\x80\\x80"},
        {"LeadFF", "\xFF\xBF\xBF", "\\xFF\\xBF\\xBF"},
        {"Truncated", "\xE2\x82", "\\xE2\\x82"},
    }),
    [](const auto& test) { return test.param.description; });

// Two findings alike but for the host call that failed are two cases, as a
// CI viewer that merges cases by name must show them; each has its run's time.
TEST(JUnit, NamesEachSweepFindingByItsFailedCall) {
  auto finding = [](std::size_t position, const char* way) {
    Finding leak{FindingKind::kLeakedHandle, "C.m", position, way, "REALBuildString", "s1 was never released", {"p"}};
    leak.seconds = 0.25;
    return FindingJson(leak);
  };
  json document = {{"sweep", {{"paths", json::array()}, {"findings", {finding(7, "missing"), finding(9, "empty")}}}}};
  const std::string xml = JUnitReport(document, "libp.so");
  EXPECT_TRUE(Contains(xml, "name=\"leaked-handle in C.m at 7:missing (REALBuildString)\"")) << xml;
  EXPECT_TRUE(Contains(xml, "name=\"leaked-handle in C.m at 9:empty (REALBuildString)\" time=\"0.250\"")) << xml;
}

#ifdef FAULTY_PLUGIN
// A failure's type is its finding's kind; the suite carries its time and the
// options that reproduce the run.
TEST(JUnit, CarriesTheKindTheTimeAndTheRunsOptions) {
  std::filesystem::path report =
      std::filesystem::temp_directory_path() / ("hostsim-junit-fuzz-" + std::to_string(getpid()) + ".xml");
  ChildResult run = Hostsim({"--fuzz", "40", "--seed", "7", "--fuzz-member", "Faulty.Leak", "--env", "A=1",
                             "--junit", report.string(), FAULTY_PLUGIN});
  std::string xml = ReadFile(report);
  std::filesystem::remove(report);
  EXPECT_EQ(run.exitStatus, 1) << run.standardOutput << run.standardError;
  EXPECT_TRUE(Contains(xml, "<failure message=\"")) << xml;
  EXPECT_TRUE(Contains(xml, "\" type=\"leaked-handle\">")) << xml;
  EXPECT_TRUE(Contains(xml, "<testsuites name=\"hostsim\" time=\"")) << xml;
  EXPECT_TRUE(Contains(xml, "\" errors=\"0\" time=\"")) << xml;
  for (const char* property : {"<property name=\"seed\" value=\"7\"/>", "<property name=\"fuzz\" value=\"40\"/>",
                               "<property name=\"env\" value=\"A=1\"/>",
                               "<property name=\"host-version\" value=\"current\"/>"}) {
    EXPECT_TRUE(Contains(xml, property)) << property << "\n" << xml;
  }
}
#endif

TEST(OnlyFailed, TrimsTheTextToWhatFailed) {
  ChildResult lint = Hostsim({"--lint", "--only-failed", MALFORMED_PLUGIN});
  EXPECT_EQ(lint.exitStatus, 1);
  EXPECT_FALSE(Contains(lint.standardOutput, "Warning: ")) << lint.standardOutput;
  EXPECT_TRUE(Contains(lint.standardOutput, "Error: MalformedRecord.Broken as Integer has no function to call"));

  ChildResult fuzz = Hostsim({"--fuzz", "20", "--only-failed", DORVANE_PLUGIN});
  EXPECT_EQ(fuzz.exitStatus, 0);
  EXPECT_EQ(Lines(fuzz.standardOutput).size(), 1u) << fuzz.standardOutput;  // the figures alone

#ifdef CRASHES_ON_OLD_HOSTS_PLUGIN
  ChildResult matrix =
      Hostsim({"--matrix", "--only-failed", "--versions", "2012.0,2013.0", CRASHES_ON_OLD_HOSTS_PLUGIN});
  EXPECT_EQ(matrix.exitStatus, 3);  // the crashed row fails the run with its status
  std::vector<std::string> lines = Lines(matrix.standardOutput);
  ASSERT_EQ(lines.size(), 2u) << matrix.standardOutput;
  EXPECT_TRUE(lines[1].starts_with("Failed: 2012.0: ")) << lines[1];
#endif
}

TEST(JUnit, AFileThatCannotBeWrittenIsAnOutputFailure) {
  ChildResult run = Hostsim({"--lint", "--junit", "/no/such/folder/report.xml", DORVANE_PLUGIN});
  EXPECT_EQ(run.exitStatus, 5);
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_EQ(run.standardError, "hostsim: --junit \"/no/such/folder/report.xml\": cannot write the file: No such file "
                               "or directory\n");
}

}  // namespace
}  // namespace hostsim::cli
