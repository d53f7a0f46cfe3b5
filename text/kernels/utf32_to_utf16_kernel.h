// The UTF-32 to UTF-16 conversion's building blocks, shared by its paths.
//
// Eight values per step: a block of plain BMP values (below 0x10000, no
// surrogate) is narrowed and stored at once. A block holding anything else
// goes to the path's mixed-block writer, which handles four values per step
// without a branch per value: every value is turned into its units, and
// where the processor shuffles bytes (NEON, SSSE3 and up) a shuffle chosen by
// the lanes' unit counts packs them together; SSE2 stores each lane's units
// and moves on by their count. The last values go one at a time, also
// without a branch per value.
//
// Room: a value writes at most two units, and each step stores no further
// than two units per value it has read, so the output's 2 * count + 1 units
// always hold the stores; the terminator comes last.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "simd128.h"

namespace dorvane {

// The SSE4.1 path's steps for `count` values without the terminator (x86-64,
// in sse41.cpp): the wider paths write their last values with it. Returns
// the end of the units.
char16_t* WriteUTF16WithSSE41(const unsigned char* at, std::size_t count, char16_t* out) noexcept;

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

// The rows for four values of valid text, by their 4-bit mask of pairs
// alone: the same rows, one lookup fewer.
struct PairStepRows {
  alignas(16) std::uint8_t shuffles[16][16];
  std::uint8_t units[16];
};

constexpr PairStepRows MakePairStepRows() {
  PairStepRows rows{};
  for (std::uint32_t pairs = 0; pairs < 16; ++pairs) {
    const std::uint32_t row = kAllSingleUnitsRow + kMixedStepRows.laneWeights[pairs];
    for (std::uint32_t byte = 0; byte < 16; ++byte) rows.shuffles[pairs][byte] = kMixedStepRows.shuffles[row][byte];
    rows.units[pairs] = kMixedStepRows.units[row];
  }
  return rows;
}

inline constexpr PairStepRows kPairStepRows = MakePairStepRows();

namespace {

constexpr std::size_t kUnitBytes = sizeof(std::uint32_t);
constexpr std::size_t kBlockValues = 8;

// The row for four lanes, from their 4-bit masks of pairs and dropped values.
DORVANE_ALWAYS_INLINE std::uint32_t MixedStepRow(unsigned pairs, unsigned dropped) noexcept {
  return kAllSingleUnitsRow + kMixedStepRows.laneWeights[pairs] - kMixedStepRows.laneWeights[dropped];
}

// One value by the table, without a branch: its one or two units are stored
// as one 32-bit word (a value has room for two), and the output moves on by
// the units it has (0, 1 or 2).
DORVANE_ALWAYS_INLINE char16_t* WriteOneValue(std::uint32_t value, char16_t* out) noexcept {
  const std::uint32_t w = value - 0x10000;
  const bool pair = w < 0x100000;
  const bool dropped = value - 0xD800 < 0x800;
  const std::uint32_t single = value > 0x10FFFF ? 0xFFFD : value;
  const std::uint32_t units = pair ? (0xD800 + (w >> 10)) | (0xDC00 + (w & 0x3FF)) << 16 : single;
  std::memcpy(out, &units, sizeof units);
  return out + 1 + pair - dropped;
}

DORVANE_ALWAYS_INLINE char16_t* WriteEachValue(const unsigned char* at, std::size_t count, char16_t* out) noexcept {
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t value;
    std::memcpy(&value, at + i * kUnitBytes, sizeof value);
    out = WriteOneValue(value, out);
  }
  return out;
}

#if DORVANE_SIMD128_SSE2
// Four lanes' units without a shuffle (SSE2): each lane's one or two units
// stored as one word, the output moved on by the lane's count.
DORVANE_ALWAYS_INLINE char16_t* WriteEachLane(simd::Vec128 unitPairs, unsigned pairs, unsigned dropped,
                                              char16_t* out) noexcept {
  const std::uint64_t low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(unitPairs));
  const std::uint64_t high = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(unitPairs, unitPairs)));
  const std::uint32_t words[4] = {static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(low >> 32),
                                  static_cast<std::uint32_t>(high), static_cast<std::uint32_t>(high >> 32)};
  for (unsigned lane = 0; lane < 4; ++lane) {
    std::memcpy(out, &words[lane], sizeof words[lane]);
    out += 1 + (pairs >> lane & 1) - (dropped >> lane & 1);
  }
  return out;
}

DORVANE_ALWAYS_INLINE char16_t* WriteFourMixedValuesEachLane(const unsigned char* at, char16_t* out) noexcept {
  const simd::ClassifiedValues lanes = simd::ClassifyFourValues(simd::Load(at));
  return WriteEachLane(lanes.unitPairs, lanes.pairs, lanes.dropped, out);
}

