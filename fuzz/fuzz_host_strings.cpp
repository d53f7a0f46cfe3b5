// Fuzzes the host-string routines against hostsim's string table: arbitrary
// bytes, encoding codes, counts, host versions and the debug switch, each
// result checked against a model of the routines written here, with the host
// calls, the debugging lines and the balance of every string and block.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/host_entries.h"
#include "host/resolver.h"
#include "hostsim/host.h"
#include "plugin/plugin_state.h"
#include "tests/seam/test_seam.h"
#include "text/host_string.h"
#include "text/string_guard.h"

namespace {

using dorvane::fuzzing::Fail;
using dorvane::fuzzing::LoggedLines;
using dorvane::fuzzing::Require;

constexpr std::size_t kLargestInput = 64 * 1024;
constexpr std::int64_t kLargestCount = 2147483647;
constexpr std::int64_t kLocalUTF32Units = 200;  // from here on the plug-in takes a platform block
constexpr std::size_t kLogLineText = 4095;

constexpr std::uint32_t kMacRoman = 0x0;
constexpr std::uint32_t kUTF16 = 0x100;
constexpr std::uint32_t kISOLatin1 = 0x201;
constexpr std::uint32_t kWindowsLatin1 = 0x500;
constexpr std::uint32_t kASCII = 0x600;
constexpr std::uint32_t kUnspecified = 0xFFFF;
constexpr std::uint32_t kUTF8 = 0x8000100;
constexpr std::uint32_t kUTF32 = 0xC000100;
constexpr std::uint32_t kTableCodes[] = {kMacRoman, kASCII,       kISOLatin1, kWindowsLatin1,
                                         kUTF16,    kUnspecified, kUTF8,      kUTF32};

constexpr double kVersions[] = {0.0,    2011.04, 2012.0, 2012.5, 2013.0,
                                2025.01, std::numeric_limits<double>::quiet_NaN()};

enum class Routine { kCString2RB, kBuildUnicodeString, kBuildUTF16, kBuildUTF32, kMaxValue = kBuildUTF32 };

// --- An independent reading of the conversions ---------------------------

void AppendUTF8(std::string& out, std::uint32_t codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

std::uint32_t LittleEndianAt(const std::uint8_t* bytes, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = width; i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

// The plug-in's UTF-32 table (surrogates dropped, values above 0x10FFFF as
// U+FFFD) in UTF-8, with the number of UTF-16 units it makes on the way.
struct UTF32Reading {
  std::string utf8;
  std::int64_t utf16Units = 0;
  bool allScalarValues = true;  // what a host that takes UTF-32 itself can read
};

UTF32Reading ReadUTF32(const std::uint8_t* bytes, std::int64_t unitCount) {
  UTF32Reading reading;
  for (std::int64_t i = 0; i < unitCount; ++i) {
    std::uint32_t value = LittleEndianAt(bytes + 4 * i, 4);
    if (value >= 0xD800 && value <= 0xDFFF) {
      reading.allScalarValues = false;
      continue;
    }
    if (value > 0x10FFFF) {
      reading.allScalarValues = false;
      value = 0xFFFD;
    }
    reading.utf16Units += value > 0xFFFF ? 2 : 1;
    AppendUTF8(reading.utf8, value);
  }
  return reading;
}

// UTF-16 in platform order to UTF-8; nullopt for an odd byte count or an
// unpaired surrogate.
std::optional<std::string> ReadUTF16(const std::uint8_t* bytes, std::size_t byteCount) {
  if (byteCount % 2) return std::nullopt;
  std::string out;
  const std::size_t units = byteCount / 2;
  for (std::size_t i = 0; i < units; ++i) {
    std::uint32_t unit = LittleEndianAt(bytes + 2 * i, 2);
    if (unit >= 0xDC00 && unit <= 0xDFFF) return std::nullopt;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 == units) return std::nullopt;
      std::uint32_t low = LittleEndianAt(bytes + 2 * (i + 1), 2);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      ++i;
    }
    AppendUTF8(out, unit);
  }
  return out;
}

bool IsValidUTF8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    std::uint32_t value = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      value = (value << 6) | (next & 0x3F);
    }
    constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// --- What the routines should do -------------------------------------------

struct ExpectedCall {
  std::string entry;
  std::optional<std::int64_t> count;       // the byte count handed to a build
  std::optional<std::uint32_t> encoding;   // the code handed over, where the entry takes one
};

enum class ResultRule { kNil, kExactly, kNilOrValidUTF8 };

