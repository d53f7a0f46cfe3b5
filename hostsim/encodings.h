// Text conversion between the host's encoding codes, by the platform's converter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hostsim {

// Converts bytes from one host encoding to another. A string of unspecified
// encoding (0xFFFF) is taken as raw bytes: converting from or to it copies
// the bytes unchanged. Unknown codes and bytes that are not valid in the
// source encoding, or cannot be written in the target, yield nullopt.
std::optional<std::string> ConvertBytes(std::string_view bytes, std::uint32_t from, std::uint32_t to);

// A readable name of an encoding code for reports ("UTF-8", "0x202").
std::string EncodingLabel(std::uint32_t encoding);

// The code of a known encoding by its label, without regard to case and
// blanks ("utf-16", "MacRoman"); nullopt for any other text.
std::optional<std::uint32_t> EncodingCode(std::string_view label);

}  // namespace hostsim
