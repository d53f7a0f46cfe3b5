// The style and the one script of --report's page: the script reads the
// page's JSON data and draws it with text nodes only.
#pragma once

#include <string_view>

namespace hostsim::cli {

extern const std::string_view kReportStyle;
extern const std::string_view kReportScript;  // its SHA-256 is the page's whole script policy

}  // namespace hostsim::cli
