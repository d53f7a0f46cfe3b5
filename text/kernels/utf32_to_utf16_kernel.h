// The UTF-32 to UTF-16 conversion's building blocks, shared by its paths.
//
// Eight values per step: a block of plain BMP values (below 0x10000, no
// surrogate) is narrowed and stored at once. A block holding anything else
// goes to the path's mixed-block writer; with byte shuffles (NEON, SSSE3)
// that writer handles four values per step without a branch per value:
// every value is turned into its units, and a shuffle chosen by the lanes'
// unit counts packs them together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "simd128.h"

namespace dorvane {

// The paths for x86-64 processors with SSSE3 and with AVX2; the baseline is
// UTF32ToUTF16Paths()' last entry.
std::size_t ConvertUTF32ToUTF16WithSSSE3(const void* units, std::size_t count, char16_t* output) noexcept;
std::size_t ConvertUTF32ToUTF16WithAVX2(const void* units, std::size_t count, char16_t* output) noexcept;

// The conversion one value at a time, for the values after the last block
// and the baseline's mixed blocks; one copy, built for the baseline, serves
// every path.
char16_t* WriteEachValue(const unsigned char* at, std::size_t count, char16_t* out) noexcept;

// For four values, the units each writes (0, 1 or 2) make the row number
// sum(units_i * 3^i) of 81 rows. A row holds the shuffle that packs the
// lanes' units together and how many units that gives.
struct MixedStepRows {
  alignas(16) std::uint8_t shuffles[81][16];
  std::uint8_t units[81];
  std::uint8_t laneWeights[16];  // for a 4-bit lane mask: the sum of 3^i over its lanes
};

constexpr std::uint32_t kAllSingleUnitsRow = 1 + 3 + 9 + 27;

constexpr MixedStepRows MakeMixedStepRows() {
  MixedStepRows rows{};
  for (std::uint32_t row = 0; row < 81; ++row) {
    std::uint32_t written = 0;
    for (std::uint32_t lane = 0, rest = row; lane < 4; ++lane, rest /= 3) {
      for (std::uint32_t unit = 0; unit < rest % 3; ++unit, ++written) {
        rows.shuffles[row][2 * written] = static_cast<std::uint8_t>(4 * lane + 2 * unit);
        rows.shuffles[row][2 * written + 1] = static_cast<std::uint8_t>(4 * lane + 2 * unit + 1);
      }
    }
    for (std::uint32_t unused = 2 * written; unused < 16; ++unused) rows.shuffles[row][unused] = 0x80;  // zero
    rows.units[row] = static_cast<std::uint8_t>(written);
  }
  for (std::uint32_t mask = 0; mask < 16; ++mask) {
    rows.laneWeights[mask] = static_cast<std::uint8_t>((mask & 1) + (mask >> 1 & 1) * 3 + (mask >> 2 & 1) * 9 +
                                                       (mask >> 3 & 1) * 27);
  }
  return rows;
}

// One copy for all paths: plain data, the same whatever the instruction set.
inline constexpr MixedStepRows kMixedStepRows = MakeMixedStepRows();

namespace {

constexpr std::size_t kUnitBytes = sizeof(std::uint32_t);
constexpr std::size_t kBlockValues = 8;

// Four values at `at` through the row their unit counts pick. Stores 16
// bytes whatever the count: inside a block the output has room for them.
template <simd::Vec128 (*ShuffleBytes)(simd::Vec128, simd::Vec128)>
DORVANE_ALWAYS_INLINE char16_t* WriteFourMixedValues(const unsigned char* at, char16_t* out) noexcept {
  using namespace simd;
  const ClassifiedValues lanes = ClassifyFourValues(Load(at));
  const std::uint32_t row =
      kAllSingleUnitsRow + kMixedStepRows.laneWeights[lanes.pairs] - kMixedStepRows.laneWeights[lanes.dropped];
  Store(out, ShuffleBytes(lanes.unitPairs, Load(kMixedStepRows.shuffles[row])));
  return out + kMixedStepRows.units[row];
}

template <simd::Vec128 (*ShuffleBytes)(simd::Vec128, simd::Vec128)>
DORVANE_ALWAYS_INLINE char16_t* WriteMixedBlockShuffled(const unsigned char* at, char16_t* out) noexcept {
  out = WriteFourMixedValues<ShuffleBytes>(at, out);
  return WriteFourMixedValues<ShuffleBytes>(at + 4 * kUnitBytes, out);
}

inline char16_t* WriteMixedBlockEachValue(const unsigned char* at, char16_t* out) noexcept {
  return WriteEachValue(at, kBlockValues, out);
}

// The blocks of eight, then the last values one at a time; returns the end
// of the units written. Each block writes at most two units per value, which
// is the room the output has.
template <char16_t* (*WriteMixedBlock)(const unsigned char*, char16_t*)>
char16_t* WriteInBlocks(const unsigned char* at, std::size_t count, char16_t* out) noexcept {
  using namespace simd;
  const unsigned char* const blocksEnd = at + count / kBlockValues * kBlockValues * kUnitBytes;
  for (; at != blocksEnd; at += kBlockValues * kUnitBytes) {
    const Vec128 first = Load(at);
    const Vec128 second = Load(at + 16);
    const Vec128 narrowed = NarrowTo16(first, second);
    if (AnyNotPlainBMP(first, second, narrowed)) {
      out = WriteMixedBlock(at, out);
    } else {
      Store(out, narrowed);
      out += kBlockValues;
    }
  }
  return WriteEachValue(at, count % kBlockValues, out);
}

// The terminating zero unit after the units; the count leaves it out.
inline std::size_t Terminate(char16_t* output, char16_t* end) noexcept {
  *end = u'\0';
  return static_cast<std::size_t>(end - output);
}

}  // namespace
}  // namespace dorvane
