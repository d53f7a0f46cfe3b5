// Host strings from byte text, and from UTF-16 and UTF-32 text, on old and
// new hosts, without the guard: a native exception from the host passes
// through to the caller, intermediate strings and blocks given back first.
// The guarded ways in, which the rest of the plug-in uses, are in
// text/string_guard.h.
//
// Contract: every routine yields a new host string that the caller releases
// with REALUnlockString, or nil. Nil comes for null text, an empty run, a
// count above 2147483647, a missing host build or conversion, a host build
// that yields nil, and a refused work block. A missing host step that yields
// nothing (tagging a string with its encoding) is skipped and the steps after
// it still run. Intermediate strings and blocks are given back before a
// routine returns, on every way out, and a release that throws on the way
// out of a routine that otherwise succeeded passes through like any other
// host failure. Byte counts reach the host as 32-bit values of at most
// 2147483647.
#pragma once

#include <cstdint>

#include "host/host_types.h"

namespace dorvane {

// The largest byte count the host takes.
inline constexpr std::int64_t kLargestHostByteCount = 2147483647;

// `count` (at least 1) bytes in `encoding`: the count checked, the encoding
// chosen by its handling (single-byte codes built as US-ASCII when no byte is
// above 0x7F, UTF-16 and UTF-32 converted to UTF-8 strings), then built as
// the host version needs.
REALstring BuildStringUnguarded(const void* bytes, std::int64_t count, std::uint32_t encoding);

// Zero-terminated text in `encoding`, cut at its first zero byte, with the
// debugging lines of CString2RB; nil for null or empty text.
REALstring CString2RBUnguarded(const char* text, std::uint32_t encoding);

// UTF-16 units (platform byte order) to a UTF-8 host string. Null units or a
// negative count yield nil. An older host without REALSetStringEncoding gets
// the units untagged, as its rule for a missing step says.
REALstring REALBuildUnicodeStringUTF16(const void* units, std::int32_t byteCount);

// UTF-32 units (platform byte order) to a UTF-8 host string. Hosts before
// 2013.0 get UTF-16 made here: 1 to 3 trailing bytes are ignored, fewer than
// 200 units are converted on the stack, more in one platform block of
// 4n + 2 bytes. Null units, a negative count or one above 2147483647 yield
// nil.
REALstring REALBuildUnicodeStringUTF32(const void* units, std::int64_t byteCount);

}  // namespace dorvane
