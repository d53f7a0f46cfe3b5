// Bytes through JSON strings and back.
#include "hostsim/cli/writers/json_text.h"

namespace hostsim::cli {
namespace {

using nlohmann::json;

constexpr char32_t kFirstKeptByte = 0x10FF00;

// The length of the valid UTF-8 sequence at `at`, or 0.
std::size_t SequenceAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  const std::size_t length = lead >= 0xF5 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return 0;
  }
  if (length == 3 && ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) >= 0xA0))) return 0;
  if (length == 4 && ((lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) >= 0x90))) return 0;
  return length;
}

// Whether the four bytes at `at` are a character U+10FF80 to U+10FFFF.
bool KeptByteAt(std::string_view text, std::size_t at) {
  return at + 4 <= text.size() && static_cast<unsigned char>(text[at]) == 0xF4 &&
         static_cast<unsigned char>(text[at + 1]) == 0x8F && (static_cast<unsigned char>(text[at + 2]) & 0xFE) == 0xBE &&
         (static_cast<unsigned char>(text[at + 3]) & 0xC0) == 0x80;
}

void AppendKept(std::string& out, unsigned char byte) {
  const char32_t code = kFirstKeptByte + byte;  // F4 8F BE|BF 80..BF
  out += static_cast<char>(0xF0 | (code >> 18));
  out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
  out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (code & 0x3F));
}

template <typename Change>
void EveryString(json& value, const Change& change) {
  if (value.is_string()) {
    value = change(value.get_ref<const std::string&>());
  } else if (value.is_structured()) {
    for (json& inner : value) EveryString(inner, change);
  }
}

}  // namespace

std::string KeptBytes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = SequenceAt(bytes, i);
    if (length != 0 && !KeptByteAt(bytes, i)) {
      out.append(bytes, i, length);
      i += length;
      continue;
    }
    const std::size_t bytesKept = length == 0 ? 1 : length;  // a character of the kept range goes byte by byte
    for (std::size_t k = 0; k < bytesKept; ++k) AppendKept(out, static_cast<unsigned char>(bytes[i + k]));
    i += bytesKept;
  }
  return out;
}

std::string OriginalBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (KeptByteAt(text, i)) {
      const auto third = static_cast<unsigned char>(text[i + 2]);
      const auto fourth = static_cast<unsigned char>(text[i + 3]);
      out += static_cast<char>(0x80 | ((third & 1) << 6) | (fourth & 0x3F));
      i += 4;
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::string DocumentText(const json& document, int indent) {
  json kept = document;
  EveryString(kept, [](const std::string& bytes) { return KeptBytes(bytes); });
  // Keys are the tool's own names; a byte that is not UTF-8 there still ends no document.
  return kept.dump(indent, ' ', false, json::error_handler_t::replace);
}

json ParseDocument(std::string_view text) {
  json document = json::parse(text, nullptr, false);
  if (!document.is_discarded()) EveryString(document, [](const std::string& kept) { return OriginalBytes(kept); });
  return document;
}

}  // namespace hostsim::cli
