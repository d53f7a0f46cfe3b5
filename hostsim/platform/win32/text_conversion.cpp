// Character-set conversion through UTF-16: the code pages go through
// MultiByteToWideChar and WideCharToMultiByte, the UTF forms by rule. Where a
// code page is more forgiving than iconv (bytes a character set leaves
// undefined, characters it cannot hold), the input is refused, so both sides
// of hostsim give the same answers.
#include <windows.h>

#include <cstdint>

#include "hostsim/platform/platform.h"
#include "hostsim/platform/win32/system_text.h"

namespace hostsim::platform {

namespace {

constexpr UINT kCodePageMacRoman = 10000;
constexpr UINT kCodePageISOLatin1 = 28591;
constexpr UINT kCodePageWindowsLatin1 = 1252;
constexpr UINT kCodePageASCII = 20127;

UINT CodePage(Charset charset) {
  switch (charset) {
    case Charset::kMacRoman: return kCodePageMacRoman;
    case Charset::kISOLatin1: return kCodePageISOLatin1;
    case Charset::kWindowsLatin1: return kCodePageWindowsLatin1;
    case Charset::kASCII: return kCodePageASCII;
    case Charset::kUTF8: return CP_UTF8;
    case Charset::kUTF16:
    case Charset::kUTF32: break;
  }
  return 0;
}

bool IsSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// The bytes a character set has no character for, although its code page maps them.
bool Undefined(Charset charset, unsigned char byte) {
  switch (charset) {
    case Charset::kASCII: return byte >= 0x80;
    case Charset::kWindowsLatin1: return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
    default: return false;
  }
}

// UTF-16 with every surrogate paired, as iconv insists.
bool WellFormed(std::wstring_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

std::optional<std::wstring> Decode(std::string_view bytes, Charset from) {
  std::wstring text;
  if (from == Charset::kUTF16) {
    if (bytes.size() % 2) return std::nullopt;
    text.resize(bytes.size() / 2);
    for (std::size_t i = 0; i < text.size(); ++i)
      text[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  } else if (from == Charset::kUTF32) {
    if (bytes.size() % 4) return std::nullopt;
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
      std::uint32_t code = 0;
      for (int b = 3; b >= 0; --b) code = code << 8 | static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(b)]);
      if (code > 0x10FFFF || IsSurrogate(code)) return std::nullopt;
      if (code < 0x10000) {
        text += static_cast<wchar_t>(code);
      } else {
        code -= 0x10000;
        text += static_cast<wchar_t>(0xD800 | code >> 10);
        text += static_cast<wchar_t>(0xDC00 | (code & 0x3FF));
      }
    }
  } else {
    for (char byte : bytes)
      if (Undefined(from, static_cast<unsigned char>(byte))) return std::nullopt;
    if (bytes.empty()) return text;
    int size = KeepingTeb([&] {
      return MultiByteToWideChar(CodePage(from), MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                                 nullptr, 0);
    });
    if (size <= 0) return std::nullopt;
    text.resize(static_cast<std::size_t>(size));
    KeepingTeb([&] {
      return MultiByteToWideChar(CodePage(from), MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                                 text.data(), size);
    });
  }
  if (!WellFormed(text)) return std::nullopt;
  return text;
}

std::optional<std::string> Encode(std::wstring_view text, Charset to) {
  std::string bytes;
  if (to == Charset::kUTF16) {
    for (wchar_t unit : text) {
      bytes += static_cast<char>(unit & 0xFF);
      bytes += static_cast<char>(unit >> 8 & 0xFF);
    }
    return bytes;
  }
  if (to == Charset::kUTF32) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      std::uint32_t code = text[i];
      if (code >= 0xD800 && code <= 0xDBFF) code = 0x10000 + ((code - 0xD800) << 10 | (text[++i] - 0xDC00));
      for (int b = 0; b < 4; ++b) bytes += static_cast<char>(code >> (8 * b) & 0xFF);
    }
    return bytes;
  }
  if (text.empty()) return bytes;
  UINT codePage = CodePage(to);
  // UTF-8 takes no default character; the code pages must not fall back on one.
  DWORD flags = codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* usedDefaultOut = codePage == CP_UTF8 ? nullptr : &usedDefault;
  int size = KeepingTeb([&] {
    return WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                               usedDefaultOut);
  });
  if (size <= 0 || usedDefault) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(size));
  KeepingTeb([&] {
    return WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                               nullptr, usedDefaultOut);
  });
  for (char byte : bytes)
    if (Undefined(to, static_cast<unsigned char>(byte))) return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<std::string> ConvertCharset(std::string_view bytes, Charset from, Charset to) {
  auto text = Decode(bytes, from);
  if (!text) return std::nullopt;
  return Encode(*text, to);
}

}  // namespace hostsim::platform
