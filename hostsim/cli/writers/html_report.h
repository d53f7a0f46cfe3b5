// --report FILE.html: the document a run made (the listing's, --matrix's,
// --lint's, --sweep's or --fuzz's, or any mode's later) as one page that
// opens from disk with no network and no other file. The page holds the
// document as JSON data and one script of its own that draws it with text
// nodes only; its content security policy lets that script alone run, so
// nothing the plug-in wrote can run or become markup.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "hostsim/cli/command_line/options.h"
#include "hostsim/cli/writers/junit.h"

namespace hostsim::cli {

// What the page says of the run beside its document.
struct ReportRun {
  std::string plugin;
  JUnitProperties properties;  // the host options and bounds, as --junit names them
  int status = 0;              // hostsim's exit status
};

// The page. It draws the keys of the document it knows ("classes" of a
// listing, "matrix", "lint", "sweep", "fuzz"); any other key as a tree of its
// values, and an array "findings" under it as findings, so a new mode shows
// without a change here. The sweep's paths may carry "calls" and its
// findings "trace" (SweepReportDocument).
std::string HtmlReport(const nlohmann::json& document, const ReportRun& run);

// The JSON text of `value` safe inside <script type="application/json">:
// '<', '>', '&', U+2028 and U+2029 written as \u escapes, bytes that are no
// UTF-8 as json_text.h keeps them. JSON.parse gives the same value back.
std::string ScriptSafeJson(const nlohmann::json& value);

// Writes the page to options.report when it is set; otherwise nothing.
// Returns one line when the file cannot be written.
std::optional<std::string> WriteHtmlReport(const ToolOptions& options, const nlohmann::json& document, int status);

}  // namespace hostsim::cli
