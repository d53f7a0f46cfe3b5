// Text between hostsim's UTF-8 and the UTF-16 of the Win32 API, and the
// system's own words for an error code. Only the Win32 parts include this.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace hostsim::platform {

// UTF-8 to UTF-16 and back; a malformed sequence becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

// The system's message for `error` as one line in UTF-8, without its final
// full stop; any "%1" in it names `subject` ("error N" when the system has no
// message).
std::string SystemMessage(DWORD error, std::string_view subject = "the file");

}  // namespace hostsim::platform
