// The hostsim tool end to end: the built executable on the built plug-in, on
// a plug-in with broken records, and on files that are no plug-in at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "hostsim/cli/supervision/child_process.h"
#include "tests/support/hostsim_tool.h"
#include "tests/support/text_lines.h"

namespace hostsim::cli {
namespace {

using hostsim::support::Hostsim;

// How the guard names a processor fault on this system, and what the loader
// says of another architecture's library.
#if defined(_WIN32)
constexpr const char* kFaultName = "EXCEPTION_ACCESS_VIOLATION";
constexpr const char* kWrongArchitecture = "built for x86 (32-bit); this host runs ";
#else
constexpr const char* kFaultName = "SIGSEGV";
constexpr const char* kWrongArchitecture = "wrong ELF class: ELFCLASS32";
#endif

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

using hostsim::support::Contains;
using hostsim::support::Lines;

// The line of `text` that begins with `start`, or "".
std::string LineStartingWith(const std::string& text, const std::string& start) {
  for (const std::string& line : Lines(text)) {
    if (line.starts_with(start)) return line;
  }
  return "";
}

TEST(Listing, ShowsTheHostTheLevelAndEachClassAsDeclared) {
  ChildResult run = Hostsim({DORVANE_PLUGIN});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardError, "");
  std::vector<std::string> lines = Lines(run.standardOutput);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], FileName(DORVANE_PLUGIN) + ": 3 classes registered at host 2025.01 (development environment), "
                      "interface level 13, 0 diagnostic lines, no leaks");
  const std::string& out = run.standardOutput;
  EXPECT_LT(out.find("Class NSCalendarZVK"), out.find("Class NSDateComponentsZVK"));
  EXPECT_LT(out.find("Class NSDateComponentsZVK"), out.find("Class NSTimeZoneZVK"));
  EXPECT_TRUE(Contains(out, "  Methods (18), flags first\n"));
  EXPECT_TRUE(Contains(LineStartingWith(out, "Class NSTimeZoneZVK"), "instance data 16 bytes"));
  EXPECT_TRUE(Contains(LineStartingWith(out, "    0x6    Handle as Integer"), "read-write, stored at offset 0"));
  EXPECT_TRUE(Contains(LineStartingWith(out, "    0x308  dateFromComponents("), "as Date"));
  EXPECT_TRUE(Contains(LineStartingWith(out, "    0x4    firstWeekday as Integer"), "assignable"));
  EXPECT_TRUE(Contains(LineStartingWith(out, "    0x4    componentsInTimeZone(timezone as NSTimeZoneZVK, date as "
                                             "DateTime)"),
                       "call as componentsInTimeZone#2"));
  EXPECT_TRUE(Contains(out, "    kCFCalendarUnitWeekOfYear  = 8192\n"));
  EXPECT_TRUE(Contains(out, "Diagnostic lines (0)\n  none\n"));
  EXPECT_TRUE(Contains(out, "Leaks: none\n"));
}

TEST(Listing, FollowsTheHostOptions) {
  ChildResult old = Hostsim({"--host-version", "2019.01", "--runtime", DORVANE_PLUGIN});
  ASSERT_EQ(old.exitStatus, 0) << old.standardError;
  EXPECT_TRUE(Contains(Lines(old.standardOutput)[0], "at host 2019.01 (built application), interface level 13"));
  EXPECT_TRUE(Contains(old.standardOutput, "  Methods (15), flags first\n"));
  EXPECT_FALSE(Contains(old.standardOutput, "dateTimeFromComponents"));

  ChildResult none = Hostsim({"--host-version", "none", "--missing", "RegisterPluginVersion", DORVANE_PLUGIN});
  ASSERT_EQ(none.exitStatus, 0) << none.standardError;
  EXPECT_TRUE(Contains(Lines(none.standardOutput)[0],
                       "at host without REALGetRBVersion (development environment), interface level not reported"));
  EXPECT_TRUE(Contains(none.standardOutput, "Missing entries  RegisterPluginVersion\n"));

  ChildResult debug = Hostsim({"--env", "ZVKDEBUG=yes", DORVANE_PLUGIN});
  ASSERT_EQ(debug.exitStatus, 0) << debug.standardError;
  EXPECT_TRUE(Contains(debug.standardOutput, "  Loading Dorvane in Xojo 2025.01 and plugin SDK version 13...\n"));
  ChildResult built = Hostsim({"--env", "ZVKDEBUG=yes", "--runtime", DORVANE_PLUGIN});
  EXPECT_FALSE(Contains(built.standardOutput, "Loading Dorvane"));
}

