// The host's encoding codes and the character sets behind them.
#include "hostsim/encodings.h"

#include <cctype>
#include <cstdio>

#include "hostsim/platform/platform.h"
#include "hostsim/vocabulary.h"

namespace hostsim {

namespace {

using platform::Charset;

struct EncodingName {
  std::uint32_t code;
  Charset charset;
  const char* label;
};

// Byte orders are the little-endian machine's: the host's UTF-16 and UTF-32
// are in platform order and carry no byte-order mark.
constexpr EncodingName kEncodingNames[] = {
    {kEncodingMacRoman, Charset::kMacRoman, "Mac Roman"},
    {kEncodingUTF16, Charset::kUTF16, "UTF-16"},
    {kEncodingISOLatin1, Charset::kISOLatin1, "ISO Latin-1"},
    {kEncodingWindowsLatin1, Charset::kWindowsLatin1, "Windows Latin-1"},
    {kEncodingASCII, Charset::kASCII, "US-ASCII"},
    {kEncodingUTF8, Charset::kUTF8, "UTF-8"},
    {kEncodingUTF32, Charset::kUTF32, "UTF-32"},
};

const EncodingName* Find(std::uint32_t encoding) {
  for (const auto& name : kEncodingNames) {
    if (name.code == encoding) return &name;
  }
  return nullptr;
}

}  // namespace

std::string EncodingLabel(std::uint32_t encoding) {
  if (encoding == kEncodingUnspecified) return "no encoding";
  for (const auto& name : kEncodingNames) {
    if (name.code == encoding) return name.label;
  }
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(encoding));
  return text;
}

std::optional<std::uint32_t> EncodingCode(std::string_view label) {
  auto folded = [](std::string_view text) {
    std::string out;
    for (char c : text) {
      if (c != ' ' && c != '\t') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
  };
  for (const auto& name : kEncodingNames) {
    if (folded(name.label) == folded(label)) return name.code;
  }
  return std::nullopt;
}

std::optional<std::string> ConvertBytes(std::string_view bytes, std::uint32_t from, std::uint32_t to) {
  if (from == kEncodingUnspecified || to == kEncodingUnspecified) return std::string(bytes);
  const EncodingName* source = Find(from);
  const EncodingName* target = Find(to);
  if (!source || !target) return std::nullopt;
  return platform::ConvertCharset(bytes, source->charset, target->charset);
}

}  // namespace hostsim
