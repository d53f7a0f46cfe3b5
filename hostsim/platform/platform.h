// What hostsim asks of the operating system, besides loading plug-ins
// (plugin_loader.h) and catching their log (log_capture.h). Each has a POSIX
// side (platform/posix/) and a Win32 side (platform/win32/); nothing else in
// hostsim knows which one is built.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hostsim::platform {

// Sets (or, for nullopt, removes) a variable of the process environment, as
// the plug-in's C runtime reads it.
void SetEnvironmentValue(const std::string& name, const std::optional<std::string>& value);

// The character sets hostsim converts between; the UTF forms are little-endian
// and carry no byte-order mark.
enum class Charset { kMacRoman, kUTF16, kISOLatin1, kWindowsLatin1, kASCII, kUTF8, kUTF32 };

// Converts bytes from one character set to another; nullopt for bytes that are
// not valid in the source, or that the target cannot hold.
std::optional<std::string> ConvertCharset(std::string_view bytes, Charset from, Charset to);

}  // namespace hostsim::platform