struct CallCase {
  std::string description;
  std::string call;
  std::string line;                    // what the tool prints for it
  std::vector<std::string> extra = {};  // more options, e.g. --handle
};

void PrintTo(const CallCase& c, std::ostream* out) { *out << c.description; }

class CallTest : public testing::TestWithParam<CallCase> {};

TEST_P(CallTest, PrintsTheResultInTheDeclaredTypeOrTheException) {
  const CallCase& c = GetParam();
  std::vector<std::string> arguments = {"--call", c.call};
  arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
  arguments.push_back(DORVANE_PLUGIN);
  ChildResult run = Hostsim(arguments);
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardOutput, c.line + "\n");  // nothing more: no leak section either
}

INSTANTIATE_TEST_SUITE_P(
    Members, CallTest,
    testing::ValuesIn(std::vector<CallCase>{
        {"StringProperty", "NSTimeZoneZVK.Name", "NSTimeZoneZVK.Name -> \"\" (String)"},
        {"DoubleProperty", "NSTimeZoneZVK.SecondsFromGMT", "NSTimeZoneZVK.SecondsFromGMT -> 0.0 (Double)"},
        {"BooleanProperty", "NSTimeZoneZVK.isDaylightSavingTime",
         "NSTimeZoneZVK.isDaylightSavingTime -> False (Boolean)"},
        {"StoredHandle", "NSTimeZoneZVK.Handle", "NSTimeZoneZVK.Handle -> 5 (Integer)", {"--handle", "5"}},
        {"NilComponents", "NSCalendarZVK.dateFromComponents(nil)",
         "NSCalendarZVK.dateFromComponents(nil) -> nil (Date), raised NilObjectException \"components is nil\" "
         "ErrorNumber 0"},
        {"FirstNilWins", "NSCalendarZVK.dateByAddingComponents(nil, nil, 7)",
         "NSCalendarZVK.dateByAddingComponents(nil, nil, 7) -> nil (Date), raised NilObjectException \"components "
         "is nil\" ErrorNumber 0"},
        {"DefaultedOptions", "NSCalendarZVK.dateByAddingComponents(new NSDateComponentsZVK, nil)",
         "NSCalendarZVK.dateByAddingComponents(new NSDateComponentsZVK, nil) -> nil (Date), raised "
         "NilObjectException \"date is nil\" ErrorNumber 0"},
        {"BothPresent", "NSCalendarZVK.componentsInTimeZone(new NSTimeZoneZVK, new Date)",
         "NSCalendarZVK.componentsInTimeZone(new NSTimeZoneZVK, new Date) -> nil (NSDateComponentsZVK)"},
        {"SecondOverload", "NSCalendarZVK.componentsInTimeZone#2(nil, nil)",
         "NSCalendarZVK.componentsInTimeZone#2(nil, nil) -> nil (NSDateComponentsZVK), raised NilObjectException "
         "\"timezone is nil\" ErrorNumber 0"},
        {"CapitalCalendar", "NSDateComponentsZVK.isValidDateInCalendar(nil)",
         "NSDateComponentsZVK.isValidDateInCalendar(nil) -> False (Boolean), raised NilObjectException \"Calendar "
         "is nil\" ErrorNumber 0"},
        {"NilTimeZoneIsFine", "NSTimeZoneZVK.isEqualToTimeZone(nil)",
         "NSTimeZoneZVK.isEqualToTimeZone(nil) -> False (boolean)"},
        {"ConstructorOnFreshInstance", "NSTimeZoneZVK.Constructor(\"Europe/Paris\")",
         "NSTimeZoneZVK.Constructor(\"Europe/Paris\") -> done"},
        {"ConstructorOnSetHandle", "NSCalendarZVK.Constructor", 
         "NSCalendarZVK.Constructor -> done, raised UnsupportedOperationException \"Constructor called too often. "
         "Object is already initialized.\" ErrorNumber 0",
         {"--handle", "5"}},
        {"EmptyStringArray", "NSTimeZoneZVK.knownTimeZoneNames",
         "NSTimeZoneZVK.knownTimeZoneNames -> an empty array of String, upper bound -1 (string())"},
        {"SharedStringMethod", "NSCalendarZVK.NSCalendarIdentifierGregorian",
         "NSCalendarZVK.NSCalendarIdentifierGregorian -> \"\" (String)"},
        {"SharedWithStringArgument", "nscalendarzvk.CALENDARWITHIDENTIFIER(\"gregorian\")",
         "nscalendarzvk.CALENDARWITHIDENTIFIER(\"gregorian\") -> nil (NSCalendarZVK)"},
        {"AssignThroughSetterFunction", "NSCalendarZVK.firstWeekday = 3", "NSCalendarZVK.firstWeekday = 3 -> done"},
        {"AssignSharedSetter", "NSTimeZoneZVK.abbreviationDictionary = nil",
         "NSTimeZoneZVK.abbreviationDictionary = nil -> done"},
        {"AssignStoredProperty", "NSDateComponentsZVK.Handle = 9", "NSDateComponentsZVK.Handle = 9 -> done"},
        {"AssignThroughPropertySetter", "NSDateComponentsZVK.isLeapMonth = True",
         "NSDateComponentsZVK.isLeapMonth = True -> done"},
    }),
    [](const auto& test) { return test.param.description; });

