// The guard of the string conversion, and the ways in that run under it:
// byte text to host strings, and the raise of a host exception by class name
// and message text. A native exception inside a build becomes the host
// exception that fits it and never leaves these routines. The builders
// without the guard are in text/host_string.h, the raise of a made message
// and the translations in text/host_exception.h; this file stands above both.
#pragma once

#include <cstdint>

#include "host/host_types.h"

namespace dorvane {

// Zero-terminated text in `encoding`, cut at its first zero byte (so UTF-16
// and UTF-32 text is cut too, which the debugging lines point out). Null text
// yields nil. Never throws.
REALstring CString2RB(const char* text, std::uint32_t encoding) noexcept;

// `count` bytes in `encoding`. Single-byte codes (Mac Roman, ISO Latin-1,
// Windows Latin-1, unspecified) are built as US-ASCII when no byte is above
// 0x7F; UTF-16 and UTF-32 come back as UTF-8 strings. Null bytes or a count
// below 1 yield nil without calling the host. A native exception inside
// becomes the matching host exception and the result is nil.
REALstring REALBuildUnicodeString(const void* bytes, std::int64_t count, std::uint32_t encoding) noexcept;

// Raises an instance of the named host exception class (or RuntimeException
// when the host does not know the name) with Message set from the UTF-8
// message (nil for null or empty) and ErrorNumber 0. The message is built
// first, through CString2RB's guard, so a host build that throws raises its
// own translation first and leaves this Message nil. Returns normally; the
// host delivers the exception once control is back in it. Never throws.
void RaiseHostException(const char* className, const char* message) noexcept;

}  // namespace dorvane