struct Expectation {
  std::vector<ExpectedCall> calls;
  std::vector<std::string> lines;
  ResultRule rule = ResultRule::kNil;
  std::string bytes;               // kExactly: the result's bytes
  std::uint32_t encoding = kUTF8;  // kExactly: the result's code
  std::optional<std::string> ifValid;  // kNilOrValidUTF8: the result when the input is valid
};

struct Scenario {
  double version = 0.0;
  bool debug = false;
  bool refuseBlocks = false;
};

bool AtLeast(const Scenario& s, double threshold) { return s.version >= threshold; }

void ExpectLine(Expectation& e, const Scenario& s, std::string line) {
  if (!s.debug) return;
  line.insert(0, "ZVK Debug: ");
  if (line.size() > kLogLineText) line.resize(kLogLineText);
  e.lines.push_back(std::move(line));
}

// A build that the host converts to UTF-8: built (and tagged on older hosts),
// converted, and the intermediate string released.
void ExpectConvertedBuild(Expectation& e, const Scenario& s, std::int64_t count, std::uint32_t encoding) {
  if (AtLeast(s, 2012.0)) {
    e.calls.push_back({"REALBuildStringWithEncoding", count, encoding});
  } else {
    e.calls.push_back({"REALBuildString", count, std::nullopt});
    e.calls.push_back({"REALSetStringEncoding", std::nullopt, encoding});
  }
  e.calls.push_back({"REALConvertString", std::nullopt, kUTF8});
  e.calls.push_back({"REALUnlockString", std::nullopt, std::nullopt});
}

void ExpectUTF16(Expectation& e, const Scenario& s, const std::uint8_t* units, std::int32_t byteCount) {
  if (!units || byteCount < 0) return;
  ExpectConvertedBuild(e, s, byteCount, kUTF16);
  e.rule = ResultRule::kNilOrValidUTF8;
  e.ifValid = ReadUTF16(units, static_cast<std::size_t>(byteCount));
}

void ExpectUTF32(Expectation& e, const Scenario& s, const std::uint8_t* units, std::int64_t byteCount) {
  if (!units || byteCount < 0 || byteCount > kLargestCount) return;
  const std::int64_t unitCount = byteCount / 4;
  const UTF32Reading reading = ReadUTF32(units, unitCount);
  if (AtLeast(s, 2013.0)) {
    ExpectConvertedBuild(e, s, byteCount, kUTF32);
    e.rule = ResultRule::kNilOrValidUTF8;
    if (byteCount % 4 == 0 && reading.allScalarValues) e.ifValid = reading.utf8;
    return;
  }
  if (unitCount >= kLocalUTF32Units && s.refuseBlocks) {
    ExpectLine(e, s, "Out of memory in REALBuildUnicodeStringUTF32.");
    return;
  }
  // The plug-in's own UTF-16 never holds an unpaired surrogate: the host must
  // be able to convert it.
  ExpectConvertedBuild(e, s, 2 * reading.utf16Units, kUTF16);
  e.rule = ResultRule::kExactly;
  e.bytes = reading.utf8;
}

bool IsNarrowed(std::uint32_t encoding) {
  return encoding == kMacRoman || encoding == kISOLatin1 || encoding == kWindowsLatin1 || encoding == kUnspecified;
}

void ExpectBuild(Expectation& e, const Scenario& s, const std::uint8_t* bytes, std::int64_t count,
                 std::uint32_t encoding) {
  if (!bytes || count <= 0) return;
  if (count > kLargestCount) {
    ExpectLine(e, s, "Count too big for REALBuildUnicodeString.");
    return;
  }
  if (encoding == kUTF16) return ExpectUTF16(e, s, bytes, static_cast<std::int32_t>(count));
  if (encoding == kUTF32) return ExpectUTF32(e, s, bytes, count);

  std::uint32_t final = encoding;
  if (IsNarrowed(encoding)) {
    bool plain = true;
    for (std::int64_t i = 0; i < count; ++i) plain = plain && bytes[i] <= 0x7F;
    if (plain) final = kASCII;
  } else if (encoding != kASCII && encoding != kUTF8) {
    ExpectLine(e, s, "Unknown encoding in REALBuildUnicodeString " + std::to_string(encoding));
  }
  if (AtLeast(s, 2012.0)) {
    e.calls.push_back({"REALBuildStringWithEncoding", count, final});
  } else {
    e.calls.push_back({"REALBuildString", count, std::nullopt});
    e.calls.push_back({"REALSetStringEncoding", std::nullopt, final});
  }
  e.rule = ResultRule::kExactly;
  e.bytes.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count));
  e.encoding = final;
}

