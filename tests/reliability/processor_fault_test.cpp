// On Windows a processor fault is no C++ exception: an access violation in a
// host entry that the plug-in calls inside its own catch (...) passes that
// guard (the plug-in is built without asynchronous exception handling) and
// reaches the host's handler, here the crash guard of hostsim's worker, which
// ends the process at once with the fault's own code for the supervisor to
// name, and writes nothing.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

#include "hostsim/cli/supervision/crash_guard.h"
#include "hostsim/cli/command_line/options.h"
#include "hostsim/cli/supervision/supervisor.h"
#include "hostsim/host.h"
#include "tests/support/plugin_file.h"

namespace {

using hostsim::Host;
using hostsim::NativeFault;

// The raise of dateFromComponents(nil) builds its message inside the plug-in's
// guard, through REALBuildStringWithEncoding.
void CallWithAFaultingMessageEntry() {
  hostsim::cli::InstallCrashGuard();
  Host host;
  host.SetFault("REALBuildStringWithEncoding", NativeFault::kAccessViolation);
  if (host.Load(hostsim::support::PluginFile())) std::exit(10);
  hostsim::cli::SetPhase("calling NSCalendarZVK.dateFromComponents(nil)");
  std::string error;
  host.CallExpression("NSCalendarZVK.dateFromComponents(nil)", error);
  std::exit(0);  // the guard swallowed the fault
}

TEST(ReliabilityProcessorFault, PassesThePluginsGuardToTheHostsHandler) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CallWithAFaultingMessageEntry(),
              testing::ExitedWithCode(static_cast<int>(EXCEPTION_ACCESS_VIOLATION)), "^$");
}

}  // namespace
