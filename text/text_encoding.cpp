// The encoding table of the byte build and the narrowing to US-ASCII.
#include "text/text_encoding.h"

#include "text/kernels/ascii_scan.h"

namespace dorvane {

namespace {

struct EncodingRow {
  std::uint32_t code;
  EncodingHandling handling;
};

constexpr EncodingRow kEncodingTable[] = {
    {kREALTextEncodingMacRoman,      EncodingHandling::kASCIIIfPlain},
    {kREALTextEncodingUTF16,         EncodingHandling::kUTF16},
    {kREALTextEncodingISOLatin1,     EncodingHandling::kASCIIIfPlain},
    {kREALTextEncodingWindowsLatin1, EncodingHandling::kASCIIIfPlain},
    {kREALTextEncodingASCII,         EncodingHandling::kUnchanged},
    {kREALTextEncodingUnspecified,   EncodingHandling::kASCIIIfPlain},
    {kREALTextEncodingUTF8,          EncodingHandling::kUnchanged},
    {kREALTextEncodingUTF32,         EncodingHandling::kUTF32},
};

}  // namespace

EncodingHandling HandlingOf(std::uint32_t encoding) noexcept {
  for (const EncodingRow& row : kEncodingTable) {
    if (row.code == encoding) return row.handling;
  }
  return EncodingHandling::kUnknown;
}

std::uint32_t EncodingForBytes(const void* bytes, std::size_t count, std::uint32_t encoding) noexcept {
  if (HandlingOf(encoding) != EncodingHandling::kASCIIIfPlain) return encoding;
  return ContainsByteAbove7F(bytes, count) ? encoding : kREALTextEncodingASCII;
}

}  // namespace dorvane
