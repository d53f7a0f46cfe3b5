// Wrapping of the help text; hostsim.1 is read from the wrapped form.
#include "hostsim/cli/command_line/help_text.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace hostsim::cli {
namespace {

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream stream(text);
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

// Lays the words out from `first` (already holding the line's start) and
// continues on lines that open with `indent` blanks.
void Fill(std::string& out, std::string first, const std::vector<std::string>& words, std::size_t indent,
          std::size_t columns) {
  std::string line = std::move(first);
  bool lineHasWord = false;
  for (const std::string& word : words) {
    if (lineHasWord && line.size() + 1 + word.size() > columns) {
      out += line + "\n";
      line = std::string(indent, ' ');
      lineHasWord = false;
    }
    if (lineHasWord) line += ' ';
    line += word;
    lineHasWord = true;
  }
  out += line + "\n";
}

}  // namespace

std::string FitHelpToColumns(const std::string& help, std::size_t columns) {
  std::string out;
  std::istringstream lines(help);
  bool blank = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() && blank) continue;  // one blank line between blocks, however the parser spaces its groups
    blank = line.empty();
    if (line.size() <= columns) {
      out += line + "\n";
      continue;
    }
    if (!line.starts_with("  ")) {
      Fill(out, "", Words(line), 0, columns);
      continue;
    }
    // "  term  text": the term stays on its line, the text fills after it.
    std::size_t gap = line.find("  ", 2);
    std::size_t textStart = gap == std::string::npos ? std::string::npos : line.find_first_not_of(' ', gap);
    if (textStart == std::string::npos) {
      out += line + "\n";
      continue;
    }
    std::string head = line.substr(0, textStart);
    std::vector<std::string> words = Words(line.substr(textStart));
    if (head.size() >= columns / 2) {  // a long term: its text starts on the next line
      out += head.substr(0, head.find_last_not_of(' ') + 1) + "\n";
      head = std::string(kHelpTextColumn, ' ');
    }
    Fill(out, head, words, std::min(head.size(), kHelpTextColumn), columns);
  }
  return out;
}

}  // namespace hostsim::cli
