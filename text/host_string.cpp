// Byte, UTF-16 and UTF-32 text to host strings, adapted to the host version;
// native exceptions from the host pass through to the guard above.
#include "text/host_string.h"

#include <cstddef>
#include <cstring>
#include <exception>

#include "host/contained.h"
#include "host/host_entries.h"
#include "plugin/log.h"
#include "plugin/plugin_state.h"
#include "text/kernels/ascii_scan.h"
#include "text/global_block.h"
#include "text/text_encoding.h"
#include "text/kernels/utf32_to_utf16.h"

namespace dorvane {

namespace {

// Below this many UTF-32 units the UTF-16 form fits the stack buffer.
constexpr std::int64_t kLocalUTF32Units = 200;
constexpr std::size_t kLocalUTF16Units = 399;
static_assert(kLocalUTF16Units == UTF16CapacityForUTF32(kLocalUTF32Units - 1),
              "the stack buffer holds two units per value and the terminator");

// Holds an intermediate host string until it is released or handed on. Its
// release runs where the guard sees it fail: on a way out of the scope that
// is not an unwinding a throwing release passes through to the guard; only
// while another exception is already on its way there is this one dropped.
class OwnedHostString {
 public:
  explicit OwnedHostString(REALstring string) noexcept
      : string_(string), unwindingAtStart_(std::uncaught_exceptions()) {}
  ~OwnedHostString() noexcept(false) {
    if (!string_) return;
    if (std::uncaught_exceptions() > unwindingAtStart_) {
      Contained([&] { host::REALUnlockString(string_); });
    } else {
      host::REALUnlockString(string_);
    }
  }
  OwnedHostString(const OwnedHostString&) = delete;
  OwnedHostString& operator=(const OwnedHostString&) = delete;

  explicit operator bool() const noexcept { return string_ != nullptr; }
  REALstring Get() const noexcept { return string_; }

  // Gives the string to the caller.
  REALstring Handover() noexcept {
    REALstring string = string_;
    string_ = nullptr;
    return string;
  }

  void Release() {
    if (REALstring string = Handover()) host::REALUnlockString(string);
  }

 private:
  REALstring string_;
  int unwindingAtStart_;
};

// The host's UTF-8 conversion of `built`, which is released either way.
REALstring ConvertToUTF8(REALstring built) {
  OwnedHostString intermediate{built};
  OwnedHostString converted{host::REALConvertString(intermediate.Get(), kREALTextEncodingUTF8)};
  intermediate.Release();
  return converted.Handover();
}

// The debugging lines of CString2RB and the text's length; -1 for null text.
std::int64_t MeasureCString(const char* text, std::uint32_t encoding) noexcept {
  if (debugEnabled && encoding == kREALTextEncodingUTF16) {
    DebugMessage("Error: kREALTextEncodingUTF16 not useful for CString2RB!");
  }
  if (debugEnabled && encoding == kREALTextEncodingUTF32) {
    DebugMessage("Error: kREALTextEncodingUTF32 not useful for CString2RB!");
  }
  if (!text) return -1;
  const std::size_t length = std::strlen(text);
  if (debugEnabled && encoding == kREALTextEncodingASCII && ContainsByteAbove7F(text, length)) {
    DebugMessage("Error: text is not ascii", text);
  }
  return static_cast<std::int64_t>(length);
}

}  // namespace

REALstring BuildStringUnguarded(const void* bytes, std::int64_t count, std::uint32_t encoding) {
  if (count > kLargestHostByteCount) {
    if (debugEnabled) DebugMessage("Count too big for REALBuildUnicodeString.");
    return nullptr;
  }
  const auto hostCount = static_cast<std::int32_t>(count);

  switch (HandlingOf(encoding)) {
    case EncodingHandling::kUTF16:
      return REALBuildUnicodeStringUTF16(bytes, hostCount);
    case EncodingHandling::kUTF32:
      return REALBuildUnicodeStringUTF32(bytes, count);
    case EncodingHandling::kASCIIIfPlain:
      encoding = EncodingForBytes(bytes, static_cast<std::size_t>(count), encoding);
      break;
    case EncodingHandling::kUnchanged:
      break;
    case EncodingHandling::kUnknown:
      if (debugEnabled) DebugMessage("Unknown encoding in REALBuildUnicodeString", encoding);
      break;
  }

  if (HostIsAtLeast(kHostStringsWithEncoding)) {
    return host::REALBuildStringWithEncoding(bytes, hostCount, encoding);
  }
  // Older hosts build first and tag afterwards.
  OwnedHostString built{host::REALBuildString(bytes, hostCount)};
  if (!built) return nullptr;
  host::REALSetStringEncoding(built.Get(), encoding);
  return built.Handover();
}

REALstring CString2RBUnguarded(const char* text, std::uint32_t encoding) {
  const std::int64_t length = MeasureCString(text, encoding);
  if (length <= 0) return nullptr;
  return BuildStringUnguarded(text, length, encoding);
}

REALstring REALBuildUnicodeStringUTF16(const void* units, std::int32_t byteCount) {
  if (!units || byteCount < 0) return nullptr;
  if (HostIsAtLeast(kHostStringsWithEncoding)) {
    return ConvertToUTF8(host::REALBuildStringWithEncoding(units, byteCount, kREALTextEncodingUTF16));
  }
  OwnedHostString built{host::REALBuildString(units, byteCount)};
  if (!built) {
    if (debugEnabled) DebugMessage("Out of memory in REALBuildUnicodeStringUTF16.");
    return nullptr;
  }
  host::REALSetStringEncoding(built.Get(), kREALTextEncodingUTF16);
  return ConvertToUTF8(built.Handover());
}

REALstring REALBuildUnicodeStringUTF32(const void* units, std::int64_t byteCount) {
  if (!units || byteCount < 0 || byteCount > kLargestHostByteCount) return nullptr;
  if (HostIsAtLeast(kHostUTF32Strings)) {
    return ConvertToUTF8(host::REALBuildStringWithEncoding(units, static_cast<std::int32_t>(byteCount),
                                                           kREALTextEncodingUTF32));
  }

  // Older hosts take UTF-16, made here; a partial trailing unit is ignored.
  const std::int64_t unitCount = byteCount / 4;
  if (unitCount < kLocalUTF32Units) {
    char16_t buffer[kLocalUTF16Units];
    const std::size_t written = ConvertUTF32ToUTF16(units, static_cast<std::size_t>(unitCount), buffer);
    return REALBuildUnicodeStringUTF16(buffer, static_cast<std::int32_t>(2 * written));
  }
  const GlobalBlock block{4 * unitCount + 2};
  if (!block) {
    if (debugEnabled) DebugMessage("Out of memory in REALBuildUnicodeStringUTF32.");
    return nullptr;
  }
  auto* output = static_cast<char16_t*>(block.Get());
  const std::size_t written = ConvertUTF32ToUTF16(units, static_cast<std::size_t>(unitCount), output);
  return REALBuildUnicodeStringUTF16(output, static_cast<std::int32_t>(2 * written));
}

}  // namespace dorvane
