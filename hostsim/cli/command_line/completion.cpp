// bash: a function over COMP_WORDS and compgen; zsh: one _arguments call.
#include "hostsim/cli/command_line/completion.h"

#include "hostsim/cli/command_line/options.h"

namespace hostsim::cli {
namespace {

// The options every parser adds beside the table.
constexpr std::string_view kBuiltIn[] = {"-h", "--help", "--version"};

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

std::string BashScript() {
  std::string names;
  for (std::string_view name : kBuiltIn) names += (names.empty() ? "" : " ") + std::string(name);
  std::string fixed;  // one case per option with a value
  std::string free;
  for (const OptionSummary& option : OptionSummaries()) {
    names += " " + option.name;
    if (!option.takesValue) continue;
    if (option.files) {
      fixed += "    " + option.name + ") COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n";
    } else if (option.name == "--ways") {  // a list: complete its last item
      fixed += "    " + option.name +
               ") local head=''; [[ $cur == *,* ]] && head=\"${cur%,*},\"\n"
               "      COMPREPLY=($(compgen -P \"$head\" -W '" + Joined(option.values) +
               "' -- \"${cur##*,}\")); compopt -o nospace 2>/dev/null; return 0 ;;\n";
    } else if (!option.values.empty()) {
      fixed += "    " + option.name + ") COMPREPLY=($(compgen -W '" + Joined(option.values) + "' -- \"$cur\")); return ;;\n";
    } else {
      free += (free.empty() ? "" : "|") + option.name;
    }
  }
  return "# bash completion for hostsim, written by hostsim --completion bash from its options.\n"
         "_hostsim() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
         "  # --option=value comes as three words: the option, =, the value\n"
         "  if [[ $cur == = ]]; then cur=''; elif [[ $prev == = && $COMP_CWORD -ge 2 ]]; then "
         "prev=${COMP_WORDS[COMP_CWORD-2]}; fi\n"
         "  case $prev in\n" +
         fixed + "    " + free +
         ") COMPREPLY=(); return ;;\n"
         "  esac\n"
         "  if [[ $cur == -* ]]; then\n"
         "    COMPREPLY=($(compgen -W '" + names + "' -- \"$cur\"))\n"
         "  else\n"
         "    COMPREPLY=($(compgen -f -- \"$cur\"))  # PLUGIN: a library\n"
         "  fi\n"
         "}\n"
         "complete -o filenames -F _hostsim hostsim\n";
}

// Text inside an _arguments entry's [...] or after its ':': no brackets,
// colons or quotes of its own.
std::string ZshText(const std::string& text) {
  std::string out;
  for (char c : text.substr(0, text.find_first_of(";:("))) {
    if (c == '[' || c == ']') continue;
    if (c == '\'') {
      out += "'\\''";
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string ZshScript() {
  std::string entries;
  for (const OptionSummary& option : OptionSummaries()) {
    std::string entry = std::string(option.repeated ? "*" : "") + option.name + (option.takesValue ? "=" : "") + "[" +
                       ZshText(option.help) + "]";
    if (option.takesValue) {
      std::string value = option.name.substr(2);
      if (option.files) {
        entry += ":" + value + ":_files";
      } else if (option.name == "--ways") {
        entry += ":" + value + ":_sequence compadd - " + Joined(option.values);
      } else if (!option.values.empty()) {
        entry += ":" + value + ":(" + Joined(option.values) + ")";
      } else {
        entry += ":" + value + ": ";
      }
    }
    entries += "  '" + entry + "' \\\n";
  }
  return "#compdef hostsim\n"
         "# zsh completion for hostsim, written by hostsim --completion zsh from its options.\n"
         "_arguments -S \\\n"
         "  '(- *)'{-h,--help}'[show the help and exit]' \\\n"
         "  '(- *)--version[show the version and exit]' \\\n" +
         entries + "  '1:plug-in library:_files'\n";
}

}  // namespace

std::optional<std::string> CompletionScript(std::string_view shell) {
  if (shell == "bash") return BashScript();
  if (shell == "zsh") return ZshScript();
  return std::nullopt;
}

}  // namespace hostsim::cli
