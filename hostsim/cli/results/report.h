// What one load showed, as one JSON document: the listing, the matrix and the
// lint are all drawn from it, in this process or read back from a child.
#pragma once

#include <nlohmann/json.hpp>

#include "hostsim/cli/command_line/options.h"
#include "hostsim/host.h"

namespace hostsim::cli {

// The shape of every --json document, described by hostsim.schema.json.
// Raise it whenever a field is added, removed or changes its meaning.
inline constexpr int kJsonSchemaVersion = 4;

// The document with schemaVersion and hostsimVersion (the tool's own) added.
nlohmann::json Stamped(nlohmann::json document);

// The host, the interface level, the classes, the diagnostic lines and the
// leak report of a loaded Host.
nlohmann::json LoadReport(Host& host, const ToolOptions& options);

// One member call: the line Describe() writes and its parts.
nlohmann::json CallReport(const CallOutcome& outcome);

// How a property's accessors reach its value: "read-write, stored at offset 0".
std::string PropertyAccess(const PropertyView& property);

// "0x308"
std::string Hex(std::uint64_t value);

}  // namespace hostsim::cli