void ExpectCString(Expectation& e, const Scenario& s, const char* text, std::uint32_t encoding) {
  if (encoding == kUTF16) ExpectLine(e, s, "Error: kREALTextEncodingUTF16 not useful for CString2RB!");
  if (encoding == kUTF32) ExpectLine(e, s, "Error: kREALTextEncodingUTF32 not useful for CString2RB!");
  if (!text) return;
  const std::size_t length = std::strlen(text);
  if (encoding == kASCII) {
    for (std::size_t i = 0; i < length; ++i) {
      if (static_cast<unsigned char>(text[i]) >= 0x80) {
        ExpectLine(e, s, std::string("Error: text is not ascii ") + text);
        break;
      }
    }
  }
  ExpectBuild(e, s, reinterpret_cast<const std::uint8_t*>(text), static_cast<std::int64_t>(length), encoding);
}

// --- The host and the checks -----------------------------------------------

hostsim::Host& TheHost() {
  // One host for the whole run; fd 2 stays libFuzzer's.
  static hostsim::Host* host = [] {
    hostsim::HostOptions options;
    options.captureLog = false;
    auto* made = new hostsim::Host(std::move(options));
    dorvane::test_seam::UnbindAllHostEntries();
    dorvane::SetHostResolver(&hostsim::Host::Resolve);
    dorvane::fuzzing::CollectLogLines();
    return made;
  }();
  return *host;
}

bool gRefuseBlocks = false;
bool AdmitBlock(std::int64_t) { return !gRefuseBlocks; }

std::string Describe(const hostsim::HostCall& call) {
  std::string text = call.entry + "(";
  for (std::size_t i = 0; i < call.arguments.size(); ++i) text += (i ? ", " : "") + call.arguments[i].substr(0, 40);
  return text + ")";
}

void CheckCalls(const std::vector<hostsim::HostCall>& calls, const Expectation& e) {
  Require(calls.size() == e.calls.size(),
          "made " + std::to_string(calls.size()) + " host calls, expected " + std::to_string(e.calls.size()) +
              (calls.empty() ? "" : "; first " + Describe(calls.front())));
  std::optional<std::string> intermediate;  // the handle that the later calls take
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const hostsim::HostCall& call = calls[i];
    const ExpectedCall& expected = e.calls[i];
    Require(call.entry == expected.entry, "call " + std::to_string(i) + " is " + Describe(call) +
                                              ", expected " + expected.entry);
    const bool isBuild = call.entry == "REALBuildString" || call.entry == "REALBuildStringWithEncoding";
    if (expected.count) {
      Require(call.arguments.size() >= 2 && call.arguments[1] == std::to_string(*expected.count),
              Describe(call) + ": expected count " + std::to_string(*expected.count));
    }
    if (expected.encoding) {
      const std::size_t at = isBuild ? 2 : 1;
      Require(call.arguments.size() > at && call.arguments[at] == std::to_string(*expected.encoding),
              Describe(call) + ": expected encoding " + std::to_string(*expected.encoding));
    }
    if (!isBuild) {
      Require(!call.arguments.empty() && call.arguments[0] != "nil", Describe(call) + ": a nil string");
      if (!intermediate) intermediate = call.arguments[0];
      Require(call.arguments[0] == *intermediate, Describe(call) + ": not the string just built");
    }
  }
}

void CheckResult(hostsim::Host& host, REALstring result, const Expectation& e) {
  if (e.rule == ResultRule::kNil) {
    Require(result == nullptr, "a string where nil was due");
    return;
  }
  if (!result) {
    Require(e.rule == ResultRule::kNilOrValidUTF8 && !e.ifValid, "nil where a string was due");
    return;
  }
  const std::optional<hostsim::StringInfo> info = host.String(result);
  Require(info.has_value(), "the result is no string of the host");
  if (e.rule == ResultRule::kExactly) {
    Require(info->bytes == e.bytes, "the result's bytes differ from the input's");
    Require(info->encoding == e.encoding,
            "result encoding " + std::to_string(info->encoding) + ", expected " + std::to_string(e.encoding));
    return;
  }
  Require(info->encoding == kUTF8, "a converted result that is not UTF-8");
  Require(IsValidUTF8(info->bytes), "a converted result that is not valid UTF-8");
  if (e.ifValid) Require(info->bytes == *e.ifValid, "the converted result differs from the reference");
}

void CheckLines(const Expectation& e) {
  const std::vector<std::string>& lines = LoggedLines();
  Require(lines.size() == e.lines.size(), "wrote " + std::to_string(lines.size()) + " lines, expected " +
                                              std::to_string(e.lines.size()) +
                                              (lines.empty() ? "" : "; first: " + lines.front().substr(0, 120)));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Require(lines[i] == e.lines[i], "line '" + lines[i].substr(0, 120) + "', expected '" +
                                        e.lines[i].substr(0, 120) + "'");
  }
}

