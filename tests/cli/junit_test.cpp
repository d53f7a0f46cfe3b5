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

#include "hostsim/cli/child_process.h"
#include "hostsim/cli/junit.h"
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
  EXPECT_TRUE(xml.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"hostsim\">\n")) << xml;
  EXPECT_TRUE(Contains(xml, "tests=\"5\" failures=\"4\"")) << xml;
  EXPECT_TRUE(Contains(xml, "name=\"Warning: iOS only class registered for old Xojo: PhoneOnly\">\n"
                            "      <system-out>at none, 2000.0 up to 2020.02</system-out>"))
      << xml;
}

TEST(JUnit, EscapesWhatXmlCannotCarry) {
  json document = {{"fuzz",
                    {{"members", json::array()},
                     {"findings",
                      {{{"kind", "leaked-handle"},
                        {"path", "C.m(x\"FF\")"},
                        {"detail", "s1 (string \"a<b&\xFF\x01\xC3\xA9\") was never released"},
                        {"replay", "hostsim p --call 'C.m(x\"FF\")'"}}}},
                     {"failures", json::array()}}}};
  std::string xml = JUnitReport(document, "/some/folder/libp.so");
  EXPECT_TRUE(Contains(xml, "<testsuite name=\"hostsim fuzz libp.so\" tests=\"1\" failures=\"1\"")) << xml;
  EXPECT_TRUE(Contains(xml, "message=\"s1 (string &quot;a&lt;b&amp;\\xFF\\x01\xC3\xA9&quot;) was never released\""))
      << xml;
  EXPECT_TRUE(Contains(xml, "replay: hostsim p --call &apos;C.m(x&quot;FF&quot;)&apos;")) << xml;
}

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
