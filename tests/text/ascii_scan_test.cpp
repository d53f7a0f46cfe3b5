// The byte scan and the narrowing of single-byte encodings to US-ASCII.
#include "text/kernels/ascii_scan.h"
#include "text/kernels/kernel_path_names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "text/text_encoding.h"

namespace dorvane {
template <class Function>
void PrintTo(const NamedPath<Function>& path, std::ostream* out) { *out << path.name << " path"; }
}  // namespace dorvane

namespace {

using dorvane::ByteScanFunction;
using dorvane::ByteScanPaths;
using dorvane::ContainsByteAbove7F;
using dorvane::CpuSupports;
using dorvane::EncodingForBytes;
using Path = dorvane::NamedPath<ByteScanFunction>;

class ByteScanPath : public testing::TestWithParam<Path> {};

// Every length up to past two 256-byte steps and an aligned one between
// them, with the one high byte at every position and every starting
// alignment: each path's short runs, its overlapping loads at both ends, its
// folded steps, its loop and its overlapping last step each meet the hit.
TEST_P(ByteScanPath, FindsOneHighByteAtAnyPositionAndAlignment) {
  constexpr std::size_t kLongest = 600;  // a 256-byte AVX-512 step of the loop at any offset
  const Path& path = GetParam();
  if (!CpuSupports(path.needs)) GTEST_SKIP() << "this processor lacks the " << path.name << " path";
  // Offsets from a 64-byte boundary: each of the first eight, and either side
  // of the 16-, 32- and 48-byte marks and of the next line.
  for (std::size_t offset : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 15u, 16u, 17u, 31u, 32u, 33u, 47u, 48u, 63u}) {
    for (std::size_t length = 0; length <= kLongest; ++length) {
      // High bytes around the run, 64 before it and 8 after.
      alignas(64) unsigned char bytes[64 + 64 + kLongest + 8];
      std::fill(std::begin(bytes), std::end(bytes), 0xFF);
      unsigned char* const run = bytes + 64 + offset;
      std::fill(run, run + length, 0x7F);
      ASSERT_FALSE(path.function(run, length)) << "length " << length << " offset " << offset;
      for (std::size_t at = 0; at < length; ++at) {
        run[at] = 0x80;
        ASSERT_TRUE(path.function(run, length)) << "at " << at << " of " << length;
        run[at] = 0x7F;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, ByteScanPath, testing::ValuesIn(ByteScanPaths()),
                         [](const testing::TestParamInfo<Path>& path) { return std::string(path.param.name); });

// The entry point: short runs in place, long ones through the chosen path.
TEST(ByteScan, FindsHighBytesThroughTheEntryAndNullHoldsNothing) {
  const unsigned char zerosThenHigh[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0xE9};
  EXPECT_TRUE(ContainsByteAbove7F(zerosThenHigh, sizeof zerosThenHigh));
  EXPECT_FALSE(ContainsByteAbove7F(zerosThenHigh, sizeof zerosThenHigh - 1));
  std::vector<unsigned char> longRun(1000, 'a');
  EXPECT_FALSE(ContainsByteAbove7F(longRun.data(), longRun.size()));
  longRun[999] = 0x80;
  EXPECT_TRUE(ContainsByteAbove7F(longRun.data(), longRun.size()));
  EXPECT_FALSE(ContainsByteAbove7F(nullptr, 0));
  EXPECT_FALSE(ContainsByteAbove7F(nullptr, 16));
}

struct NarrowingCase {
  const char* description;
  std::uint32_t encoding;
  std::string bytes;
  std::uint32_t expected;
};

class Narrowing : public testing::TestWithParam<NarrowingCase> {};

TEST_P(Narrowing, BuildsSingleByteCodesAsAsciiWhenEveryByteIsSevenBit) {
  const NarrowingCase& c = GetParam();
  EXPECT_EQ(EncodingForBytes(c.bytes.data(), c.bytes.size(), c.encoding), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, Narrowing,
    testing::ValuesIn(std::vector<NarrowingCase>{
        {"MacRomanPlain", 0x0, "plain", 0x600},
        {"ISOLatin1Plain", 0x201, "plain", 0x600},
        {"WindowsLatin1Plain", 0x500, "plain", 0x600},
        {"UnspecifiedPlain", 0xFFFF, "plain", 0x600},
        {"MacRomanAccent", 0x0, "\xE9", 0x0},
        {"ISOLatin1AccentAfterZero", 0x201, std::string("a\0\xE9", 3), 0x201},
        {"WindowsLatin1LongPlainThenAccent", 0x500, std::string(100, 'a') + "\x80", 0x500},
        {"AsciiStaysAscii", 0x600, "\xE9", 0x600},
        {"UTF8NotNarrowed", 0x8000100, "plain", 0x8000100},
        {"UTF16NotNarrowed", 0x100, "plain", 0x100},
        {"UTF32NotNarrowed", 0xC000100, "plain", 0xC000100},
        {"UnknownCodeNotNarrowed", 0x202, "plain", 0x202},
    }),
    [](const testing::TestParamInfo<NarrowingCase>& row) { return std::string(row.param.description); });

}  // namespace