// A count for a run of `size` bytes: mostly the whole run, sometimes a part,
// nothing, a negative count or one above the host's limit (never read).
std::int64_t PickCount(int mode, std::uint32_t value, std::size_t size, bool allowTooBig) {
  const auto whole = static_cast<std::int64_t>(size);
  switch (mode) {
    case 0: return value % (whole + 1);
    case 1: return 0;
    case 2: return -1 - static_cast<std::int64_t>(value);
    case 3: return std::numeric_limits<std::int64_t>::min();
    case 4: return allowTooBig ? kLargestCount + 1 + value : whole;
    case 5: return allowTooBig ? std::numeric_limits<std::int64_t>::max() : whole;
    default: return whole;
  }
}

std::uint32_t PickEncoding(FuzzedDataProvider& input) {
  if (input.ConsumeIntegralInRange<int>(0, 7) == 0) return input.ConsumeIntegral<std::uint32_t>();
  return input.PickValueInArray(kTableCodes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kLargestInput) return 0;
  hostsim::Host& host = TheHost();
  FuzzedDataProvider input(data, size);

  const auto routine = input.ConsumeEnum<Routine>();
  Scenario scenario;
  scenario.version = input.PickValueInArray(kVersions);
  scenario.debug = input.ConsumeBool();
  scenario.refuseBlocks = input.ConsumeIntegralInRange<int>(0, 7) == 0;
  const std::uint32_t encoding = PickEncoding(input);
  const bool nullText = input.ConsumeIntegralInRange<int>(0, 15) == 0;
  const std::size_t misalignment = input.ConsumeIntegralInRange<std::size_t>(0, 3);
  const int countMode = input.ConsumeIntegralInRange<int>(0, 11);
  const auto countValue = input.ConsumeIntegral<std::uint32_t>();
  std::vector<std::uint8_t> payload = input.ConsumeRemainingBytes<std::uint8_t>();

  // The run starts `misalignment` bytes into its buffer and, for
  // CString2RB, is zero-terminated.
  std::vector<std::uint8_t> buffer(misalignment + payload.size() + 1, 0);
  if (!payload.empty()) std::memcpy(buffer.data() + misalignment, payload.data(), payload.size());
  const std::uint8_t* bytes = nullText ? nullptr : buffer.data() + misalignment;

  const bool allowTooBig = routine != Routine::kBuildUTF16;  // its count is 32-bit
  const std::int64_t count = PickCount(countMode, countValue, payload.size(), allowTooBig);

  dorvane::hostVersion = scenario.version;
  dorvane::debugEnabled = scenario.debug;
  gRefuseBlocks = scenario.refuseBlocks;
  dorvane::test_seam::SetGlobalBlockGate(&AdmitBlock);
  host.ClearRecord();
  host.ClearRaisedExceptions();
  LoggedLines().clear();

  Expectation expected;
  REALstring result = nullptr;
  switch (routine) {
    case Routine::kCString2RB:
      ExpectCString(expected, scenario, reinterpret_cast<const char*>(bytes), encoding);
      result = dorvane::CString2RB(reinterpret_cast<const char*>(bytes), encoding);
      break;
    case Routine::kBuildUnicodeString:
      ExpectBuild(expected, scenario, bytes, count, encoding);
      result = dorvane::REALBuildUnicodeString(bytes, count, encoding);
      break;
    case Routine::kBuildUTF16: {
      const auto byteCount = static_cast<std::int32_t>(std::max<std::int64_t>(count, -1));
      ExpectUTF16(expected, scenario, bytes, byteCount);
      result = dorvane::REALBuildUnicodeStringUTF16(bytes, byteCount);
      break;
    }
    case Routine::kBuildUTF32:
      ExpectUTF32(expected, scenario, bytes, count);
      result = dorvane::REALBuildUnicodeStringUTF32(bytes, count);
      break;
  }

  CheckCalls(host.Calls(), expected);
  CheckResult(host, result, expected);
  CheckLines(expected);
  Require(host.RaisedExceptions().empty(), "a host exception was raised");
  if (result) host.ReleaseString(result);
  const hostsim::LeakReport leaks = host.Leaks();
  if (!leaks.Clean()) Fail("host values out of balance: " + leaks.lines.front());
  Require(dorvane::test_seam::GlobalBlocksOutstanding() == 0, "a platform block was not given back");
  return 0;
}
