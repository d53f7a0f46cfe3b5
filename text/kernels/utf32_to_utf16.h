// UTF-32 text to UTF-16 text, for hosts that cannot take UTF-32 themselves.
//
// Contract, for each 32-bit input value v (platform byte order):
//   v below 0xD800, or 0xE000 to 0xFFFF   one unit v
//   0xD800 to 0xDFFF (a lone surrogate)   nothing: the value is dropped
//   0x10000 to 0x10FFFF                   two units, the surrogate pair:
//                                         0xD800 + ((v - 0x10000) >> 10),
//                                         0xDC00 + ((v - 0x10000) & 0x3FF)
//   0x110000 and above                    one unit 0xFFFD
// After the last unit one zero unit is written, which the result does not
// count. The output therefore needs room for 2 * count + 1 units; that is the
// largest output. Units of that room past the terminator may be overwritten.
// `units` may have any alignment; `output` is aligned for char16_t. A count
// of 0 writes only the zero unit.
#pragma once

#include <cstddef>

namespace dorvane {

// Writes the UTF-16 form of `count` UTF-32 values to `output` and returns the
// number of units written, the terminating zero unit not counted. Works on
// eight values per step (sixteen with AVX2, thirty-two with AVX-512): plain
// BMP blocks are narrowed at once, others are converted four values at a
// time without a branch per value.
std::size_t ConvertUTF32ToUTF16(const void* units, std::size_t count, char16_t* output) noexcept;

// The signature of the conversion's paths (kernel_paths.h), each with the
// same output on every input.
using UTF32ToUTF16Function = std::size_t (*)(const void* units, std::size_t count, char16_t* output) noexcept;

// The units ConvertUTF32ToUTF16 may write for `count` values, terminator included.
constexpr std::size_t UTF16CapacityForUTF32(std::size_t count) noexcept { return 2 * count + 1; }

}  // namespace dorvane
