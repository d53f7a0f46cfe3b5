// The plug-in's output as lines, within a bound: bytes are split at line
// breaks, and past the bound lines and bytes are only counted. Every
// system's capture keeps its lines here, so the bound is the same everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hostsim {

// Kept of each stream: the first kKeptLines lines, as long as they hold at
// most kKeptBytes bytes together; of a line longer than kLongestKeptLine,
// its start. 200 MB of output costs hostsim about a megabyte.
inline constexpr std::size_t kKeptLines = 10000;
inline constexpr std::size_t kKeptBytes = std::size_t{1} << 20;
inline constexpr std::size_t kLongestKeptLine = 4096;

// What a bound left out.
struct NotKept {
  std::uint64_t lines = 0;  // whole lines not kept
  std::uint64_t bytes = 0;  // bytes not kept, theirs and those cut from long lines
  bool operator==(const NotKept&) const = default;
};

// The lines of one stream and what was not kept of it.
struct CapturedLines {
  std::vector<std::string> lines;
  NotKept notKept;
};

// "... 3 more lines, 120 bytes not kept", or "" when everything was kept.
std::string NotKeptText(const NotKept& notKept);

// Lines from a byte stream. Not locked: its owner orders the calls.
class OutputLines {
 public:
  // Bytes as written: a "\n" ends a line (a "\r" before it goes too).
  void Take(std::string_view bytes);
  // One whole line as written (a debugger-output call), whatever it holds.
  void TakeLine(std::string_view line);
  // A partial last line becomes a line: the end of a phase.
  void EndLine();
  void Clear();

  const CapturedLines& Captured() const { return captured_; }

 private:
  void Keep(std::string line, std::uint64_t cutBytes);

  CapturedLines captured_;
  std::string partial_;          // the start of a line not ended yet, at most kLongestKeptLine bytes
  std::uint64_t partialCut_ = 0;  // bytes of it past kLongestKeptLine
  bool hasPartial_ = false;
  std::size_t keptBytes_ = 0;
};

}  // namespace hostsim