DORVANE_ALWAYS_INLINE char16_t* WriteFourScalarValuesEachLane(simd::PairedValues lanes, char16_t* out) noexcept {
  return WriteEachLane(lanes.unitPairs, lanes.pairs, 0, out);
}
#endif

// Four values at `at` through the row their unit counts pick. Stores 16
// bytes whatever the count: four values have room for them.
template <simd::Vec128 (*ShuffleBytes)(simd::Vec128, simd::Vec128)>
DORVANE_ALWAYS_INLINE char16_t* WriteFourMixedValues(const unsigned char* at, char16_t* out) noexcept {
  using namespace simd;
  const ClassifiedValues lanes = ClassifyFourValues(Load(at));
  const std::uint32_t row = MixedStepRow(lanes.pairs, lanes.dropped);
  Store(out, ShuffleBytes(lanes.unitPairs, Load(kMixedStepRows.shuffles[row])));
  return out + kMixedStepRows.units[row];
}

// Four values of valid text through the row their pairs pick; stores 16
// bytes, as WriteFourMixedValues does.
template <simd::Vec128 (*ShuffleBytes)(simd::Vec128, simd::Vec128)>
DORVANE_ALWAYS_INLINE char16_t* WriteFourScalarValues(simd::PairedValues lanes, char16_t* out) noexcept {
  using namespace simd;
  Store(out, ShuffleBytes(lanes.unitPairs, Load(kPairStepRows.shuffles[lanes.pairs])));
  return out + kPairStepRows.units[lanes.pairs];
}

// Values of any kind, invalid ones included: rare in text, so kept out of
// line, once per path, to keep the library small.
template <class Steps>
DORVANE_NEVER_INLINE char16_t* WriteFourOfAnyKind(const unsigned char* at, char16_t* out) noexcept {
  return Steps::WriteFour(at, out);
}

template <class Steps>
DORVANE_ALWAYS_INLINE char16_t* WriteEightOfAnyKind(const unsigned char* at, char16_t* out) noexcept {
  out = WriteFourOfAnyKind<Steps>(at, out);
  return WriteFourOfAnyKind<Steps>(at + 4 * kUnitBytes, out);
}

// Steps of sixteen values below the surrogates while the text stays there;
// else blocks of eight of any kind, until one holds no pair; then the rest,
// four at a time, then one at a time. A path's `Steps` give:
//   NarrowSixteen(at, low, high)  the sixteen units of values below the surrogates, or false
//   WriteFourScalar(lanes, out)   four values of valid text, classified (simd::ClassifyFourScalarValues)
//   WriteFour(at, out)            four values of any kind
// Returns the end of the units.
template <class Steps>
DORVANE_ALWAYS_INLINE char16_t* WriteInBlocks(const unsigned char* at, std::size_t count, char16_t* out) noexcept {
  using namespace simd;
  const unsigned char* const blocksEnd = at + count / kBlockValues * kBlockValues * kUnitBytes;
  constexpr std::ptrdiff_t kBlockBytes = kBlockValues * kUnitBytes;
  while (at != blocksEnd) {
    Vec128 low, high;
    if (blocksEnd - at >= 2 * kBlockBytes && Steps::NarrowSixteen(at, low, high)) {
      Store(out, low);
      Store(out + kBlockValues, high);
      out += 2 * kBlockValues;
      at += 2 * kBlockBytes;
      continue;
    }
    // Valid text (the usual case) takes the half-price classification, and
    // a block without pairs sends the text back to the sixteen-value steps.
    for (bool pairsSeen = true; pairsSeen && at != blocksEnd; at += kBlockBytes) {
      const Vec128 first = Load(at), second = Load(at + 16);
      if (AllScalarValues(first, second)) {
        const PairedValues firstLanes = ClassifyFourScalarValues(first);
        const PairedValues secondLanes = ClassifyFourScalarValues(second);
        out = Steps::WriteFourScalar(firstLanes, out);
        out = Steps::WriteFourScalar(secondLanes, out);
        pairsSeen = (firstLanes.pairs | secondLanes.pairs) != 0;
      } else {
        out = WriteEightOfAnyKind<Steps>(at, out);
      }
    }
  }
  std::size_t rest = count % kBlockValues;
  if (rest >= 4) {
    const Vec128 four = Load(at);
    out = AllScalarValues(four, four) ? Steps::WriteFourScalar(ClassifyFourScalarValues(four), out)
                                      : WriteFourOfAnyKind<Steps>(at, out);
    at += 4 * kUnitBytes;
    rest -= 4;
  }
  return WriteEachValue(at, rest, out);
}

// The terminating zero unit after the units; the count leaves it out.
DORVANE_ALWAYS_INLINE std::size_t Terminate(char16_t* output, char16_t* end) noexcept {
  *end = u'\0';
  return static_cast<std::size_t>(end - output);
}

}  // namespace
}  // namespace dorvane
