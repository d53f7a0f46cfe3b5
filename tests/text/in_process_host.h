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
#include "platform/test_seam.h"
#include "plugin/plugin_state.h"
#include "tests/support/printers.h"

namespace dorvane::testing {

inline std::vector<std::string>& CapturedLines() {
  static std::vector<std::string> lines;
  return lines;
}

inline void CaptureLine(const char* line) { CapturedLines().emplace_back(line); }

// hostsim's way of writing a call, for expected call lists.
inline std::string Call(std::string_view entry, const std::vector<std::string>& arguments) {
  std::string text = std::string(entry) + "(";
  for (std::size_t i = 0; i < arguments.size(); ++i) text += (i ? ", " : "") + arguments[i];
  return text + ")";
}

// Bytes as hostsim quotes them in its record of a call.
inline std::string Quoted(std::string_view bytes) {
  std::string text = "\"";
  for (unsigned char byte : bytes) {
    if (byte == '"' || byte == '\\') {
      text += '\\';
      text += static_cast<char>(byte);
    } else if (byte < 0x20 || byte >= 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      text += escaped;
    } else {
      text += static_cast<char>(byte);
    }
  }
  return text + "\"";
}

inline std::vector<std::string> CallTexts(const hostsim::Host& host) {
  std::vector<std::string> texts;
  for (const hostsim::HostCall& call : host.Calls()) texts.push_back(Call(call.entry, call.arguments));
  return texts;
}

// Text as the platform's UTF-16 and UTF-32 bytes.
inline std::string UTF16Bytes(std::u16string_view units) {
  return std::string(reinterpret_cast<const char*>(units.data()), units.size() * 2);
}
inline std::string UTF32Bytes(const std::vector<std::uint32_t>& values) {
  return std::string(reinterpret_cast<const char*>(values.data()), values.size() * 4);
}

class InProcessHost : public ::testing::Test {
 protected:
  void StartHost(double version, bool debug, hostsim::HostOptions options = {}) {
    host_.reset();
    host::UnbindAllHostEntriesForTesting();
    host_.emplace(std::move(options));
    SetHostResolver(&hostsim::Host::Resolve);
    hostVersion = version;
    debugEnabled = debug;
    CapturedLines().clear();
    platform::testing::SetDebugLineSink(&CaptureLine);
  }

  void TearDown() override {
    platform::testing::SetDebugLineSink(nullptr);
    platform::testing::SetGlobalBlockGate(nullptr);
    EXPECT_EQ(platform::testing::GlobalBlocksOutstanding(), 0) << "a platform block was not given back";
    host_.reset();
    host::UnbindAllHostEntriesForTesting();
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
