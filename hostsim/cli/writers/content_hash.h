// SHA-256, for the content security policy of --report's page: a browser runs
// the page's own script only when the script's hash is the one the policy names.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace hostsim::cli {

std::array<std::uint8_t, 32> Sha256(std::string_view bytes);

// The digest in base64 (RFC 4648, padded), as a policy's 'sha256-...' source writes it.
std::string Sha256Base64(std::string_view bytes);

}  // namespace hostsim::cli
