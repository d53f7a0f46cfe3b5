// hostsim's strings: built, tagged and converted between the host's
// encodings as the host does. The conversion vectors are one table for every
// system: iconv answers them on Linux, Win32's code pages on Windows.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "hostsim/host.h"
#include "tests/support/host_entries.h"

namespace {

using namespace hostsim;
using namespace std::string_literals;

struct ConversionCase {
  std::string description;
  std::string bytes;
  std::uint32_t from = kEncodingUTF8;
  std::uint32_t to = kEncodingUTF8;
  std::optional<std::string> converted;  // nullopt: the conversion yields nil
  friend void PrintTo(const ConversionCase& c, std::ostream* out) { *out << c.description; }
};

class Conversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, GivesTheTargetBytesOrNil) {
  Host host;
  auto entries = support::ResolveEntries();
  const auto& c = GetParam();
  REALstringHandle source =
      c.from == kEncodingUnspecified
          ? entries.REALBuildString(c.bytes.data(), static_cast<std::int32_t>(c.bytes.size()))
          : entries.REALBuildStringWithEncoding(c.bytes.data(), static_cast<std::int32_t>(c.bytes.size()), c.from);
  ASSERT_NE(source, nullptr);
  ASSERT_EQ(host.String(source)->encoding, c.from);

  REALstringHandle converted = entries.REALConvertString(source, c.to);
  if (c.converted) {
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(host.String(converted), (StringInfo{*c.converted, c.to, 1}));
  } else {
    EXPECT_EQ(converted, nullptr);
  }
  entries.REALUnlockString(converted);
  entries.REALUnlockString(source);
  EXPECT_TRUE(host.Leaks().Clean());
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, Conversion,
    testing::ValuesIn(std::vector<ConversionCase>{
        {"AsciiToUTF8", "plain", kEncodingASCII, kEncodingUTF8, "plain"},
        {"MacRomanToUTF8", "caf\x8E", kEncodingMacRoman, kEncodingUTF8, "caf\xC3\xA9"},
        {"Latin1ToUTF8", "caf\xE9", kEncodingISOLatin1, kEncodingUTF8, "caf\xC3\xA9"},
        {"WindowsLatin1EuroToUTF8", "\x80", kEncodingWindowsLatin1, kEncodingUTF8, "\xE2\x82\xAC"},
        {"UTF16LittleEndianToUTF8", "A\0\xE9\0"s, kEncodingUTF16, kEncodingUTF8, "A\xC3\xA9"},
        {"UTF16SurrogatePairToUTF8", "\x3D\xD8\x00\xDE"s, kEncodingUTF16, kEncodingUTF8, "\xF0\x9F\x98\x80"},
        {"UTF32LittleEndianToUTF8", "\x00\xF6\x01\x00"s, kEncodingUTF32, kEncodingUTF8, "\xF0\x9F\x98\x80"},
        {"UTF8ToUTF16HasNoByteOrderMark", "\xC3\xA9", kEncodingUTF8, kEncodingUTF16, "\xE9\x00"s},
        {"UTF8ToUTF32", "A", kEncodingUTF8, kEncodingUTF32, "A\0\0\0"s},
        {"UTF8ToUTF8", "caf\xC3\xA9", kEncodingUTF8, kEncodingUTF8, "caf\xC3\xA9"},
        {"EmptyText", "", kEncodingUTF8, kEncodingUTF16, ""},
        {"UnspecifiedIsRawBytes", "caf\xE9", kEncodingUnspecified, kEncodingUTF8, "caf\xE9"},
        {"InvalidUTF8IsNil", "\xFF", kEncodingUTF8, kEncodingUTF16, std::nullopt},
        {"NonAsciiToAsciiIsNil", "\xC3\xA9", kEncodingUTF8, kEncodingASCII, std::nullopt},
        {"HalfAUTF16UnitIsNil", "A", kEncodingUTF16, kEncodingUTF8, std::nullopt},
        {"UnknownTargetIsNil", "abc", kEncodingUTF8, 0x202, std::nullopt},
        {"UnknownSourceIsNil", "abc", 0x202, kEncodingUTF8, std::nullopt},
        // Where the two converters could part: bytes a character set leaves
        // undefined, characters a target cannot hold, malformed UTF forms.
        {"MacRomanHighHalf", "\xA5\xD0\xDB", kEncodingMacRoman, kEncodingUTF8,
         "\xE2\x80\xA2\xE2\x80\x93\xE2\x82\xAC"},
        {"UTF8ToMacRoman", "\xC3\xA9\xE2\x80\xA0", kEncodingUTF8, kEncodingMacRoman, "\x8E\xA0"},
        {"WindowsLatin1Quotes", "\x93\x94\x9F", kEncodingWindowsLatin1, kEncodingUTF8,
         "\xE2\x80\x9C\xE2\x80\x9D\xC5\xB8"},
        {"WindowsLatin1UndefinedByteIsNil", "a\x81", kEncodingWindowsLatin1, kEncodingUTF8, std::nullopt},
        {"Latin1ControlBytesStay", "\x80\x9F\xFF", kEncodingISOLatin1, kEncodingUTF8, "\xC2\x80\xC2\x9F\xC3\xBF"},
        {"EuroToLatin1IsNil", "\xE2\x82\xAC", kEncodingUTF8, kEncodingISOLatin1, std::nullopt},
        {"EuroToWindowsLatin1", "\xE2\x82\xAC", kEncodingUTF8, kEncodingWindowsLatin1, "\x80"},
        {"NoBestFitToWindowsLatin1", "\xC4\x80", kEncodingUTF8, kEncodingWindowsLatin1, std::nullopt},
        {"AsciiHighByteIsNil", "a\x80", kEncodingASCII, kEncodingUTF8, std::nullopt},
        {"UTF8OverlongIsNil", "\xC0\xAF", kEncodingUTF8, kEncodingUTF16, std::nullopt},
        {"UTF8EncodedSurrogateIsNil", "\xED\xA0\x80", kEncodingUTF8, kEncodingUTF16, std::nullopt},
        {"UTF16LoneSurrogateIsNil", "\x3D\xD8"s, kEncodingUTF16, kEncodingUTF8, std::nullopt},
        {"UTF32BeyondUnicodeIsNil", "\x00\x00\x11\x00"s, kEncodingUTF32, kEncodingUTF8, std::nullopt},
        {"UTF32SurrogateIsNil", "\x00\xD8\x00\x00"s, kEncodingUTF32, kEncodingUTF8, std::nullopt},
        {"UTF16PairToUTF32", "\x3D\xD8\x00\xDE"s, kEncodingUTF16, kEncodingUTF32, "\x00\xF6\x01\x00"s},
    }),
    [](const auto& param) { return param.param.description; });

