// The page of --report: its fixed markup, the policy that names its script's
// hash, the run and its document as escaped JSON data.
#include "hostsim/cli/writers/html_report.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "hostsim/cli/command_line/exit_status.h"
#include "hostsim/cli/writers/content_hash.h"
#include "hostsim/cli/writers/html_report_page.h"
#include "hostsim/cli/writers/json_text.h"
#include "hostsim/one_line.h"
#include "hostsim/utf8_path.h"

namespace hostsim::cli {
namespace {

using nlohmann::json;

std::string StatusMeaning(int status) {
  const std::string number = std::to_string(status);
  for (const ExitStatusMeaning& meaning : kExitStatusMeanings) {
    if (meaning.status == number) return std::string(meaning.meaning);
  }
  if (status > 128) return "stopped by signal " + std::to_string(status - 128);
  return "";
}

}  // namespace

std::string ScriptSafeJson(const json& value) {
  const std::string text = DocumentText(value, -1);
  std::string safe;
  safe.reserve(text.size() + text.size() / 16);
  // These characters stand only inside strings in JSON text, where a \u
  // escape means the same.
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char byte = text[at];
    if (byte == '<') {
      safe += "\\u003c";
    } else if (byte == '>') {
      safe += "\\u003e";
    } else if (byte == '&') {
      safe += "\\u0026";
    } else if (byte == '\xE2' && at + 2 < text.size() && text[at + 1] == '\x80' &&
               (text[at + 2] == '\xA8' || text[at + 2] == '\xA9')) {
      safe += text[at + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      at += 2;
    } else {
      safe += byte;
    }
  }
  return safe;
}

std::string HtmlReport(const json& document, const ReportRun& run) {
  json properties = json::array();
  for (const auto& [name, value] : run.properties) properties.push_back({name, value});
  const json data = {{"plugin", run.plugin},
                     {"properties", properties},
                     {"status", run.status},
                     {"statusMeaning", StatusMeaning(run.status)},
                     {"document", document}};
  const std::string_view script = kReportScript;
  return std::string("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n") +
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'sha256-" +
         Sha256Base64(script) +
         "'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<title>hostsim report</title>\n<style>" +
         std::string(kReportStyle) + "</style>\n</head>\n<body>\n" +
         "<noscript>This page draws its results with its own script; the data is in the "
         "hostsim-data element of its source.</noscript>\n"
         "<main id=\"report\"></main>\n"
         "<script type=\"application/json\" id=\"hostsim-data\">" +
         ScriptSafeJson(data) + "</script>\n<script>" + std::string(script) + "</script>\n</body>\n</html>\n";
}

std::optional<std::string> WriteHtmlReport(const ToolOptions& options, const json& document, int status) {
  if (options.report.empty()) return std::nullopt;
  std::ofstream file(PathFromUtf8(options.report), std::ios::binary | std::ios::trunc);  // UTF-8 on every system
  if (file) file << HtmlReport(document, {options.plugin, RunProperties(options), status});
  if (file) file.close();
  if (!file) return "--report " + Echo(options.report) + ": cannot write the file: " + std::strerror(errno);
  return std::nullopt;
}

}  // namespace hostsim::cli