TEST(Call, RunsEveryCallInOrderOnItsOwnInstance) {
  ChildResult run = Hostsim({"--handle", "3", "--call", "NSTimeZoneZVK.Handle", "--call", "NSTimeZoneZVK.copy",
                             DORVANE_PLUGIN});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardOutput, "NSTimeZoneZVK.Handle -> 3 (Integer)\nNSTimeZoneZVK.copy -> nil (NSTimeZoneZVK)\n");
}

TEST(Json, CarriesTheListingAndTheCalls) {
  ChildResult run = Hostsim({"--json", "--call", "NSCalendarZVK.dateFromComponents(nil)", DORVANE_PLUGIN});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  nlohmann::json report = nlohmann::json::parse(run.standardOutput);
  EXPECT_EQ(report["interfaceLevel"], 13);
  EXPECT_EQ(report["host"]["version"], 2025.01);
  ASSERT_EQ(report["classes"].size(), 3u);
  EXPECT_EQ(report["classes"][2]["name"], "NSTimeZoneZVK");
  const nlohmann::json& calendar = report["classes"][0];
  EXPECT_EQ(calendar["methods"].size(), 18u);
  EXPECT_EQ(calendar["methods"][0]["flags"], 776);
  EXPECT_EQ(calendar["methods"][11]["assignable"], true);
  EXPECT_EQ(calendar["properties"][0]["getter"], "stored");
  EXPECT_EQ(calendar["dataSize"], 16);
  EXPECT_TRUE(report["log"].empty());
  EXPECT_TRUE(report["leaks"].empty());
  const nlohmann::json& call = report["calls"][0];
  EXPECT_EQ(call["resultType"], "Date");
  EXPECT_TRUE(call["result"].is_null());
  EXPECT_EQ(call["raised"][0]["class"], "NilObjectException");
  EXPECT_EQ(call["raised"][0]["message"], "components is nil");
  EXPECT_EQ(call["raised"][0]["errorNumber"], 0);

  ChildResult nan = Hostsim({"--json", "--host-version", "nan", DORVANE_PLUGIN});
  ASSERT_EQ(nan.exitStatus, 0) << nan.standardError;
  nlohmann::json nanReport = nlohmann::json::parse(nan.standardOutput);
  EXPECT_TRUE(nanReport["host"]["version"].is_null());
  EXPECT_EQ(nanReport["host"]["versionText"], "nan");
  EXPECT_EQ(nanReport["interfaceLevel"], 9);
}

// Versions on both sides of every threshold the interface knows.
const char* const kAroundThresholds = "none,nan,2010.028,2010.029,2011.04,2012.0,2012.02,2013.0,2013.02,2013.03,"
                                      "2013.04,2019.01,2019.02,2020.01,2020.02,2025.01";

// The matrix is run once; each case checks one row.
const std::string& MatrixOutput() {
  static const std::string output = [] {
    ChildResult run = Hostsim({"--matrix", "--versions", kAroundThresholds, DORVANE_PLUGIN});
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    return run.standardOutput;
  }();
  return output;
}

