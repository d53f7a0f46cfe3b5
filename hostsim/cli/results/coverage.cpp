// What a run reached: argument classes, answer kinds, the members and entries
// no call reached, and their JSON, text and JUnit properties.
#include "hostsim/cli/results/coverage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "hostsim/cli/modes/fuzz_calls.h"
#include "hostsim/cli/writers/counted.h"
#include "hostsim/declaration.h"
#include "hostsim/encodings.h"
#include "hostsim/member_expression.h"

namespace hostsim::cli {
namespace {

using nlohmann::json;

bool ValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > bytes.size() || (length == 2 && lead < 0xC2) || (length == 4 && lead > 0xF4)) {
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    const auto second = static_cast<unsigned char>(bytes[i + 1 < bytes.size() ? i + 1 : i]);
    if (length == 3 && ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0))) return false;
    if (length == 4 && ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90))) return false;
    i += length;
  }
  return true;
}

std::string IntegerClass(std::int64_t value) {
  if (value == 0) return "zero";
  if (value == std::numeric_limits<std::int64_t>::min() || value == std::numeric_limits<std::int64_t>::max()) {
    return "64-bit limit";
  }
  for (std::int64_t edge : {std::int64_t{255}, std::int64_t{256}, std::int64_t{65535}, std::int64_t{65536},
                            std::int64_t{INT32_MAX}, std::int64_t{INT32_MIN}, std::int64_t{UINT32_MAX},
                            std::int64_t{INT32_MAX} + 1, std::int64_t{INT32_MIN} - 1, std::int64_t{UINT32_MAX} + 1}) {
    if (value == edge) return "8, 16 or 32-bit edge";
  }
  return value < 0 ? "negative" : "positive";
}

std::string RealClass(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return "infinity";
  if (value == 0) return "zero";
  if (std::fpclassify(value) == FP_SUBNORMAL || std::fabs(value) == std::numeric_limits<double>::max() ||
      std::fabs(value) == std::numeric_limits<double>::min()) {
    return "extreme";
  }
  return "finite";
}

std::string TextClass(std::string_view bytes, std::uint32_t encoding) {
  const std::string in = encoding == kEncodingUTF8 ? "" : " in " + EncodingLabel(encoding);
  if (bytes.empty()) return "empty text" + in;
  if (bytes.size() > 65535) return "long text" + in;
  if (encoding == kEncodingUTF8 && !ValidUtf8(bytes)) return "malformed UTF-8";
  if (encoding == kEncodingUTF8 && bytes.find('\0') != std::string_view::npos) return "text with NUL";
  return "text" + in;
}

struct ClassOfValue {
  std::string operator()(const Nil&) const { return "nil"; }
  std::string operator()(std::int64_t value) const { return IntegerClass(value); }
  std::string operator()(double value) const { return RealClass(value); }
  std::string operator()(bool) const { return "boolean"; }
  std::string operator()(const std::string& bytes) const { return TextClass(bytes, kEncodingUTF8); }
  std::string operator()(const ObjectRef&) const { return "object"; }
  std::string operator()(const EncodedText& text) const { return TextClass(text.bytes, text.encoding); }
};

std::string LiteralClass(const Literal& literal) {
  if (const auto* made = std::get_if<NewInstanceOf>(&literal)) return "object of " + made->className;
  return std::visit(ClassOfValue{}, std::get<Value>(literal));
}

// "Class.member" of a member name, without its "#N".
std::string BareName(const std::string& name) { return name.substr(0, name.find('#')); }

std::string Joined(const json& items) {
  std::string text;
  for (const json& item : items) text += (text.empty() ? "" : ", ") + item.get<std::string>();
  return text;
}

}  // namespace

std::string ArgumentClass(std::string_view literal) {
  std::optional<Literal> parsed = ParseLiteral(literal);
  return parsed ? LiteralClass(*parsed) : "unreadable";
}

std::string AnswerKind(const std::string& resultType, const std::vector<std::string>& raised) {
  if (!raised.empty()) return "raised " + raised.front();
  return resultType.empty() ? "done" : resultType;
}

void NoteArguments(MemberReach& member, std::string_view call) {
  std::string error;
  std::optional<CallExpressionParts> parts = ParseCallExpression(call, error);
  if (!parts) return;
  std::vector<Literal> arguments = parts->arguments;
  if (parts->assignedValue) arguments = {*parts->assignedValue};
  if (member.arguments.size() < arguments.size()) member.arguments.resize(arguments.size());
  for (std::size_t i = 0; i < arguments.size(); ++i) member.arguments[i].insert(LiteralClass(arguments[i]));
}

std::vector<std::string> MembersNotCalled(const json& loadReport, const std::vector<std::string>& calls) {
  std::vector<FuzzMember> members = FuzzMembers(loadReport);
  std::vector<bool> called(members.size(), false);
  for (const std::string& call : calls) {
    std::string error;
    std::optional<CallExpressionParts> parts = ParseCallExpression(call, error);
    if (!parts) continue;
    const std::string named = parts->className + "." + parts->member;
    const std::size_t count = parts->assignedValue ? 1 : parts->arguments.size();
    for (std::size_t m = 0; m < members.size(); ++m) {
      const FuzzMember& member = members[m];
      if (named.find('#') != std::string::npos) {
        called[m] = called[m] || EqualsIgnoringCase(member.name, named);
        continue;
      }
      if (!EqualsIgnoringCase(BareName(member.name), named)) continue;
      const bool fits = parts->assignedValue ? !member.assignedType.empty()
                                             : count >= member.required && count <= member.parameters.size();
      called[m] = called[m] || fits;
    }
  }
  std::vector<std::string> left;
  for (std::size_t m = 0; m < members.size(); ++m) {
    if (!called[m]) left.push_back(members[m].name);
  }
  return left;
}

