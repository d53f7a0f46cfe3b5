// Loading plug-in files: the errors a host can meet, the environment it sets
// up and puts back, and in-process start-ups.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include <optional>
#include <string>

#include "hostsim/host.h"
#include "hostsim/linked_plugin.h"
#include "hostsim/platform/platform.h"
#include "tests/support/plugin_file.h"

namespace {

using hostsim::Host;
using hostsim::HostOptions;
using hostsim::LinkedPlugin;

struct LoadErrorCase {
  std::string description;
  std::string path;
  std::string error;  // how the one line begins
  friend void PrintTo(const LoadErrorCase& c, std::ostream* out) { *out << c.description; }
};

std::string NotALibrary() {
  // One per process: ctest runs the cases of this suite side by side.
  std::string path = ::testing::TempDir() + "hostsim_not_a_library_" + std::to_string(getpid()) + ".so";
  std::ofstream(path) << "plain text, not a library\n";
  return path;
}

class LoadError : public ::testing::TestWithParam<LoadErrorCase> {};

TEST_P(LoadError, IsOneLineAndCallsNothing) {
  Host host;
  auto failure = host.Load(GetParam().path);
  ASSERT_TRUE(failure);
  EXPECT_TRUE(failure->starts_with(GetParam().error)) << *failure;
  EXPECT_EQ(failure->find('\n'), std::string::npos);
  EXPECT_EQ(host.LookUpsTotal(), 0);
  EXPECT_TRUE(host.Calls().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoadError,
    ::testing::ValuesIn(std::vector<LoadErrorCase>{
        {"NoSuchFile", "/nonexistent/libdorvane.so", "no such file: /nonexistent/libdorvane.so"},
        {"NotELF", NotALibrary(), "not a loadable library: " + NotALibrary() + ": "},
        {"NoEntry", NO_ENTRY_LIBRARY, std::string("no REALPluginMain in ") + NO_ENTRY_LIBRARY},
    }),
    [](const auto& param) { return param.param.description; });

TEST(Loading, TheEnvironmentIsSetForTheStartUpAndPutBackAfterwards) {
  using hostsim::platform::SetEnvironmentValue;
  SetEnvironmentValue("HOSTSIM_TEST_KEPT", "outer");
  SetEnvironmentValue("ZVKDEBUG", "outer");
  {
    HostOptions options;
    options.environment = {{"HOSTSIM_TEST_KEPT", "inner"}};
    options.unsetEnvironment = {"ZVKDEBUG"};
    Host host(options);
    ASSERT_FALSE(host.Load(hostsim::support::PluginFile()));
    EXPECT_STREQ(std::getenv("HOSTSIM_TEST_KEPT"), "inner");
    EXPECT_EQ(std::getenv("ZVKDEBUG"), nullptr);  // removed as asked
  }
  EXPECT_STREQ(std::getenv("HOSTSIM_TEST_KEPT"), "outer");
  EXPECT_STREQ(std::getenv("ZVKDEBUG"), "outer");
  SetEnvironmentValue("HOSTSIM_TEST_KEPT", std::nullopt);
  SetEnvironmentValue("ZVKDEBUG", std::nullopt);
}

#if defined(_WIN32)
// A DLL whose library is missing names it; the same DLL with the library
// beside it loads, as the host would load it.
TEST(Loading, ADllWithoutALibraryItNeedsNamesThatLibrary) {
  Host alone;
  std::optional<std::string> failure = alone.Load(NEEDS_HELPER_ALONE);
  ASSERT_TRUE(failure.has_value());
  EXPECT_NE(failure->find(": it needs hostsim_helper.dll, which is neither beside it nor on the library search path"),
            std::string::npos)
      << *failure;
  Host beside;
  EXPECT_EQ(beside.Load(NEEDS_HELPER_BESIDE), std::nullopt);
  EXPECT_EQ(beside.LookUps("RegisterPluginVersion"), 1);
}
#endif

TEST(Loading, ASecondLoadIntoOneHostIsRefused) {
  Host host;
  ASSERT_FALSE(host.Load(hostsim::support::PluginFile()));
  EXPECT_EQ(host.Load(hostsim::support::PluginFile()), "a plug-in is loaded already");
}

int gStarts = 0;
void* (*gResolver)(const char*) = nullptr;
void CountingMain(void* (*resolver)(const char*)) {
  ++gStarts;
  gResolver = resolver;
}

TEST(Loading, InProcessStartsGetTheResolverEachTime) {
  gStarts = 0;
  Host host;
  host.Start(&CountingMain);
  host.StartAgain();
  EXPECT_EQ(gStarts, 2);
  ASSERT_NE(gResolver, nullptr);
  EXPECT_NE(gResolver("REALUnlockString"), nullptr);
  EXPECT_EQ(gResolver("NoSuchEntry"), nullptr);
  EXPECT_EQ(host.LookUps("NoSuchEntry"), 1);
}

TEST(Loading, ResolverHonoursMissingAndLateEntries) {
  HostOptions options;
  options.version = std::nullopt;
  options.missingEntries = {"REALUnlockObject"};
  options.absentForLookups = {{"REALBuildString", 2}};
  Host host(options);
  EXPECT_EQ(LinkedPlugin::Resolve("REALGetRBVersion"), nullptr);
  EXPECT_EQ(LinkedPlugin::Resolve("REALUnlockObject"), nullptr);
  EXPECT_EQ(LinkedPlugin::Resolve("REALBuildString"), nullptr);
  EXPECT_EQ(LinkedPlugin::Resolve("REALBuildString"), nullptr);
  EXPECT_NE(LinkedPlugin::Resolve("REALBuildString"), nullptr);
  for (auto name : hostsim::kEntryNames) {
    bool absent = name == "REALGetRBVersion" || name == "REALUnlockObject";
    EXPECT_EQ(LinkedPlugin::Resolve(std::string(name).c_str()) == nullptr, absent) << name;
  }
}

}  // namespace
