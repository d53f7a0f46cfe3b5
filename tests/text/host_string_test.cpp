// Host strings against hostsim: the host calls of each version path, the
// encoding table, the debugging lines on and off, the UTF-32 buffers, and
// native exceptions from the host turned into host exceptions.
#include "text/host_string.h"
#include "text/string_guard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "tests/text/in_process_host.h"

namespace dorvane::testing {
namespace {

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double kCurrent = hostsim::kCurrentHostVersion;
constexpr double kBetween2012And2013 = 2012.5;
constexpr double kBefore2012 = 2011.04;

const std::string kUTF8 = "134217984";
const std::string kUTF16 = "256";

struct BuildCase {
  std::string description;
  friend void PrintTo(const BuildCase& c, std::ostream* out) { *out << c.description; }
  double version;
  std::uint32_t encoding;
  std::string bytes;
  std::vector<std::string> calls;               // as hostsim records them
  std::optional<std::string> resultBytes;       // nullopt: nil
  std::uint32_t resultEncoding = 0x8000100;
  std::vector<std::string> debugLines = {};     // written only while debugEnabled is on
  std::set<std::string> missingEntries = {};    // entries the host does not offer
};

class BuildUnicodeString : public InProcessHost, public ::testing::WithParamInterface<BuildCase> {};

TEST_P(BuildUnicodeString, CallsTheHostAsItsVersionNeeds) {
  const BuildCase& c = GetParam();
  for (bool debug : {false, true}) {
    SCOPED_TRACE(debug ? "debugEnabled on" : "debugEnabled off");
    hostsim::HostOptions options;
    options.missingEntries = c.missingEntries;
    StartHost(c.version, debug, options);
    REALstring result = REALBuildUnicodeString(c.bytes.data(), static_cast<std::int64_t>(c.bytes.size()), c.encoding);

    EXPECT_EQ(CallTexts(Host()), c.calls);
    if (c.resultBytes) {
      const auto info = Host().String(result);
      ASSERT_TRUE(info) << "nil result";
      EXPECT_EQ(Quoted(info->bytes), Quoted(*c.resultBytes));
      EXPECT_EQ(info->encoding, c.resultEncoding);
    } else {
      EXPECT_EQ(result, nullptr);
    }
    EXPECT_EQ(CapturedLines(), debug ? c.debugLines : std::vector<std::string>{});
    ExpectNoLeaksAfterReleasing(result);
  }
}

const std::string kEmoji16 = UTF16Bytes(u"a\U0001F600");
const std::string kEmoji32 = UTF32Bytes({'a', 0x1F600});

INSTANTIATE_TEST_SUITE_P(
    Paths, BuildUnicodeString,
    ::testing::ValuesIn(std::vector<BuildCase>{
        {"UTF8OneCallFrom2012", 2012.0, 0x8000100, "h\xC3\xA9",
         {Call("REALBuildStringWithEncoding", {Quoted("h\xC3\xA9"), "3", kUTF8})}, "h\xC3\xA9"},
        {"UTF8BuiltThenTaggedBefore2012", kBefore2012, 0x8000100, "abc",
         {Call("REALBuildString", {Quoted("abc"), "3"}), Call("REALSetStringEncoding", {"s1", kUTF8})}, "abc"},
        {"NotANumberTakesTheOlderPath", kNotANumber, 0x8000100, "abc",
         {Call("REALBuildString", {Quoted("abc"), "3"}), Call("REALSetStringEncoding", {"s1", kUTF8})}, "abc"},
        {"MacRomanPlainBuiltAsASCII", kCurrent, 0x0, "plain",
         {Call("REALBuildStringWithEncoding", {Quoted("plain"), "5", "1536"})}, "plain", 0x600},
        {"ISOLatin1PlainBuiltAsASCII", kCurrent, 0x201, "plain",
         {Call("REALBuildStringWithEncoding", {Quoted("plain"), "5", "1536"})}, "plain", 0x600},
        {"WindowsLatin1PlainTaggedASCIIBefore2012", kBefore2012, 0x500, "plain",
         {Call("REALBuildString", {Quoted("plain"), "5"}), Call("REALSetStringEncoding", {"s1", "1536"})},
         "plain", 0x600},
        {"UnspecifiedPlainBuiltAsASCII", kCurrent, 0xFFFF, "plain",
         {Call("REALBuildStringWithEncoding", {Quoted("plain"), "5", "1536"})}, "plain", 0x600},
        {"MacRomanAccentKeepsItsCode", kCurrent, 0x0, "\xE9",
         {Call("REALBuildStringWithEncoding", {Quoted("\xE9"), "1", "0"})}, "\xE9", 0x0},
        {"ByteAfterAZeroByteCounts", kCurrent, 0x201, std::string("a\0\xE9", 3),
         {Call("REALBuildStringWithEncoding", {Quoted(std::string("a\0\xE9", 3)), "3", "513"})},
         std::string("a\0\xE9", 3), 0x201},
        {"ASCIIWithAccentUnchanged", kCurrent, 0x600, "\xE9",
         {Call("REALBuildStringWithEncoding", {Quoted("\xE9"), "1", "1536"})}, "\xE9", 0x600},
        {"UnknownCodeUsedAndLogged", kCurrent, 0x202, "abc",
         {Call("REALBuildStringWithEncoding", {Quoted("abc"), "3", "514"})}, "abc", 0x202,
         {"ZVK Debug: Unknown encoding in REALBuildUnicodeString 514"}},
        {"UTF16ConvertedByTheHostFrom2012", 2012.0, 0x100, kEmoji16,
         {Call("REALBuildStringWithEncoding", {Quoted(kEmoji16), "6", kUTF16}),
          Call("REALConvertString", {"s1", kUTF8}), Call("REALUnlockString", {"s1"})},
         "a\xF0\x9F\x98\x80"},
        {"UTF16TaggedThenConvertedBefore2012", kBefore2012, 0x100, kEmoji16,
         {Call("REALBuildString", {Quoted(kEmoji16), "6"}), Call("REALSetStringEncoding", {"s1", kUTF16}),
          Call("REALConvertString", {"s1", kUTF8}), Call("REALUnlockString", {"s1"})},
         "a\xF0\x9F\x98\x80"},
        // Without the tag entry the step is skipped and the rest still runs:
        // the host converts the units as it finds them, and the intermediate
        // string goes back.
        {"UTF16UntaggedWithoutTheTagEntryBefore2012", kBefore2012, 0x100, kEmoji16,
         {Call("REALBuildString", {Quoted(kEmoji16), "6"}), Call("REALConvertString", {"s1", kUTF8}),
          Call("REALUnlockString", {"s1"})},
         kEmoji16, 0x8000100, {}, {"REALSetStringEncoding"}},
        {"UTF32UntaggedWithoutTheTagEntryBefore2012", kBefore2012, 0xC000100, kEmoji32,
         {Call("REALBuildString", {Quoted(kEmoji16), "6"}), Call("REALConvertString", {"s1", kUTF8}),
          Call("REALUnlockString", {"s1"})},
         kEmoji16, 0x8000100, {}, {"REALSetStringEncoding"}},
        {"UTF32PassedOnFrom2013", 2013.0, 0xC000100, kEmoji32,
         {Call("REALBuildStringWithEncoding", {Quoted(kEmoji32), "8", "201326848"}),
          Call("REALConvertString", {"s1", kUTF8}), Call("REALUnlockString", {"s1"})},
         "a\xF0\x9F\x98\x80"},
        {"UTF32ConvertedHereBetween2012And2013", kBetween2012And2013, 0xC000100, kEmoji32,
         {Call("REALBuildStringWithEncoding", {Quoted(kEmoji16), "6", kUTF16}),
          Call("REALConvertString", {"s1", kUTF8}), Call("REALUnlockString", {"s1"})},
         "a\xF0\x9F\x98\x80"},
        {"UTF32ConvertedHereBefore2012", kBefore2012, 0xC000100, kEmoji32,
         {Call("REALBuildString", {Quoted(kEmoji16), "6"}), Call("REALSetStringEncoding", {"s1", kUTF16}),
          Call("REALConvertString", {"s1", kUTF8}), Call("REALUnlockString", {"s1"})},
         "a\xF0\x9F\x98\x80"},
        {"UTF32SurrogateDroppedAndTooLargeReplaced", kBetween2012And2013, 0xC000100,
         UTF32Bytes({0xD800, 'x', 0x110000}),
         {Call("REALBuildStringWithEncoding", {Quoted(UTF16Bytes(u"x\uFFFD")), "4", kUTF16}),
          Call("REALConvertString", {"s1", kUTF8}), Call("REALUnlockString", {"s1"})},
         "x\xEF\xBF\xBD"},
        {"UTF32SevenBytesMakeOneUnit", kBetween2012And2013, 0xC000100, UTF32Bytes({'a'}) + "bcd",
         {Call("REALBuildStringWithEncoding", {Quoted(UTF16Bytes(u"a")), "2", kUTF16}),
          Call("REALConvertString", {"s1", kUTF8}), Call("REALUnlockString", {"s1"})},
         "a"},
        {"UTF32ThreeBytesMakeNothing", kBetween2012And2013, 0xC000100, "abc",
         {Call("REALBuildStringWithEncoding", {"\"\"", "0", kUTF16}),
          Call("REALConvertString", {"s1", kUTF8}), Call("REALUnlockString", {"s1"})},
         ""},
        {"UTF32OnlySurrogatesMakeNothing", kBetween2012And2013, 0xC000100, UTF32Bytes({0xDC00, 0xDBFF}),
         {Call("REALBuildStringWithEncoding", {"\"\"", "0", kUTF16}),
          Call("REALConvertString", {"s1", kUTF8}), Call("REALUnlockString", {"s1"})},
         ""},
    }),
    [](const ::testing::TestParamInfo<BuildCase>& row) { return row.param.description; });

// --- CString2RB ---

struct CStringCase {
  std::string description;
  friend void PrintTo(const CStringCase& c, std::ostream* out) { *out << c.description; }
  std::uint32_t encoding;
  const char* text;
  std::vector<std::string> calls;
  std::vector<std::string> debugLines = {};
};

class CString2RBPaths : public InProcessHost, public ::testing::WithParamInterface<CStringCase> {};

TEST_P(CString2RBPaths, MeasuresTheTextAndWarnsOnlyWhileDebugging) {
  const CStringCase& c = GetParam();
  for (bool debug : {false, true}) {
    SCOPED_TRACE(debug ? "debugEnabled on" : "debugEnabled off");
    StartHost(kCurrent, debug);
    REALstring result = CString2RB(c.text, c.encoding);
    EXPECT_EQ(CallTexts(Host()), c.calls);
    if (c.calls.empty()) {
      EXPECT_EQ(result, nullptr);
    }
    EXPECT_EQ(CapturedLines(), debug ? c.debugLines : std::vector<std::string>{});
    ExpectNoLeaksAfterReleasing(result);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CString2RBPaths,
    ::testing::ValuesIn(std::vector<CStringCase>{
        {"NullText", 0x8000100, nullptr, {}},
        {"EmptyTextNeverReachesTheHost", 0x8000100, "", {}},
        {"NullTextStillWarnsAboutUTF16", 0x100, nullptr, {},
         {"ZVK Debug: Error: kREALTextEncodingUTF16 not useful for CString2RB!"}},
        {"UTF32CutAtTheFirstZeroByte", 0xC000100, "ab\0\0\0\0",
         {Call("REALBuildStringWithEncoding", {Quoted("ab"), "2", "201326848"}),
          Call("REALConvertString", {"s1", kUTF8}), Call("REALUnlockString", {"s1"})},
         {"ZVK Debug: Error: kREALTextEncodingUTF32 not useful for CString2RB!"}},
        {"ASCIIWithAccentLoggedAndBuiltAsGiven", 0x600, "caf\xE9!",
         {Call("REALBuildStringWithEncoding", {Quoted("caf\xE9!"), "5", "1536"})},
         {"ZVK Debug: Error: text is not ascii caf\xE9!"}},
        {"PlainASCIIQuiet", 0x600, "plain", {Call("REALBuildStringWithEncoding", {Quoted("plain"), "5", "1536"})}},
    }),
    [](const ::testing::TestParamInfo<CStringCase>& row) { return row.param.description; });

// --- UTF-32 buffers: the stack below 200 units, one platform block from 200 ---

std::vector<std::int64_t>& BlockRequests() {
  static std::vector<std::int64_t> requests;
  return requests;
}
bool AdmitAndRecord(std::int64_t bytes) {
  BlockRequests().push_back(bytes);
  return true;
}
bool Refuse(std::int64_t bytes) {
  BlockRequests().push_back(bytes);
  return false;
}

struct BufferCase {
  std::string description;
  friend void PrintTo(const BufferCase& c, std::ostream* out) { *out << c.description; }
  std::size_t values;
  std::uint32_t value;
  test_seam::GlobalBlockGate gate;
  std::vector<std::int64_t> blockRequests;
  std::optional<std::string> builtByteCount;   // nullopt: nothing reaches the host
  std::vector<std::string> debugLines = {};
};

class UTF32Buffers : public InProcessHost, public ::testing::WithParamInterface<BufferCase> {};

TEST_P(UTF32Buffers, TakeAPlatformBlockFrom200UnitsAndGiveItBack) {
  const BufferCase& c = GetParam();
  StartHost(kBetween2012And2013, true);
  BlockRequests().clear();
  test_seam::SetGlobalBlockGate(c.gate);
  const std::string bytes = UTF32Bytes(std::vector<std::uint32_t>(c.values, c.value));

  REALstring result = REALBuildUnicodeString(bytes.data(), static_cast<std::int64_t>(bytes.size()), 0xC000100);

  EXPECT_EQ(BlockRequests(), c.blockRequests);
  const auto builds = Host().CallsTo("REALBuildStringWithEncoding");
  if (c.builtByteCount) {
    ASSERT_EQ(builds.size(), 1u);
    EXPECT_EQ(builds[0].arguments[1], *c.builtByteCount);
    EXPECT_EQ(Host().StringAsUTF8(result).value_or("nil").size(), c.values * (c.value > 0xFFFF ? 4 : 1));
  } else {
    EXPECT_TRUE(builds.empty());
    EXPECT_EQ(result, nullptr);
  }
  EXPECT_EQ(CapturedLines(), c.debugLines);
  EXPECT_EQ(test_seam::GlobalBlocksOutstanding(), 0);
  ExpectNoLeaksAfterReleasing(result);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, UTF32Buffers,
    ::testing::ValuesIn(std::vector<BufferCase>{
        {"MostPairsFitTheStack", 199, 0x1F600, AdmitAndRecord, {}, "796"},
        {"StackNeedsNoBlockEvenWhenRefused", 199, 'a', Refuse, {}, "398"},
        {"TwoHundredUnitsTakeABlock", 200, 'a', AdmitAndRecord, {802}, "400"},
        {"LongTextTakesOneBlock", 5000, 0x10348, AdmitAndRecord, {20002}, "20000"},
        {"RefusedBlockGivesNil", 200, 'a', Refuse, {802}, std::nullopt,
         {"ZVK Debug: Out of memory in REALBuildUnicodeStringUTF32."}},
    }),
    [](const ::testing::TestParamInfo<BufferCase>& row) { return row.param.description; });

TEST_F(InProcessHost, RefusedBlockIsQuietWithoutDebugging) {
  StartHost(kBetween2012And2013, false);
  test_seam::SetGlobalBlockGate(Refuse);
  const std::string bytes = UTF32Bytes(std::vector<std::uint32_t>(300, 'a'));
  EXPECT_EQ(REALBuildUnicodeString(bytes.data(), static_cast<std::int64_t>(bytes.size()), 0xC000100), nullptr);
  EXPECT_TRUE(CapturedLines().empty());
}

// --- Host failures that are not exceptions ---

TEST_F(InProcessHost, OldHostThatCannotBuildGivesNilAndLogsOnlyForUTF16) {
  hostsim::HostOptions options;
  options.missingEntries = {"REALBuildString"};
  StartHost(kBefore2012, true, options);
  const std::string utf16 = UTF16Bytes(u"ab");
  EXPECT_EQ(REALBuildUnicodeString("abc", 3, 0x8000100), nullptr);
  EXPECT_TRUE(CapturedLines().empty());
  EXPECT_EQ(REALBuildUnicodeString(utf16.data(), 4, 0x100), nullptr);
  EXPECT_EQ(CapturedLines(), std::vector<std::string>{"ZVK Debug: Out of memory in REALBuildUnicodeStringUTF16."});
  EXPECT_TRUE(Host().CallsTo("REALSetStringEncoding").empty());
  ExpectNoLeaksAfterReleasing(nullptr);
}

TEST_F(InProcessHost, MissingConversionStillReleasesTheIntermediateString) {
  hostsim::HostOptions options;
  options.missingEntries = {"REALConvertString"};
  StartHost(kCurrent, false, options);
  const std::string utf16 = UTF16Bytes(u"ab");
  EXPECT_EQ(REALBuildUnicodeString(utf16.data(), 4, 0x100), nullptr);
  EXPECT_EQ(Host().CallsTo("REALUnlockString").size(), 1u);
  ExpectNoLeaksAfterReleasing(nullptr);
}

// The release of the intermediate string fails after a conversion that
// worked: the failure reaches the guard, which raises its translation, and
// the converted string goes back too. Only the string whose release the host
// refused stays with the host.
struct ReleaseCase {
  std::string description;
  friend void PrintTo(const ReleaseCase& c, std::ostream* out) { *out << c.description; }
  double version;
  std::uint32_t encoding;
  std::string bytes;
};

class ThrowingIntermediateRelease : public InProcessHost, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(ThrowingIntermediateRelease, ReachesTheGuard) {
  const ReleaseCase& c = GetParam();
  StartHost(c.version, false);
  Host().CountFromHere();
  Host().PlanFailure({1, hostsim::CallFailure::kThrow, hostsim::NativeFault::kOutOfRange, "REALUnlockString"});

  EXPECT_EQ(REALBuildUnicodeString(c.bytes.data(), static_cast<std::int64_t>(c.bytes.size()), c.encoding), nullptr);

  EXPECT_EQ(Host().RaisedExceptions(),
            (std::vector<hostsim::RaisedException>{{"OutOfBoundsException", "C++ reports range error: index", 0}}));
  const std::vector<std::string> kept = Host().Leaks().lines;
  ASSERT_EQ(kept.size(), 1u) << ::testing::PrintToString(kept);
  EXPECT_TRUE(kept[0].starts_with("s1 ")) << kept[0];
  EXPECT_EQ(Host().CallsTo("REALUnlockString").size(), 3u) << "the intermediate, the result, the message";
}

INSTANTIATE_TEST_SUITE_P(
    Releases, ThrowingIntermediateRelease,
    ::testing::ValuesIn(std::vector<ReleaseCase>{
        {"UTF16Current", kCurrent, 0x100, kEmoji16},
        {"UTF16Before2012", kBefore2012, 0x100, kEmoji16},
        {"UTF32Before2013", kBetween2012And2013, 0xC000100, kEmoji32},
        {"UTF32Current", kCurrent, 0xC000100, kEmoji32},
    }),
    [](const ::testing::TestParamInfo<ReleaseCase>& row) { return row.param.description; });

TEST_F(InProcessHost, NullBytesAndNonPositiveCountsNeverReachTheHost) {
  StartHost(kCurrent, true);
  EXPECT_EQ(REALBuildUnicodeString(nullptr, 3, 0x8000100), nullptr);
  EXPECT_EQ(REALBuildUnicodeString("abc", 0, 0x8000100), nullptr);
  EXPECT_EQ(REALBuildUnicodeString("abc", -1, 0x8000100), nullptr);
  EXPECT_EQ(REALBuildUnicodeStringUTF32(nullptr, 8), nullptr);
  EXPECT_EQ(REALBuildUnicodeStringUTF16(nullptr, 8), nullptr);
  EXPECT_TRUE(Host().Calls().empty());
  EXPECT_TRUE(CapturedLines().empty());
}

// --- Native exceptions from the host, inside the guard ---

struct FaultCase {
  std::string description;
  friend void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.description; }
  std::string faultyEntry;
  hostsim::NativeFault fault;
  double version;
  std::uint32_t encoding;
  std::string bytes;
  std::optional<std::string> raisedClass;  // nullopt: nothing can be raised
  std::optional<std::string> message = {};  // nullopt: raised with a nil Message
  std::vector<std::string> debugLines = {};
};

class HostThrows : public InProcessHost, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(HostThrows, RaisesTheMatchingHostExceptionAndYieldsNil) {
  const FaultCase& c = GetParam();
  for (bool debug : {false, true}) {
    SCOPED_TRACE(debug ? "debugEnabled on" : "debugEnabled off");
    StartHost(c.version, debug);
    Host().SetFault(c.faultyEntry, c.fault);

    REALstring result = REALBuildUnicodeString(c.bytes.data(), static_cast<std::int64_t>(c.bytes.size()), c.encoding);

    EXPECT_EQ(result, nullptr);
    const auto raised = Host().RaisedExceptions();
    if (c.raisedClass) {
      ASSERT_EQ(raised.size(), 1u);
      EXPECT_EQ(raised[0].className, *c.raisedClass);
      EXPECT_EQ(raised[0].message, c.message);
      EXPECT_EQ(raised[0].errorNumber, 0);
    } else {
      EXPECT_TRUE(raised.empty()) << ::testing::PrintToString(raised);
    }
    EXPECT_EQ(CapturedLines(), debug ? c.debugLines : std::vector<std::string>{});
    EXPECT_EQ(test_seam::GlobalBlocksOutstanding(), 0);
    ExpectNoLeaksAfterReleasing(nullptr);
  }
}

using hostsim::NativeFault;
const std::string kTwoUnits16 = UTF16Bytes(u"ab");
const std::string kLongUTF32 = UTF32Bytes(std::vector<std::uint32_t>(250, 0x1F600));

// The conversion entry fails: the message of the raise is built without it.
// Where the message itself needs the failing entry, the exception is still
// raised, with a nil Message.
INSTANTIATE_TEST_SUITE_P(
    Faults, HostThrows,
    ::testing::ValuesIn(std::vector<FaultCase>{
        {"BadAlloc", "REALConvertString", NativeFault::kBadAlloc, kCurrent, 0x100, kTwoUnits16,
         "OutOfMemoryException", "Failed to allocate memory: std::bad_alloc"},
        {"BadArrayNewLength", "REALConvertString", NativeFault::kBadArrayNewLength, kCurrent, 0x100, kTwoUnits16,
         "OutOfMemoryException", "Failed to allocate memory: bad array new length"},
        {"OutOfRange", "REALConvertString", NativeFault::kOutOfRange, kCurrent, 0x100, kTwoUnits16,
         "OutOfBoundsException", "C++ reports range error: index"},
        {"RangeError", "REALConvertString", NativeFault::kRangeError, kCurrent, 0x100, kTwoUnits16,
         "OutOfBoundsException", "C++ reports range error: range"},
        {"OverflowErrorWithoutText", "REALConvertString", NativeFault::kOverflowErrorEmpty, kCurrent, 0x100,
         kTwoUnits16, "OutOfBoundsException", "C++ reports overflow error."},
        {"UnderflowError", "REALConvertString", NativeFault::kUnderflowError, kCurrent, 0x100, kTwoUnits16,
         "OutOfBoundsException", "C++ reports underflow error: underflow"},
        {"BadCast", "REALConvertString", NativeFault::kBadCast, kCurrent, 0x100, kTwoUnits16,
         "IllegalCastException", "C++ Illegal Cast Exception: std::bad_cast"},
        {"PlainException", "REALConvertString", NativeFault::kPlainException, kCurrent, 0x100, kTwoUnits16,
         "RuntimeException", "C++ Exception: Unknown exception"},
        {"NonStandard", "REALConvertString", NativeFault::kNonStandard, kCurrent, 0x100, kTwoUnits16,
         "RuntimeException", "Sorry, but there was an unnamed C++ Exception.", {"ZVK Debug: Unnamed C++ Exception."}},
        {"TaggingOnAnOldHost", "REALSetStringEncoding", NativeFault::kOutOfRange, kBefore2012, 0x100, kTwoUnits16,
         "OutOfBoundsException", std::nullopt},
        {"ConversionWhileHoldingTheBlock", "REALConvertString", NativeFault::kBadAlloc, kBetween2012And2013,
         0xC000100, kLongUTF32, "OutOfMemoryException", "Failed to allocate memory: std::bad_alloc"},
        {"BuildWhileHoldingTheBlock", "REALBuildStringWithEncoding", NativeFault::kNonStandard, kBetween2012And2013,
         0xC000100, kLongUTF32, "RuntimeException", std::nullopt, {"ZVK Debug: Unnamed C++ Exception."}},
        {"BuildOfTheMessageFailsToo", "REALBuildStringWithEncoding", NativeFault::kBadAlloc, kCurrent, 0x8000100,
         "abc", "OutOfMemoryException", std::nullopt},
    }),
    [](const ::testing::TestParamInfo<FaultCase>& row) { return row.param.description; });

}  // namespace
}  // namespace dorvane::testing
