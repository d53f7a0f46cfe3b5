// The one JSON encoding of the tool's documents, written and read by the same
// code. JSON strings are UTF-8; a plug-in's bytes need not be. Each byte that
// is no part of valid UTF-8 is written as the character U+10FF00 + byte
// (U+10FF80 to U+10FFFF, at the end of the private use area), and so is each
// byte of a character in that range that the plug-in wrote itself: every
// document is valid JSON, valid UTF-8 text reads as it is, and OriginalBytes
// gives back exactly the bytes.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace hostsim::cli {

// The bytes as a valid UTF-8 string, and back; OriginalBytes(KeptBytes(b)) == b.
std::string KeptBytes(std::string_view bytes);
std::string OriginalBytes(std::string_view text);

// The document as text, indented by `indent` blanks (-1: one line), every
// string as KeptBytes writes it.
std::string DocumentText(const nlohmann::json& document, int indent = 2);

// A document DocumentText wrote, every string back to its bytes; a discarded
// value (is_discarded()) for text that is no JSON.
nlohmann::json ParseDocument(std::string_view text);

}  // namespace hostsim::cli
