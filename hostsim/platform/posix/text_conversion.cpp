// Character-set conversion with iconv, one conversion descriptor per call so
// that threads never share one.
#include <iconv.h>

#include "hostsim/platform/platform.h"

namespace hostsim::platform {

namespace {

const char* IconvName(Charset charset) {
  switch (charset) {
    case Charset::kMacRoman: return "MACINTOSH";
    case Charset::kUTF16: return "UTF-16LE";
    case Charset::kISOLatin1: return "ISO-8859-1";
    case Charset::kWindowsLatin1: return "CP1252";
    case Charset::kASCII: return "US-ASCII";
    case Charset::kUTF8: return "UTF-8";
    case Charset::kUTF32: return "UTF-32LE";
  }
  return "";
}

}  // namespace

std::optional<std::string> ConvertCharset(std::string_view bytes, Charset from, Charset to) {
  iconv_t converter = iconv_open(IconvName(to), IconvName(from));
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

}  // namespace hostsim::platform