json CoverageJson(const Coverage& coverage) {
  json paths = json::array();
  for (const PathReach& path : coverage.paths) {
    json entries = json::array();
    for (const auto& [entry, reach] : path.entries) {
      entries.push_back({{"entry", entry}, {"calls", reach.calls}, {"waysFailed", reach.waysFailed}});
    }
    paths.push_back({{"path", path.path}, {"entries", entries}});
  }
  json members = json::array();
  for (const MemberReach& member : coverage.members) {
    json arguments = json::array();
    for (const std::set<std::string>& classes : member.arguments) arguments.push_back(classes);
    members.push_back({{"member", member.member}, {"arguments", arguments}, {"answers", member.answers}});
  }
  json document = {{"paths", paths}, {"members", members}, {"membersNotCalled", coverage.membersNotCalled}};
  if (coverage.entriesNotCalled) document["entriesNotCalled"] = *coverage.entriesNotCalled;
  return document;
}

Coverage CoverageFromJson(const json& document) {
  Coverage coverage;
  if (!document.is_object()) return coverage;
  for (const json& path : document.value("paths", json::array())) {
    PathReach reach{path["path"], {}};
    for (const json& entry : path["entries"]) {
      reach.entries[entry["entry"]] = {entry["calls"], entry["waysFailed"].get<std::set<std::string>>()};
    }
    coverage.paths.push_back(std::move(reach));
  }
  for (const json& member : document.value("members", json::array())) {
    MemberReach reach{member["member"], {}, member["answers"].get<std::map<std::string, std::size_t>>()};
    for (const json& classes : member["arguments"]) reach.arguments.push_back(classes.get<std::set<std::string>>());
    coverage.members.push_back(std::move(reach));
  }
  coverage.membersNotCalled = document.value("membersNotCalled", std::vector<std::string>{});
  if (document.contains("entriesNotCalled")) coverage.entriesNotCalled = document["entriesNotCalled"];
  return coverage;
}

std::string CoverageText(const json& coverage) {
  std::string text = "Reached:\n";
  const json& notCalled = coverage["membersNotCalled"];
  text += "  members no call made: " + (notCalled.empty() ? std::string("none")
                                                          : "(" + std::to_string(notCalled.size()) + ") " + Joined(notCalled)) +
          "\n";
  if (coverage.contains("entriesNotCalled")) {
    const json& entries = coverage["entriesNotCalled"];
    text += "  entries resolved and never called: " + (entries.empty() ? std::string("none") : Joined(entries)) + "\n";
  }
  for (const json& path : coverage["paths"]) {
    text += "  " + path["path"].get<std::string>() + ":";
    if (path["entries"].empty()) text += " no host call";
    for (const json& entry : path["entries"]) {
      text += " " + entry["entry"].get<std::string>() + " x" + std::to_string(entry["calls"].get<std::size_t>());
      if (!entry["waysFailed"].empty()) text += " (" + Joined(entry["waysFailed"]) + ")";
      text += ";";
    }
    text += "\n";
  }
  for (const json& member : coverage["members"]) {
    text += "  " + member["member"].get<std::string>() + ":";
    for (std::size_t i = 0; i < member["arguments"].size(); ++i) {
      text += " argument " + std::to_string(i + 1) + " " + Joined(member["arguments"][i]) + ";";
    }
    text += " answers";
    for (const auto& [kind, count] : member["answers"].items()) {
      text += " " + kind + " x" + std::to_string(count.get<std::size_t>());
    }
    text += "\n";
  }
  return text;
}

std::string CoverageSummary(const json& coverage) {
  std::string text = "Reached: every member";
  const json& notCalled = coverage["membersNotCalled"];
  if (!notCalled.empty()) {
    text = "Reached: " + Counted(notCalled.size(), "member", "members") + " no call made";
  }
  if (coverage.contains("entriesNotCalled") && !coverage["entriesNotCalled"].empty()) {
    text += ", " + Counted(coverage["entriesNotCalled"].size(), "entry", "entries") + " resolved and never called";
  }
  return text + " (--verbose or --json for the rest)\n";
}

std::vector<std::pair<std::string, std::string>> CoverageProperties(const json& coverage) {
  std::vector<std::pair<std::string, std::string>> properties;
  properties.emplace_back("coverage.members-not-called", Joined(coverage["membersNotCalled"]));
  if (coverage.contains("entriesNotCalled")) {
    properties.emplace_back("coverage.entries-not-called", Joined(coverage["entriesNotCalled"]));
  }
  for (const json& path : coverage["paths"]) {
    for (const json& entry : path["entries"]) {
      properties.emplace_back("coverage.path." + path["path"].get<std::string>() + "." + entry["entry"].get<std::string>(),
                              std::to_string(entry["calls"].get<std::size_t>()) + " calls; failed: " +
                                  Joined(entry["waysFailed"]));
    }
  }
  for (const json& member : coverage["members"]) {
    const std::string name = "coverage.member." + member["member"].get<std::string>();
    for (std::size_t i = 0; i < member["arguments"].size(); ++i) {
      properties.emplace_back(name + ".argument-" + std::to_string(i + 1), Joined(member["arguments"][i]));
    }
    std::string answers;
    for (const auto& [kind, count] : member["answers"].items()) {
      answers += (answers.empty() ? "" : ", ") + kind + " x" + std::to_string(count.get<std::size_t>());
    }
    properties.emplace_back(name + ".answers", answers);
  }
  return properties;
}

}  // namespace hostsim::cli
