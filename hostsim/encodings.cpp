// Converts host strings with iconv, one conversion descriptor per call so
// that threads never share one.
#include "hostsim/encodings.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>

#include "hostsim/vocabulary.h"

namespace hostsim {

namespace {

struct EncodingName {
  std::uint32_t code;
  const char* iconvName;
  const char* label;
};

// Byte orders are the little-endian machine's: the host's UTF-16 and UTF-32
// are in platform order and carry no byte-order mark.
constexpr EncodingName kEncodingNames[] = {
    {kEncodingMacRoman, "MACINTOSH", "Mac Roman"},
    {kEncodingUTF16, "UTF-16LE", "UTF-16"},
    {kEncodingISOLatin1, "ISO-8859-1", "ISO Latin-1"},
    {kEncodingWindowsLatin1, "CP1252", "Windows Latin-1"},
    {kEncodingASCII, "US-ASCII", "US-ASCII"},
    {kEncodingUTF8, "UTF-8", "UTF-8"},
    {kEncodingUTF32, "UTF-32LE", "UTF-32"},
};

}  // namespace

const char* IconvNameOf(std::uint32_t encoding) noexcept {
  for (const auto& name : kEncodingNames) {
    if (name.code == encoding) return name.iconvName;
  }
  return nullptr;
}

std::string EncodingLabel(std::uint32_t encoding) {
  if (encoding == kEncodingUnspecified) return "no encoding";
  for (const auto& name : kEncodingNames) {
    if (name.code == encoding) return name.label;
  }
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(encoding));
  return text;
}

std::optional<std::string> ConvertBytes(std::string_view bytes, std::uint32_t from, std::uint32_t to) {
  if (from == kEncodingUnspecified || to == kEncodingUnspecified) return std::string(bytes);
  const char* fromName = IconvNameOf(from);
  const char* toName = IconvNameOf(to);
  if (!fromName || !toName) return std::nullopt;

  iconv_t converter = iconv_open(toName, fromName);
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;

  std::string output;
  // UTF-32 output of one-byte input is four times as long; one round suffices.
  output.resize(bytes.size() * 4 + 16);
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* out = output.data();
  std::size_t outLeft = output.size();
  bool ok = iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1) &&
            iconv(converter, nullptr, nullptr, &out, &outLeft) != static_cast<std::size_t>(-1);
  iconv_close(converter);
  if (!ok || inLeft != 0) return std::nullopt;
  output.resize(output.size() - outLeft);
  return output;
}

}  // namespace hostsim
