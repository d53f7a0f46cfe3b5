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

// A section of the plug-in's lines from `first` on: "Title (N)", the lines
// indented, and what the bound left out; `whenEmpty` stands for no line.
std::string LinesSection(const std::string& title, const nlohmann::json& lines, const nlohmann::json& notKept,
                         std::size_t first = 0, const std::string& whenEmpty = "");

// The leak section: "Leaks: none" or one line per finding.
std::string LeakSection(const nlohmann::json& report);

}  // namespace hostsim::cli
