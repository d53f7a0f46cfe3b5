// The host's text-encoding codes and how a byte build treats each of them.
//
// Contract: every 32-bit code has a handling; codes outside the table are
// kUnknown and are built unchanged. The narrowing never widens: it yields
// either the given code or US-ASCII.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dorvane {

// Apple's Text Encoding values, which the host uses as its codes.
inline constexpr std::uint32_t kREALTextEncodingMacRoman = 0x0;
inline constexpr std::uint32_t kREALTextEncodingUTF16 = 0x100;  // platform byte order
inline constexpr std::uint32_t kREALTextEncodingISOLatin1 = 0x201;
inline constexpr std::uint32_t kREALTextEncodingWindowsLatin1 = 0x500;
inline constexpr std::uint32_t kREALTextEncodingASCII = 0x600;
inline constexpr std::uint32_t kREALTextEncodingUnspecified = 0xFFFF;
inline constexpr std::uint32_t kREALTextEncodingUTF8 = 0x8000100;
inline constexpr std::uint32_t kREALTextEncodingUTF32 = 0xC000100;  // platform byte order

enum class EncodingHandling {
  kUTF16,          // handed to REALBuildUnicodeStringUTF16
  kUTF32,          // handed to REALBuildUnicodeStringUTF32
  kASCIIIfPlain,   // a single-byte code: US-ASCII when every byte is 7-bit
  kUnchanged,      // built as it is
  kUnknown,        // built as it is, after a debugging line
};

EncodingHandling HandlingOf(std::uint32_t encoding) noexcept;

// The code a run of bytes is built with: US-ASCII for a kASCIIIfPlain code
// whose `count` bytes (zero bytes included) are all 0x7F or below, else the
// given code.
std::uint32_t EncodingForBytes(const void* bytes, std::size_t count, std::uint32_t encoding) noexcept;

}  // namespace dorvane
