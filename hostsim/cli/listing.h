// The listing of one load for a terminal: a summary line, the host, each
// class as the host language declares it, the diagnostic lines and the leaks.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace hostsim::cli {

// `report` is a LoadReport document.
std::string Listing(const nlohmann::json& report);

// "host 2019.01 (development environment)"
std::string HostDescription(const nlohmann::json& host);

// The leak section: "Leaks: none" or one line per finding.
std::string LeakSection(const nlohmann::json& report);

}  // namespace hostsim::cli
