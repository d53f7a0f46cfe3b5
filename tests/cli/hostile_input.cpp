// The hostile-input tests' fixture: a fresh temporary folder per test and
// the files the cases name.
#include "tests/cli/hostile_input.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "hostsim/cli/supervision/child_process.h"
#include "hostsim/platform/platform.h"
#include "tests/support/text_lines.h"

namespace hostsim::cli {

namespace fs = std::filesystem;

void HostileInput::SetUp() {
  auto* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->name()).substr(0, 40);
  std::replace(name.begin(), name.end(), '/', '-');  // a parameterised test's "Test/Case": one folder, not two
  folder_ = fs::temp_directory_path() /
            ("hostsim-hostile-" + name + "-" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000007));
  fs::remove_all(folder_);
  fs::create_directories(folder_ / "tmp");
  if (const char* previous = std::getenv(kSystemWords.temporaryFolderVariable)) previousTemporaryFolder_ = previous;
  platform::SetEnvironmentValue(kSystemWords.temporaryFolderVariable, (folder_ / "tmp").string());
}

void HostileInput::TearDown() {
  platform::SetEnvironmentValue(kSystemWords.temporaryFolderVariable, previousTemporaryFolder_);
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

std::string HostileInput::File(const std::string& name) {
  fs::path path = folder_ / name.substr(1, name.size() - 2);
  if (fs::exists(path)) return path.string();
  if (name == "{huge}") {
    std::ofstream{path};
    fs::resize_file(path, (std::uintmax_t{1} << 30) + 1);  // sparse: no disk used
  } else if (name == "{truncated}") {
    fs::copy_file(DORVANE_PLUGIN, path);
    fs::resize_file(path, 32768);  // inside its segments
  } else if (name == "{empty}") {
    std::ofstream{path};
  } else if (name == "{regular}") {
    std::ofstream(path) << "not a folder\n";
  } else if (!MakeSystemFile(name, path)) {
    ADD_FAILURE() << "no file for " << name;
  }
  return path.string();
}

void HostileInput::CopyWithBytes(const fs::path& path, std::streamoff at, const std::string& bytes) {
  fs::copy_file(DORVANE_PLUGIN, path);
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(at);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> HostileInput::Resolve(const std::vector<std::string>& words) {
  std::vector<std::string> resolved;
  for (const std::string& word : words) {
    resolved.push_back(word.starts_with("{") && word.ends_with("}") ? File(word) : word);
  }
  return resolved;
}

bool HostileInput::TemporaryFolderEmpty() const { return fs::is_empty(folder_ / "tmp"); }

void PrintTo(const FileLineCase& c, std::ostream* out) { *out << c.description; }
void PrintTo(const OneLineCase& c, std::ostream* out) { *out << c.description; }

void HostileInput::ExpectFileNamedInOneLine(const FileLineCase& c) {
  ChildResult run = RunChild(HOSTSIM_TOOL, {c.file.starts_with("{") ? File(c.file) : c.file});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.standardOutput, "");
  std::vector<std::string> lines = support::Lines(run.standardError);
  ASSERT_EQ(lines.size(), 1u) << run.standardError;
  EXPECT_TRUE(lines[0].starts_with("hostsim: ")) << lines[0];
  EXPECT_TRUE(support::Contains(lines[0], c.part)) << lines[0];
  EXPECT_FALSE(support::Contains(lines[0], "%1")) << lines[0];  // a system message's insert, left unfilled
  EXPECT_TRUE(TemporaryFolderEmpty());
}

void ExpectOneEscapedLine(const OneLineCase& c, const std::vector<std::string>& arguments) {
  ChildResult run = RunChild(HOSTSIM_TOOL, arguments);
  EXPECT_EQ(run.exitStatus, 2);
  std::vector<std::string> lines = support::Lines(run.standardError);
  ASSERT_EQ(lines.size(), 1u) << run.standardError;
  EXPECT_TRUE(support::Contains(lines[0], c.part)) << lines[0];
  // The user's text is cut at 200 bytes (escaped, at most four times as long), the line around it short.
  EXPECT_LE(lines[0].size(), 4 * 200 + 120u) << lines[0];
}

void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.description; }

void ExpectOutputCase(const OutputCase& c) {
  ChildResult run = RunChild(HOSTSIM_TOOL, {"--json", "--env", "HOSTILE_AT_LOAD=" + c.modes, HOSTILE_PLUGIN});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardError, "");
  nlohmann::json report = nlohmann::json::parse(run.standardOutput, nullptr, false);
  ASSERT_TRUE(report.is_object()) << run.standardOutput.substr(0, 200);
  EXPECT_EQ(report["log"].get<std::vector<std::string>>(), c.log);
  std::vector<std::string> output = report["output"];
  if (c.outputLinesNotKept == 0) {
    EXPECT_EQ(output, c.output);
  } else {
    ASSERT_FALSE(output.empty());
    EXPECT_EQ(output.front(), c.output.front());
  }
  EXPECT_EQ(report["notKept"]["output"]["lines"], c.outputLinesNotKept);
  EXPECT_EQ(report["notKept"]["output"]["bytes"], c.outputBytesNotKept);
}

}  // namespace hostsim::cli
