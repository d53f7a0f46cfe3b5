// A hostsim host for tests that call the plug-in's text routines directly:
// the plug-in's entry slots bound to it, the version and debug switch set per
// case, and the debugger lines captured.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_entries.h"
#include "host/resolver.h"
#include "hostsim/host.h"
#include "hostsim/linked_plugin.h"
#include "plugin/plugin_state.h"
#include "tests/seam/test_seam.h"
#include "tests/support/printers.h"
#include "tests/text/call_text.h"
#include "tests/support/captured_lines.h"

namespace dorvane::testing {

class InProcessHost : public ::testing::Test {
 protected:
  void StartHost(double version, bool debug, hostsim::HostOptions options = {}) {
    host_.reset();
    test_seam::UnbindAllHostEntries();
    host_.emplace(std::move(options));
    SetHostResolver(&hostsim::LinkedPlugin::Resolve);
    hostVersion = version;
    debugEnabled = debug;
    StartCapturingLines();
  }

  void TearDown() override {
    StopCapturingLines();
    test_seam::SetGlobalBlockGate(nullptr);
    EXPECT_EQ(test_seam::GlobalBlocksOutstanding(), 0) << "a platform block was not given back";
    host_.reset();
    test_seam::UnbindAllHostEntries();
    SetHostResolver(nullptr);
    hostVersion = 0.0;
    debugEnabled = false;
  }

  // Releases a result the test got, then checks that nothing else is held.
  void ExpectNoLeaksAfterReleasing(REALstring result) {
    if (result) host_->ReleaseString(result);
    const hostsim::LeakReport leaks = host_->Leaks();
    EXPECT_TRUE(leaks.Clean()) << ::testing::PrintToString(leaks.lines);
  }

  hostsim::Host& Host() { return *host_; }

 private:
  std::optional<hostsim::Host> host_;
};

}  // namespace dorvane::testing