class Strings : public ::testing::Test {
 protected:
  Host host;
  support::HostEntries entries = support::ResolveEntries();
};

TEST_F(Strings, BuildStringHasNoEncodingUntilTagged) {
  REALstringHandle string = entries.REALBuildString("abc", 3);
  EXPECT_EQ(host.String(string)->encoding, kEncodingUnspecified);
  entries.REALSetStringEncoding(string, kEncodingASCII);
  EXPECT_EQ(host.String(string), (StringInfo{"abc", kEncodingASCII, 1}));
  EXPECT_EQ(host.StringAsUTF8(string), "abc");
  entries.REALUnlockString(string);
  EXPECT_EQ(host.String(string), std::nullopt);
}

TEST_F(Strings, NilAndBadInputYieldNil) {
  EXPECT_EQ(entries.REALConvertString(nullptr, kEncodingUTF8), nullptr);
  EXPECT_EQ(entries.REALBuildString(nullptr, 3), nullptr);
  EXPECT_EQ(entries.REALBuildStringWithEncoding("abc", -1, kEncodingUTF8), nullptr);
  entries.REALUnlockString(nullptr);
  EXPECT_TRUE(host.Leaks().Clean());
}

TEST_F(Strings, CallsAreRecordedWithTheirArguments) {
  REALstringHandle string = entries.REALBuildStringWithEncoding("a\"\n", 3, kEncodingUTF8);
  entries.REALUnlockString(string);
  EXPECT_EQ(host.Calls(), (std::vector<HostCall>{
                              {"REALBuildStringWithEncoding", {"\"a\\\"\\x0A\"", "3", "134217984"}},
                              {"REALUnlockString", {"s1"}},
                          }));
}

}  // namespace
