// Splitting the plug-in's output into lines within a bound.
#include "hostsim/output_lines.h"

namespace hostsim {

std::string NotKeptText(const NotKept& notKept) {
  if (notKept.lines == 0 && notKept.bytes == 0) return "";
  return "... " + std::to_string(notKept.lines) + (notKept.lines == 1 ? " more line, " : " more lines, ") +
         std::to_string(notKept.bytes) + (notKept.bytes == 1 ? " byte" : " bytes") + " not kept";
}

void OutputLines::Keep(std::string line, std::uint64_t cutBytes) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // Once one line is left out, so is every later one: what is kept is the start.
  if (captured_.notKept.lines > 0 || captured_.lines.size() >= kKeptLines || keptBytes_ + line.size() > kKeptBytes) {
    ++captured_.notKept.lines;
    captured_.notKept.bytes += line.size() + cutBytes;
    return;
  }
  keptBytes_ += line.size();
  captured_.notKept.bytes += cutBytes;
  captured_.lines.push_back(std::move(line));
}

void OutputLines::Take(std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\n');
    std::string_view piece = bytes.substr(0, end);
    std::size_t room = kLongestKeptLine - partial_.size();
    partial_.append(piece.substr(0, room));
    if (piece.size() > room) partialCut_ += piece.size() - room;
    hasPartial_ = true;
    if (end == std::string_view::npos) return;
    EndLine();
    bytes.remove_prefix(end + 1);
  }
}

void OutputLines::TakeLine(std::string_view line) {
  EndLine();
  if (line.ends_with('\n')) line.remove_suffix(1);
  std::uint64_t cut = line.size() > kLongestKeptLine ? line.size() - kLongestKeptLine : 0;
  Keep(std::string(line.substr(0, kLongestKeptLine)), cut);
}

void OutputLines::EndLine() {
  if (!hasPartial_) return;
  Keep(std::move(partial_), partialCut_);
  partial_.clear();
  partialCut_ = 0;
  hasPartial_ = false;
}

void OutputLines::Clear() { *this = OutputLines(); }

}  // namespace hostsim
