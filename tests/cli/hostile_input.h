// What the hostile-input tests share (hostile_input.cpp) between their
// system-independent program (hostile_input_test.cpp) and each system's own
// (posix/ and win32/hostile_system_test.cpp): a fresh temporary folder per
// test, the files the cases name, and how this system names what the plug-in
// did.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace hostsim::cli {

// What differs between the systems in the lines the cases expect.
struct SystemWords {
  const char* temporaryFolderVariable;  // the variable the temporary folder comes from
  const char* faultName;                // a write to an unmapped address, as hostsim names it
  const char* unloadFaultName;          // the fault of the plug-in's unload code
  const char* otherMachine;             // the machine of the "{arm64}" file
  const char* standardErrorReport;      // the report's list of the plug-in's standard error lines
  const char* stackOverflowName;        // a recursion without end, as hostsim names it
};
extern const SystemWords kSystemWords;

// A fixed set of sixteen host versions, for the runs of --matrix and --lint
// that count their children (without it they find their own versions).
inline constexpr const char* kSixteenVersions = "2010.00..2010.15";

// The end of the lines of what happened during the load.
inline const std::string kLoading = " while loading the plug-in";

// A fresh folder per test, made the temporary folder for hostsim, with the
// files the cases name as "{huge}", "{empty}" and so on.
class HostileInput : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The file a placeholder names, made on first use: the system's own
  // placeholders by MakeSystemFile.
  std::string File(const std::string& name);
  std::vector<std::string> Resolve(const std::vector<std::string>& words);
  bool TemporaryFolderEmpty() const;
  // hostsim on the case's file exits with 2 and one line naming what is wrong.
  void ExpectFileNamedInOneLine(const struct FileLineCase& c);
  // The plug-in file with `bytes` written at `at`.
  void CopyWithBytes(const std::filesystem::path& path, std::streamoff at, const std::string& bytes);

  std::filesystem::path folder_;
  std::optional<std::string> previousTemporaryFolder_;
};

// Makes the file of a placeholder only this system has (a FIFO, a socket, a
// library of the other system's kind) at `path`, or names another path;
// false for a name it does not know.
bool MakeSystemFile(const std::string& name, std::filesystem::path& path);

// Files that are not a plug-in this host can load: each names what is wrong.
struct FileLineCase {
  std::string description;
  std::string file;
  std::string part;
};
void PrintTo(const FileLineCase& c, std::ostream* out);
class FileLineTest : public HostileInput, public testing::WithParamInterface<FileLineCase> {};

// Error lines stay one physical line, whatever the user's text holds.
struct OneLineCase {
  std::string description;
  std::vector<std::string> arguments;
  std::string part;  // what the line must hold, escaped
};
void PrintTo(const OneLineCase& c, std::ostream* out);
class OneLineTest : public HostileInput, public testing::WithParamInterface<OneLineCase> {};
// hostsim with `arguments` (the case's, resolved) exits with 2 and one line
// holding the case's part.
void ExpectOneEscapedLine(const OneLineCase& c, const std::vector<std::string>& arguments);

// What the plug-in writes to its standard streams is its output, in the
// listing and the JSON, as lines, within a bound; never the tool's.
struct OutputCase {
  std::string description;
  std::string modes;                     // HOSTILE_AT_LOAD
  std::vector<std::string> log;          // the diagnostic lines (POSIX: standard error)
  std::vector<std::string> output;       // the standard output (Windows: and error), as far as it is compared
  std::uint64_t outputLinesNotKept = 0;
  std::uint64_t outputBytesNotKept = 0;
};
void PrintTo(const OutputCase& c, std::ostream* out);
class OutputCaseTest : public HostileInput, public testing::WithParamInterface<OutputCase> {};
// hostsim --json with the case's modes gives its lines, in valid JSON.
void ExpectOutputCase(const OutputCase& c);

}  // namespace hostsim::cli
