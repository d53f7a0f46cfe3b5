// ConvertUTF32ToUTF16: the conversion table value by value, and valid text
// cross-checked against ICU's own UTF-32 to UTF-16 conversion.
#include "text/utf32_to_utf16.h"

#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using dorvane::ConvertUTF32ToUTF16;
using dorvane::UTF16CapacityForUTF32;

// Runs the conversion into a buffer one unit longer than the largest output,
// filled with a marker, and checks the terminator and the unit past the end.
std::u16string Convert(const std::vector<std::uint32_t>& values, std::size_t misalignment = 0) {
  std::vector<unsigned char> bytes(misalignment + values.size() * 4);
  if (!values.empty()) std::memcpy(bytes.data() + misalignment, values.data(), values.size() * 4);
  std::vector<char16_t> output(UTF16CapacityForUTF32(values.size()) + 1, u'\x5A5A');
  const std::size_t written = ConvertUTF32ToUTF16(bytes.data() + misalignment, values.size(), output.data());
  EXPECT_LE(written, 2 * values.size());
  EXPECT_EQ(output[written], u'\0') << "terminating zero unit";
  EXPECT_EQ(output.back(), u'\x5A5A') << "written past the largest output";
  return std::u16string(output.data(), written);
}

struct ConversionCase {
  const char* description;
  std::vector<std::uint32_t> values;
  std::u16string expected;
};

class ConversionTable : public testing::TestWithParam<ConversionCase> {};

TEST_P(ConversionTable, WritesTheUnitsOfEachValue) {
  const ConversionCase& c = GetParam();
  for (std::size_t misalignment = 0; misalignment < 4; ++misalignment) {
    EXPECT_EQ(Convert(c.values, misalignment), c.expected) << "misaligned by " << misalignment;
  }
}

// Values sit at every position of a four-value step, so both the word-wise
// path and the one-value path meet each kind.
INSTANTIATE_TEST_SUITE_P(
    Values, ConversionTable,
    testing::ValuesIn(std::vector<ConversionCase>{
        {"Empty", {}, u""},
        {"Ascii", {'a', 'b', 'c'}, u"abc"},
        {"ZeroValueKept", {'a', 0, 'b', 'c', 'd'}, std::u16string(u"a\0bcd", 5)},
        {"LastBeforeSurrogates", {0xD7FF}, u"\uD7FF"},
        {"FirstAfterSurrogates", {0xE000}, u"\uE000"},
        {"LargestBMP", {0xFFFF, 0xFFFE}, u"\uFFFF\uFFFE"},
        {"HighSurrogateDropped", {'a', 0xD800, 'b'}, u"ab"},
        {"LowSurrogateDropped", {0xDFFF, 'x'}, u"x"},
        {"SurrogateInFourValueStep", {'a', 'b', 'c', 0xDC00, 'd', 'e', 'f', 'g'}, u"abcdefg"},
        {"SurrogatesOnly", {0xD800, 0xDBFF, 0xDC00, 0xDFFF}, u""},
        {"SurrogateLookalikeAboveBMP", {0x1D800, 'a', 'b', 'c'}, u"\U0001D800abc"},
        {"FirstSupplementary", {0x10000}, u"\U00010000"},
        {"LastCodePoint", {0x10FFFF}, u"\U0010FFFF"},
        {"EmojiAmongAscii", {'a', 0x1F600, 'b', 'c', 'd'}, u"a\U0001F600bcd"},
        {"JustAboveUnicode", {0x110000}, u"\uFFFD"},
        {"LargestValue", {0xFFFFFFFF, 'a', 'b', 'c'}, u"\uFFFDabc"},
        {"AboveUnicodeInFourValueStep", {'a', 'b', 'c', 0x80000000, 'd'}, u"abc\uFFFDd"},
        {"MixedLongRun", {'H', 0xE9, 0x4E2D, 0x10348, 0xD801, 0x110000, 'z', 0x20AC, 'q'},
         u"H\u00E9\u4E2D\U00010348\uFFFDz\u20ACq"},
    }),
    [](const testing::TestParamInfo<ConversionCase>& row) { return std::string(row.param.description); });

// The stack buffer of the host-string path holds 399 units: 199 values above
// 0xFFFF need all but the terminator.
TEST(ConversionSize, LargestOutputIsTwoUnitsPerValue) {
  const std::vector<std::uint32_t> values(199, 0x1F600);
  const std::u16string converted = Convert(values);
  ASSERT_EQ(converted.size(), 398u);
  EXPECT_EQ(converted.substr(0, 2), u"\U0001F600");
  EXPECT_EQ(UTF16CapacityForUTF32(199), 399u);
}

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

TEST(ConversionAgainstICU, AgreesOnValidText) {
  std::mt19937 random(20130);
  for (int asciiPercent : {100, 95, 50, 0}) {
    for (std::size_t count : {1u, 3u, 4u, 5u, 7u, 8u, 9u, 63u, 199u, 200u, 1000u, 4099u}) {
      const std::vector<std::uint32_t> values = RandomCodePoints(random, count, asciiPercent);
      EXPECT_EQ(Convert(values, count % 4), ConvertWithICU(values))
          << count << " values, " << asciiPercent << "% ASCII";
    }
  }
}

}  // namespace
