// Host strings from byte text, and from UTF-16 and UTF-32 text, on old and
// new hosts.
//
// Contract: every routine yields a new host string that the caller releases
// with REALUnlockString, or nil. Nil comes for null text, an empty run, a
// count above 2147483647, a missing host entry, a host build that yields nil,
// and a refused work block. Intermediate strings and blocks are given back
// before a routine returns, on every way out. Byte counts reach the host as
// 32-bit values of at most 2147483647.
#pragma once

#include <cstdint>

#include "host/host_types.h"

namespace dorvane {

// The largest byte count the host takes.
inline constexpr std::int64_t kLargestHostByteCount = 2147483647;

// Zero-terminated text in `encoding`, cut at its first zero byte (so UTF-16
// and UTF-32 text is cut too, which the debugging lines point out). Null text
// yields nil. Never throws.
REALstring CString2RB(const char* text, std::uint32_t encoding) noexcept;

// As CString2RB, but without the guard: a native exception from the host
// passes through to the caller, intermediate strings given back first. The
// raises of the guard's own translations build their messages with it, so a
// host build that fails there does not start another translation.
REALstring CString2RBUnguarded(const char* text, std::uint32_t encoding);

// `count` bytes in `encoding`. Single-byte codes (Mac Roman, ISO Latin-1,
// Windows Latin-1, unspecified) are built as US-ASCII when no byte is above
// 0x7F; UTF-16 and UTF-32 come back as UTF-8 strings. A native exception
// inside becomes the matching host exception and the result is nil; it never
// leaves this routine.
REALstring REALBuildUnicodeString(const void* bytes, std::int64_t count, std::uint32_t encoding) noexcept;

// UTF-16 units (platform byte order) to a UTF-8 host string. Null units or a
// negative count yield nil. A native exception from the host passes through,
// to REALBuildUnicodeString's guard.
REALstring REALBuildUnicodeStringUTF16(const void* units, std::int32_t byteCount);

// UTF-32 units (platform byte order) to a UTF-8 host string. Hosts before
// 2013.0 get UTF-16 made here: 1 to 3 trailing bytes are ignored, fewer than
// 200 units are converted on the stack, more in one platform block of
// 4n + 2 bytes. Null units, a negative count or one above 2147483647 yield
// nil. A native exception from the host passes through, to
// REALBuildUnicodeString's guard, after the block is given back.
REALstring REALBuildUnicodeStringUTF32(const void* units, std::int64_t byteCount);

}  // namespace dorvane
