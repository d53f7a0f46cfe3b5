// ConvertUTF32ToUTF16 on each of its paths: the conversion table value by
// value at every position of the kernel's steps, and valid text cross-checked
// against ICU's own UTF-32 to UTF-16 conversion where ICU is there (it is not
// packaged for the Windows targets).
#include "text/kernels/utf32_to_utf16.h"
#include "text/kernels/kernel_path_names.h"

#include <gtest/gtest.h>
#if __has_include(<unicode/ustring.h>)
#include <unicode/ustring.h>
#define DORVANE_TEST_HAS_ICU 1
#endif

#include <cstdint>
#include <cstring>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace dorvane {
template <class Function>
void PrintTo(const NamedPath<Function>& path, std::ostream* out) { *out << path.name << " path"; }
}  // namespace dorvane

namespace {

using dorvane::ConvertUTF32ToUTF16;
using dorvane::CpuSupports;
using dorvane::NamedPath;
using dorvane::UTF16CapacityForUTF32;
using dorvane::UTF32ToUTF16Function;
using dorvane::UTF32ToUTF16Paths;
using Path = NamedPath<UTF32ToUTF16Function>;

// Runs one path into a buffer one unit longer than the largest output,
// filled with a marker, and checks the terminator and the unit past the end.
std::u16string Convert(UTF32ToUTF16Function convert, const std::vector<std::uint32_t>& values,
                       std::size_t misalignment = 0) {
  std::vector<unsigned char> bytes(misalignment + values.size() * 4);
  if (!values.empty()) std::memcpy(bytes.data() + misalignment, values.data(), values.size() * 4);
  std::vector<char16_t> output(UTF16CapacityForUTF32(values.size()) + 1, u'\x5A5A');
  const std::size_t written = convert(bytes.data() + misalignment, values.size(), output.data());
  EXPECT_LE(written, 2 * values.size());
  EXPECT_EQ(output[written], u'\0') << "terminating zero unit";
  EXPECT_EQ(output.back(), u'\x5A5A') << "written past the largest output";
  return std::u16string(output.data(), written);
}

// A macro, not a function: GTEST_SKIP returns from the function it is
// written in, and the test body must not go on to run the path.
#define SKIP_UNLESS_SUPPORTED(path) \
  if (!CpuSupports((path).needs)) GTEST_SKIP() << "this processor lacks the " << (path).name << " path"

struct ConversionCase {
  const char* description;
  std::vector<std::uint32_t> values;
  std::u16string expected;
};

void PrintTo(const ConversionCase& c, std::ostream* out) { *out << c.description; }

class ConversionTable : public testing::TestWithParam<std::tuple<Path, ConversionCase>> {};

// Alone, a row meets the path's last values. Behind 0 to 31 plain values,
// it sits at every lane of the four-value shuffle, the eight-value block,
// the sixteen-value AVX2 step with its eight-value mixed passes and the
// thirty-two-value AVX-512 step with its sixteen-value ones, plain or mixed:
// before 32 more values inside whole steps, and with none after it among
// the last values (AVX-512's masked lanes, the others' four-value and
// one-value steps).
TEST_P(ConversionTable, WritesTheUnitsOfEachValueAtEveryLane) {
  const auto& [path, c] = GetParam();
  SKIP_UNLESS_SUPPORTED(path);
  for (std::size_t lead = 0; lead < 32; ++lead) {
    for (std::size_t trail : {0u, 32u}) {
      std::vector<std::uint32_t> values(lead, 'p');
      values.insert(values.end(), c.values.begin(), c.values.end());
      values.insert(values.end(), trail, 'q');
      const std::u16string expected = std::u16string(lead, u'p') + c.expected + std::u16string(trail, u'q');
      EXPECT_EQ(Convert(path.function, values, lead % 4), expected) << "behind " << lead << ", before " << trail;
    }
  }
  for (std::size_t misalignment = 0; misalignment < 4; ++misalignment) {
    EXPECT_EQ(Convert(path.function, c.values, misalignment), c.expected) << "misaligned by " << misalignment;
  }
}

constexpr std::uint32_t kEmoji = 0x1F600;

std::u16string Repeated(const std::u16string& units, std::size_t times) {
  std::u16string s;
  for (std::size_t i = 0; i < times; ++i) s += units;
  return s;
}

// Pairs in every sixteen values, then sixteen and more without (one of them
// above the surrogates), then pairs again: text leaves the steps with pairs
// and comes back.
std::vector<std::uint32_t> PairRunsAroundAStepWithout() {
  std::vector<std::uint32_t> values(20, kEmoji);
  values.insert(values.end(), 17, 'a');
  values.push_back(0xFFFD);
  values.insert(values.end(), 20, kEmoji);
  return values;
}

INSTANTIATE_TEST_SUITE_P(
    Values, ConversionTable,
    testing::Combine(
        testing::ValuesIn(UTF32ToUTF16Paths()),
        testing::ValuesIn(std::vector<ConversionCase>{
            {"Empty", {}, u""},
            {"Ascii", {'a', 'b', 'c'}, u"abc"},
            {"ZeroValueKept", {'a', 0, 'b', 'c', 'd'}, std::u16string(u"a\0bcd", 5)},
            {"NarrowingBiasEdges", {0x7FFF, 0x8000, 0x8001, 0xFFFF}, u"\u7FFF\u8000\u8001\uFFFF"},
            {"LastBeforeSurrogates", {0xD7FF}, u"\uD7FF"},
            {"FirstAfterSurrogates", {0xE000}, u"\uE000"},
            {"LargestBMP", {0xFFFF, 0xFFFE}, u"\uFFFF\uFFFE"},
            {"SurrogateEdgesAmongUpperBMP", {0xD7FF, 0xE000, 0xD800, 0xDFFF, 0xFFFF}, u"\uD7FF\uE000\uFFFF"},
            {"HighSurrogateDropped", {'a', 0xD800, 'b'}, u"ab"},
            {"LowSurrogateDropped", {0xDFFF, 'x'}, u"x"},
            {"SurrogatesOnly", {0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF}, u""},
            {"SurrogateLookalikesOutsideBMP", {0x1D800, 0x8000D800, 0xFFFFDFFF, 'a'}, u"\U0001D800\uFFFD\uFFFDa"},
            {"FirstSupplementary", {0x10000}, u"\U00010000"},
            {"LastCodePoint", {0x10FFFF}, u"\U0010FFFF"},
            {"EmojiAmongAscii", {'a', kEmoji, 'b', 'c', 'd'}, u"a\U0001F600bcd"},
            {"PairsFillAWideStep", std::vector<std::uint32_t>(16, kEmoji), [] {
               std::u16string s;
               for (int i = 0; i < 16; ++i) s += u"\U0001F600";
               return s;
             }()},
            {"PairRunsAroundAStepWithout", PairRunsAroundAStepWithout(),
             Repeated(u"\U0001F600", 20) + Repeated(u"a", 17) + u"\uFFFD" + Repeated(u"\U0001F600", 20)},
            {"InvalidAmongPairs", {kEmoji, 0xDC00, kEmoji, 0x110000, kEmoji, 0xD7FF, 0x10FFFF, 0xE000, kEmoji, 0xDBFF},
             u"\U0001F600\U0001F600\uFFFD\U0001F600\uD7FF\U0010FFFF\uE000\U0001F600"},
            {"JustAboveUnicode", {0x110000}, u"\uFFFD"},
            {"AboveSignedRange", {0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 'a'}, u"\uFFFD\uFFFD\uFFFDa"},
            {"TopBitSetAmongLowValues", {0x80008000, 'b', 0xFFFFFFFF, 0xFFFF0041, 'a'}, u"\uFFFDb\uFFFD\uFFFDa"},
            {"EveryKindInOneBlock", {'A', 0xD800, 0x10000, 0x110000, 0xFFFF, 0xDFFF, 0x10FFFF, 0xE000},
             u"A\U00010000\uFFFD\uFFFF\U0010FFFF\uE000"},
            {"MixedLongRun", {'H', 0xE9, 0x4E2D, 0x10348, 0xD801, 0x110000, 'z', 0x20AC, 'q'},
             u"H\u00E9\u4E2D\U00010348\uFFFDz\u20ACq"},
        })),
    [](const testing::TestParamInfo<std::tuple<Path, ConversionCase>>& row) {
      return std::string(std::get<0>(row.param).name) + "_" + std::get<1>(row.param).description;
    });

class ConversionPath : public testing::TestWithParam<Path> {};

// The stack buffer of the host-string path holds 399 units: 199 values above
// 0xFFFF need all but the terminator.
TEST_P(ConversionPath, LargestOutputIsTwoUnitsPerValue) {
  SKIP_UNLESS_SUPPORTED(GetParam());
  const std::vector<std::uint32_t> values(199, kEmoji);
  const std::u16string converted = Convert(GetParam().function, values);
  ASSERT_EQ(converted.size(), 398u);
  EXPECT_EQ(converted.substr(396), u"\U0001F600");
  EXPECT_EQ(UTF16CapacityForUTF32(199), 399u);
}

#if DORVANE_TEST_HAS_ICU
// Generated valid text of every shape; ICU's answer is the reference.
std::vector<std::uint32_t> RandomCodePoints(std::mt19937& random, std::size_t count, int asciiPercent) {
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<std::uint32_t> ascii(0x01, 0x7F);
  std::uniform_int_distribution<std::uint32_t> bmp(0x80, 0xFFFF);
  std::uniform_int_distribution<std::uint32_t> supplementary(0x10000, 0x10FFFF);
  std::vector<std::uint32_t> values;
  values.reserve(count);
  while (values.size() < count) {
    const int roll = percent(random);
    std::uint32_t v = roll < asciiPercent ? ascii(random) : roll % 2 ? bmp(random) : supplementary(random);
    if (v >= 0xD800 && v <= 0xDFFF) continue;  // not a code point: outside ICU's valid input
    values.push_back(v);
  }
  return values;
}

std::u16string ConvertWithICU(const std::vector<std::uint32_t>& values) {
  std::vector<UChar> output(2 * values.size() + 1);
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF32(output.data(), static_cast<int32_t>(output.size()), &length,
                 reinterpret_cast<const UChar32*>(values.data()), static_cast<int32_t>(values.size()), &status);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  return std::u16string(output.begin(), output.begin() + length);
}

TEST_P(ConversionPath, AgreesWithICUOnValidText) {
  SKIP_UNLESS_SUPPORTED(GetParam());
  std::mt19937 random(20130);
  for (int asciiPercent : {100, 95, 50, 0}) {
    for (std::size_t count : {1u, 3u, 4u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 63u, 199u, 200u, 1000u, 4099u}) {
      const std::vector<std::uint32_t> values = RandomCodePoints(random, count, asciiPercent);
      EXPECT_EQ(Convert(GetParam().function, values, count % 4), ConvertWithICU(values))
          << count << " values, " << asciiPercent << "% ASCII";
    }
  }
}
#endif  // DORVANE_TEST_HAS_ICU

// The table read one value at a time: the reference for arbitrary values.
std::u16string ConvertValueByValue(const std::vector<std::uint32_t>& values) {
  std::u16string out;
  for (std::uint32_t v : values) {
    if (v < 0xD800 || (v > 0xDFFF && v <= 0xFFFF)) {
      out += static_cast<char16_t>(v);
    } else if (v > 0xDFFF && v <= 0x10FFFF) {
      out += static_cast<char16_t>(0xD800 + ((v - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((v - 0x10000) & 0x3FF));
    } else if (v > 0x10FFFF) {
      out += u'\uFFFD';
    }
  }
  return out;
}

// Values near every edge of the table, lone surrogates and values above
// Unicode included, in random mixes; where the fuzzer cannot run (the ARM64
// builds under emulation) this is the path's exactness check on invalid text.
TEST_P(ConversionPath, AgreesWithTheTableOnArbitraryValues) {
  SKIP_UNLESS_SUPPORTED(GetParam());
  constexpr std::uint32_t kEdges[] = {0,      0x7F,     0x7FFF,   0x8000,   0xD7FF,     0xD800,     0xDBFF,
                                      0xDC00, 0xDFFF,   0xE000,   0xFFFD,   0xFFFF,     0x10000,    0x1F600,
                                      0x10FFFF, 0x110000, 0x7FFFFFFF, 0x80000000, 0x8000D800, 0xFFFFFFFF};
  std::mt19937 random(32);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kEdges) - 1);
  std::uniform_int_distribution<int> plainPercent(0, 99);
  for (int round = 0; round < 400; ++round) {
    const int plainShare = round % 4 * 30;  // 0 %, 30 %, 60 % and 90 % plain 'a'
    std::vector<std::uint32_t> values(static_cast<std::size_t>(round % 70));
    for (std::uint32_t& v : values) v = plainPercent(random) < plainShare ? 'a' : kEdges[pick(random)];
    ASSERT_EQ(Convert(GetParam().function, values, static_cast<std::size_t>(round) % 4), ConvertValueByValue(values))
        << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, ConversionPath, testing::ValuesIn(UTF32ToUTF16Paths()),
                         [](const testing::TestParamInfo<Path>& path) { return std::string(path.param.name); });

// The entry point takes one of the paths and gives its answer.
TEST(ConversionEntry, ConvertsThroughTheChosenPath) {
  const std::vector<std::uint32_t> values = {'a', 0xD800, kEmoji, 0x110000, 'b', 'c', 'd', 'e', 'f'};
  EXPECT_EQ(Convert(&ConvertUTF32ToUTF16, values), u"a\U0001F600\uFFFDbcdef");
  EXPECT_EQ(Convert(&ConvertUTF32ToUTF16, {}), u"");
}

}  // namespace