struct MatrixCase {
  std::string description;
  std::string version;
  std::string level;
  std::string calendar;        // properties/methods/shared methods/constants
  std::string dateComponents;
  bool flagsDiffer;            // from the current host's
};

void PrintTo(const MatrixCase& c, std::ostream* out) { *out << c.description; }

class MatrixTest : public testing::TestWithParam<MatrixCase> {};

TEST_P(MatrixTest, RowShowsWhatThatVersionSees) {
  const MatrixCase& c = GetParam();
  std::string row = LineStartingWith(MatrixOutput(), c.version + " ");
  ASSERT_FALSE(row.empty()) << MatrixOutput();
  std::istringstream cells(row);
  std::string version, level, calendar, dateComponents, timeZone, flags;
  cells >> version >> level >> calendar >> dateComponents >> timeZone;
  std::getline(cells >> std::ws, flags);
  EXPECT_EQ(level, c.level);
  EXPECT_EQ(calendar, c.calendar);
  EXPECT_EQ(dateComponents, c.dateComponents);
  EXPECT_EQ(timeZone, "7/5/7/0");
  if (c.flagsDiffer) {
    EXPECT_EQ(flags, "NSCalendarZVK: methods 0x308->0x4 x3; NSDateComponentsZVK: properties 0x30A->0x6 x1");
  } else {
    EXPECT_EQ(flags, "-");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Thresholds, MatrixTest,
    testing::ValuesIn(std::vector<MatrixCase>{
        {"NoVersionEntry", "none", "9", "1/15/19/13", "21/4/1/0", true},
        {"NotANumber", "nan", "9", "1/18/19/13", "22/4/1/0", false},
        {"Below2010_029", "2010.028", "9", "1/15/19/13", "21/4/1/0", true},
        {"At2010_029", "2010.029", "9", "1/15/19/13", "21/4/1/0", true},
        {"Below2012", "2011.04", "9", "1/15/19/13", "21/4/1/0", true},
        {"At2012", "2012.0", "10", "1/15/19/13", "21/4/1/0", true},
        {"At2013", "2013.0", "11", "1/15/19/13", "21/4/1/0", true},
        {"At2013_03", "2013.03", "12", "1/15/19/13", "21/4/1/0", true},
        {"At2013_04", "2013.04", "13", "1/15/19/13", "21/4/1/0", true},
        {"Below2019_02", "2019.01", "13", "1/15/19/13", "21/4/1/0", true},
        {"At2019_02", "2019.02", "13", "1/18/19/13", "22/4/1/0", true},
        {"Below2020_02", "2020.01", "13", "1/18/19/13", "22/4/1/0", true},
        {"At2020_02", "2020.02", "13", "1/18/19/13", "22/4/1/0", false},
        {"Current", "2025.01", "13", "1/18/19/13", "22/4/1/0", false},
    }),
    [](const auto& test) { return test.param.description; });

TEST(Lint, IsCleanForThePlugin) {
  // The calendar's locale is an NSLocaleZVK, a class that another plug-in registers.
  ChildResult run = Hostsim({"--lint", "--versions", kAroundThresholds, "--known-type", "NSLocaleZVK", DORVANE_PLUGIN});
  EXPECT_EQ(run.exitStatus, 0) << run.standardOutput << run.standardError;
  EXPECT_EQ(run.standardOutput, "Lint at 16 host versions: 0 distinct lines, 0 errors, 0 warnings\n");
}

// One of a thing is counted in the singular, in every first line.
TEST(FirstLine, CountsOneInTheSingular) {
  ChildResult lint = Hostsim({"--lint", "--versions", "current", "--known-type", "NSLocaleZVK", DORVANE_PLUGIN});
  EXPECT_EQ(lint.standardOutput, "Lint at 1 host version: 0 distinct lines, 0 errors, 0 warnings\n");
  ChildResult matrix = Hostsim({"--matrix", "--versions", "current", C_STYLE_PLUGIN});
  EXPECT_TRUE(matrix.standardOutput.starts_with("Matrix: 1 host version, 1 loaded, 1 class; ")) << matrix.standardOutput;
  ChildResult listing = Hostsim({C_STYLE_PLUGIN});
  EXPECT_TRUE(Contains(listing.standardOutput, ": 1 class registered at ")) << listing.standardOutput;
}

TEST(Lint, FailsOnTheMalformedRecordsWithTheirLines) {
  ChildResult run = Hostsim({"--lint", "--versions", kAroundThresholds, MALFORMED_PLUGIN});
  EXPECT_EQ(run.exitStatus, 1) << run.standardError;
  const std::string& out = run.standardOutput;
  EXPECT_TRUE(out.starts_with("Lint at 16 host versions: 5 distinct lines, 4 errors, 1 warning\n")) << out;
  for (const char* line : {
           "Error: MalformedRecord hands over no shared methods table but a count of 2 (host)",
           "Error: MalformedRecord.Broken as Integer has no function to call (host)",
           "Error: MalformedRecord.Ratio is a stored Double, which the host only serves through functions (host)",
           "Error: MalformedRecord.Count is stored at offset 12, outside the 8 bytes of instance data (host)",
       }) {
    EXPECT_TRUE(Contains(LineStartingWith(out, line), "at every version")) << line << "\n" << out;
  }
  // The plug-in's own line, written only for hosts older than 2020.02 (a
  // not-a-number version is not older).
  std::string warning = LineStartingWith(out, "Warning: iOS only class registered for old Xojo: PhoneOnly");
  EXPECT_TRUE(warning.ends_with("at none, 2010.028, 2010.029, 2011.04, 2012.0, 2012.02, 2013.0, 2013.02, "
                                "2013.03, 2013.04, 2019.01, 2019.02, 2020.01"))
      << warning;
}

TEST(MalformedPlugin, ListsWhatItRegisteredAndRefusesWhatCannotBeCalled) {
  ChildResult listing = Hostsim({MALFORMED_PLUGIN});
  ASSERT_EQ(listing.exitStatus, 0) << listing.standardError;
  EXPECT_TRUE(Contains(Lines(listing.standardOutput)[0], ": 2 classes registered at host 2025.01"));
  EXPECT_TRUE(Contains(listing.standardOutput, "Broken as Integer  no function\n"));
  EXPECT_TRUE(Contains(listing.standardOutput, "Host checks (4)\n"));

  ChildResult answer = Hostsim({"--call", "MalformedRecord.Answer", "--call", "MalformedRecord.Ratio",
                                MALFORMED_PLUGIN});
  EXPECT_EQ(answer.exitStatus, 0) << answer.standardError;
  EXPECT_EQ(answer.standardOutput, "MalformedRecord.Answer -> 42 (Integer)\nMalformedRecord.Ratio -> 0.0 (Double)\n");
}

TEST(MalformedPlugin, CrashingMemberGivesOneLineAndItsOwnStatus) {
  ChildResult run = Hostsim({"--call", "MalformedRecord.Crash", MALFORMED_PLUGIN});
  EXPECT_EQ(run.exitStatus, 3);
  EXPECT_EQ(run.standardError,
            std::string("hostsim: the process stopped with ") + kFaultName + " while calling MalformedRecord.Crash\n");
}

struct BadInputCase {
  std::string description;
  std::vector<std::string> arguments;  // "{nonelf}", "{32bit}": files the fixture makes
  std::string message;                 // part of the one line on standard error
};

void PrintTo(const BadInputCase& c, std::ostream* out) { *out << c.description; }

class BadInputTest : public testing::TestWithParam<BadInputCase> {
 protected:
  static void SetUpTestSuite() {
    // One folder per test process: ctest runs the cases side by side.
    folder_ = std::filesystem::temp_directory_path() / ("hostsim-cli-test-" + std::to_string(getpid()));
    const std::filesystem::path& folder = folder_;
    std::filesystem::create_directories(folder);
    nonElf_ = (folder / "notes.so").string();
    std::ofstream(nonElf_) << "just some text\n";
    // The malformed plug-in marked as 32-bit x86 (ELF: its class byte; PE: the
    // machine field behind the offset at 0x3C): another architecture's library.
    wrongClass_ = (folder / "wrong-class.so").string();
    std::filesystem::copy_file(MALFORMED_PLUGIN, wrongClass_, std::filesystem::copy_options::overwrite_existing);
    std::fstream file(wrongClass_, std::ios::in | std::ios::out | std::ios::binary);
#if defined(_WIN32)
    char offset[4] = {};
    file.seekg(0x3C);
    file.read(offset, 4);
    file.seekp(static_cast<unsigned char>(offset[0]) | static_cast<unsigned char>(offset[1]) << 8);
    file.seekp(4, std::ios::cur);
    file.put('\x4C');
    file.put('\x01');
#else
    file.seekp(4);
    file.put(1);
#endif
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  static inline std::filesystem::path folder_;
  static inline std::string nonElf_;
  static inline std::string wrongClass_;

  std::vector<std::string> Arguments(const std::vector<std::string>& arguments) const {
    std::vector<std::string> resolved;
    for (const std::string& argument : arguments) {
      resolved.push_back(argument == "{nonelf}" ? nonElf_ : argument == "{32bit}" ? wrongClass_ : argument);
    }
    return resolved;
  }
};

TEST_P(BadInputTest, SaysWhatWasWrongInOneLineAndExitsWithTwo) {
  const BadInputCase& c = GetParam();
  ChildResult run = Hostsim(Arguments(c.arguments));
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.standardOutput, "");
  std::vector<std::string> lines = Lines(run.standardError);
  ASSERT_EQ(lines.size(), 1u) << run.standardError;
  EXPECT_TRUE(lines[0].starts_with("hostsim: ")) << lines[0];
  EXPECT_TRUE(Contains(lines[0], c.message)) << lines[0];
  EXPECT_FALSE(Contains(lines[0], "%1")) << lines[0];  // a system message's insert, left unfilled
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInputTest,
    testing::ValuesIn(std::vector<BadInputCase>{
        {"NoSuchFile", {"/no/such/plugin.so"}, "no such file: /no/such/plugin.so"},
        {"NotALibrary", {"{nonelf}"}, "not a loadable library: "},
        {"WrongArchitecture", {"{32bit}"}, kWrongArchitecture},
        {"NoEntry", {PLUGIN_WITHOUT_ENTRY}, "no REALPluginMain"},
        {"MatrixNoSuchFile", {"--matrix", "/no/such/plugin.so"}, "no such file: /no/such/plugin.so"},
        {"LintNotALibrary", {"--lint", "{nonelf}"}, "not a loadable library: "},
        {"UnknownOption", {"--frobnicate", DORVANE_PLUGIN}, "--frobnicate"},
        {"NoPlugin", {}, "PLUGIN is required"},
        {"VersionNotANumber", {"--host-version", "2019.01b", DORVANE_PLUGIN}, "\"2019.01b\" is not a host version"},
        {"UnknownEntry", {"--missing", "REALGetVersion", DORVANE_PLUGIN}, "\"REALGetVersion\" is not a host entry"},
        {"EnvironmentWithoutValue", {"--env", "ZVKDEBUG", DORVANE_PLUGIN}, "is not NAME=VALUE"},
        {"NoSuchClass", {"--call", "NSLocaleZVK.current", DORVANE_PLUGIN}, "no registered class is named"},
        {"NoSuchMember", {"--call", "NSTimeZoneZVK.offset", DORVANE_PLUGIN},
         "NSTimeZoneZVK has no member named \"offset\""},
        {"MemberHiddenFromOldHost",
         {"--host-version", "2019.01", "--call", "NSCalendarZVK.dateTimeFromComponents(nil)", DORVANE_PLUGIN},
         "has no member named \"dateTimeFromComponents\""},
        {"WrongArgumentCount", {"--call", "NSCalendarZVK.dateFromComponents", DORVANE_PLUGIN},
         "takes 0 argument(s)"},
        {"WrongArgumentType", {"--call", "NSCalendarZVK.dateFromComponents(\"x\")", DORVANE_PLUGIN},
         "is declared NSDateComponentsZVK and cannot take \"x\""},
        {"ObjectOfAnotherClass",
         {"--call", "NSCalendarZVK.componentsInTimeZone(new NSTimeZoneZVK, new NSCalendarZVK)", DORVANE_PLUGIN},
         "(date) of NSCalendarZVK.componentsInTimeZone is declared Date and cannot take an object of class NSCalendarZVK"},
        {"HandleBeyond64Bits", {"--handle", "99999999999999999999", "--call", "NSTimeZoneZVK.Handle", DORVANE_PLUGIN},
         "--handle: \"99999999999999999999\" is not a 64-bit integer"},
        {"HandleEmpty", {"--handle", "", "--call", "NSTimeZoneZVK.Handle", DORVANE_PLUGIN},
         "--handle: \"\" is not a 64-bit integer"},
        {"HandleWithTrailingText", {"--handle", "5x", "--call", "NSTimeZoneZVK.Handle", DORVANE_PLUGIN},
         "--handle: \"5x\" is not a 64-bit integer"},
        {"TimeoutZero", {"--timeout", "0", DORVANE_PLUGIN}, "--timeout: \"0\" is not a number of seconds"},
        {"TimeoutNotANumber", {"--timeout", "1e", DORVANE_PLUGIN}, "--timeout: \"1e\" is not a number of seconds"},
        {"DoesNotParse", {"--call", "NSCalendarZVK.dateFromComponents(nil", DORVANE_PLUGIN}, "not closed"},
        {"OverloadOutOfRange", {"--call", "NSCalendarZVK.componentsInTimeZone#3(nil, nil)", DORVANE_PLUGIN},
         "#3 is not one of them"},
        {"ReadOnly", {"--call", "NSTimeZoneZVK.Name = \"x\"", DORVANE_PLUGIN}, "NSTimeZoneZVK.Name is read-only"},
        {"NoFunction", {"--call", "MalformedRecord.Broken", MALFORMED_PLUGIN}, "MalformedRecord.Broken has no function"},
        {"StoredOutsideInstanceData", {"--call", "MalformedRecord.Count", MALFORMED_PLUGIN},
         "outside the 8 bytes of instance data"},
        {"HandleWithoutCall", {"--handle", "5", DORVANE_PLUGIN}, "--handle needs a --call"},
        {"MatrixWithCall", {"--matrix", "--call", "NSTimeZoneZVK.Name", DORVANE_PLUGIN}, "excludes"},
        {"FuzzNoCalls", {"--fuzz", "0", DORVANE_PLUGIN}, "--fuzz: \"0\" is not a number of calls"},
        {"FuzzNotANumber", {"--fuzz", "many", DORVANE_PLUGIN}, "--fuzz: \"many\" is not a number of calls"},
        {"FuzzNegativeSeed", {"--fuzz", "3", "--seed", "-1", DORVANE_PLUGIN},
         "--seed: \"-1\" is not an unsigned 64-bit integer"},
        {"SeedWithoutFuzz", {"--seed", "3", DORVANE_PLUGIN}, "--seed needs --fuzz"},
        {"FuzzMemberWithoutFuzz", {"--fuzz-member", "NSTimeZoneZVK.Name", DORVANE_PLUGIN}, "--fuzz-member needs --fuzz"},
        {"FuzzNoSuchMember", {"--fuzz", "3", "--fuzz-member", "NSTimeZoneZVK.offset", DORVANE_PLUGIN},
         "--fuzz-member \"NSTimeZoneZVK.offset\": the plug-in registers no member"},
        {"FuzzWithMatrix", {"--fuzz", "3", "--matrix", DORVANE_PLUGIN}, "excludes"},
        {"FuzzNoSuchFile", {"--fuzz", "3", "/no/such/plugin.so"}, "no such file: /no/such/plugin.so"},
        {"VersionsWithoutMatrix", {"--versions", "2019.01", DORVANE_PLUGIN}, "--versions needs --matrix or --lint"},
        {"VersionsBadRange", {"--matrix", "--versions", "2019.01..x", DORVANE_PLUGIN},
         "--versions: \"2019.01..x\" is not a range"},
        {"JUnitOfAListing", {"--junit", "x.xml", DORVANE_PLUGIN}, "--junit needs --lint, --matrix, --sweep or --fuzz"},
        {"OnlyFailedOfACall", {"--only-failed", "--call", "NSTimeZoneZVK.Name", DORVANE_PLUGIN},
         "--only-failed needs --lint, --matrix, --sweep or --fuzz"},
        {"VerboseOfTheLint", {"--verbose", "--lint", DORVANE_PLUGIN}, "--verbose needs --sweep or --fuzz"},
        {"VerboseAndOnlyFailed", {"--verbose", "--only-failed", "--sweep", DORVANE_PLUGIN}, "--only-failed excludes --verbose"},
        {"ColourOfNoKind", {"--color", "yes", DORVANE_PLUGIN}, "--color: \"yes\" is not auto, always or never"},
        {"CompletionOfAnotherShell", {"--completion", "fish"}, "--completion: \"fish\" is not bash or zsh"},
        {"FailCallWithoutWay", {"--fail-call", "3", DORVANE_PLUGIN}, "--fail-call: \"3\" is not K:WAY"},
        {"FailCallAtZero", {"--fail-call", "0:missing", DORVANE_PLUGIN}, "--fail-call: \"0:missing\" is not K:WAY"},
        {"FailCallUnknownWay", {"--fail-call", "2:vanish", DORVANE_PLUGIN}, "WAY one of missing, empty, bad_alloc"},
        {"FailCallEmptyWhereThereIsNone",  // call 22 gives back the Message string
         {"--call", "NSCalendarZVK.dateFromComponents(nil)", "--fail-call", "22:empty", DORVANE_PLUGIN},
         "--fail-call 22:empty: host call 22 is REALUnlockString, which has no empty answer"},
        {"WaysWithoutSweep", {"--ways", "all", DORVANE_PLUGIN}, "--ways needs --sweep"},
        {"WaysUnknown", {"--sweep", "--ways", "missing,vanish", DORVANE_PLUGIN},
         "--ways: \"missing,vanish\" is not all or a list of distinct ways from missing, empty, bad_alloc"},
        {"WaysTwice", {"--sweep", "--ways", "empty,empty", DORVANE_PLUGIN}, "--ways: \"empty,empty\" is not all"},
        {"WaysEmpty", {"--sweep", "--ways", "", DORVANE_PLUGIN}, "--ways: \"\" is not all"},
        {"SweepWithTrace", {"--sweep", "--trace", DORVANE_PLUGIN}, "excludes"},
        {"LintWithSweep", {"--lint", "--sweep", DORVANE_PLUGIN}, "excludes"},
        {"SweepNoSuchFile", {"--sweep", "/no/such/plugin.so"}, "no such file: /no/such/plugin.so"},
        {"SweepBadCall", {"--sweep", "--call", "NSTimeZoneZVK.offset", DORVANE_PLUGIN},
         "NSTimeZoneZVK has no member named \"offset\""},
        {"ThreadsOne", {"--threads", "1", "--call", "NSTimeZoneZVK.Name", DORVANE_PLUGIN},
         "--threads: \"1\" is not a number of threads from 2 to 256"},
        {"ThreadsTooMany", {"--threads", "257", "--call", "NSTimeZoneZVK.Name", DORVANE_PLUGIN},
         "--threads: \"257\" is not a number of threads"},
        {"ThreadsWithoutCalls", {"--threads", "4", DORVANE_PLUGIN}, "--threads needs --call or --fuzz"},
        {"RepeatWithoutThreads", {"--repeat", "4", "--call", "NSTimeZoneZVK.Name", DORVANE_PLUGIN},
         "--repeat needs --threads"},
        {"RepeatZero", {"--threads", "4", "--repeat", "0", "--call", "NSTimeZoneZVK.Name", DORVANE_PLUGIN},
         "--repeat: \"0\" is not a number of rounds from 1"},
        {"ThreadsWithSweep", {"--threads", "4", "--sweep", "--call", "NSTimeZoneZVK.Name", DORVANE_PLUGIN}, "excludes"},
        {"ThreadsBadCall", {"--threads", "4", "--call", "NSTimeZoneZVK.offset", DORVANE_PLUGIN},
         "NSTimeZoneZVK has no member named \"offset\""},
    }),
    [](const auto& test) { return test.param.description; });

TEST(Help, DescribesTheOptionsAndTheVersion) {
  ChildResult help = Hostsim({"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  for (const char* option : {"--host-version", "--runtime", "--env", "--missing", "--matrix", "--call", "--handle",
                             "--lint", "--json", "--timeout", "--trace", "--fail-call", "--sweep", "--ways", "--known-type",
                             "--fuzz", "--seed", "--fuzz-member", "--versions", "--junit", "--only-failed",
                             "--threads", "--repeat", "Exit status"}) {
    EXPECT_TRUE(Contains(help.standardOutput, option)) << option;
  }
  ChildResult version = Hostsim({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_TRUE(version.standardOutput.starts_with("hostsim ")) << version.standardOutput;
}

}  // namespace
}  // namespace hostsim::cli
