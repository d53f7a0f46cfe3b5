// Rows of cells written as aligned columns, for a terminal.
#pragma once

#include <string>
#include <vector>

namespace hostsim::cli {

using TableRow = std::vector<std::string>;

// Each column as wide as its widest cell, two blanks between columns, each
// line led by `indent` and without trailing blanks.
std::string AlignedRows(const std::vector<TableRow>& rows, const std::string& indent = "");

}  // namespace hostsim::cli
