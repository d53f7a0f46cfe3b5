// Fuzz calls drawn from declared types.
#include "hostsim/cli/modes/fuzz_calls.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "hostsim/declaration.h"
#include "hostsim/member_expression.h"
#include "hostsim/vocabulary.h"

namespace hostsim::cli {
namespace {

using nlohmann::json;

// splitmix64: fixed arithmetic, so a seed means the same calls everywhere
// (the standard distributions may differ between libraries).
struct Generator {
  std::uint64_t state;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::size_t Below(std::size_t bound) { return static_cast<std::size_t>(Next() % bound); }
  template <typename Table>
  const auto& Pick(const Table& table) {
    return table[Below(std::size(table))];
  }
};

std::uint64_t MemberSeed(std::uint64_t seed, std::string_view name) {
  std::uint64_t hash = 0xCBF29CE484222325ull ^ seed;  // FNV-1a over the name, from the seed
  for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
  return hash;
}

constexpr std::string_view kIntegers[] = {
    "0", "1", "-1", "2", "7", "255", "256", "65535", "65536",
    "2147483647", "-2147483648", "2147483648", "-2147483649", "4294967295", "4294967296",
    "9223372036854775807", "-9223372036854775808", "-9223372036854775807",
};

// The Double row of the fuzz table in docs/validator-fuzz-versions-lint.md:
// each literal is exact (2^53 is the last integer below which every integer
// is a double; 2^53 + 1 is none).
constexpr std::string_view kDoubles[] = {
    "0.0",  "-0.0", "1.0", "-1.0",  "1.5",  "-1.5", "0.1", "nan", "-nan", "inf", "-inf",
    "1.7976931348623157e+308", "-1.7976931348623157e+308", "2.2250738585072014e-308", "4.9406564584124654e-324",
    "2019.02", "9007199254740992.0", "-9007199254740992.0",
};

// Empty, plain, quoted, long, and bytes that are no valid text in one
// encoding or another: what a host string may carry.
constexpr std::string_view kStrings[] = {
    R"("")",          R"("a")",                 R"("Europe/Paris")", R"("say ""hi""")", R"(" ")",
    R"(x"00")",       R"(x"410042")",           R"(x"FF")",          R"(x"FEFF")",      R"(x"C0AF")",
    R"(x"E282")",     R"(x"EDA080")",           R"(x"EDB080")",      R"(x"F4908080")",  R"(x"F09F9880")",
    R"(x"C3A9")",     R"(x"E9")",               R"(x"FFFE4100")",    R"(x"0041D800")",  R"(x"0000D800")",
    R"(x"41000000")", R"(x"FFFE000041000000")", R"(x"80")",          R"(x"BF")",        R"(x"F8888080")",
};

// Bytes in the other encodings, each malformed there or at its edge: odd
// lengths, lone and reversed surrogates, beyond U+10FFFF, bytes above 0x7F
// in ASCII, a NUL and the highest byte in the 8-bit sets.
constexpr std::string_view kEncodedStrings[] = {
    R"(x"41" as UTF-16)",          R"(x"00D8" as UTF-16)",          R"(x"00DC00D8" as UTF-16)",
    R"(x"FFFE4100" as UTF-16)",    R"(x"" as UTF-16)",              R"(x"410000" as UTF-32)",
    R"(x"00D80000" as UTF-32)",    R"(x"00001100" as UTF-32)",      R"(x"FFFFFFFF" as UTF-32)",
    R"(x"80" as US-ASCII)",        R"(x"41FF00" as US-ASCII)",      R"(x"FF00E9" as ISO Latin-1)",
    R"(x"81" as Windows Latin-1)", R"(x"8D9D" as Windows Latin-1)", R"(x"FF00" as Mac Roman)",
    R"(x"EDA080" as UTF-8)",
};

constexpr std::size_t kLongStringBytes = 70000;  // beyond 16-bit lengths and the log's line

std::string StringLiteral(Generator& generator) {
  switch (generator.Below(10)) {
    case 0: return "\"" + std::string(kLongStringBytes, 'a') + "\"";
    case 1: {  // long and malformed: many lone continuation bytes
      std::string hex = "x\"";
      for (std::size_t i = 0; i < kLongStringBytes / 8; ++i) hex += "80";
      return hex + "\"";
    }
    case 2: {  // random bytes
      std::string hex = "x\"";
      std::size_t length = generator.Below(40);
      static constexpr char kHex[] = "0123456789ABCDEF";
      for (std::size_t i = 0; i < length; ++i) {
        std::uint64_t byte = generator.Next() & 0xFF;
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0xF];
      }
      return hex + "\"";
    }
    case 3:
    case 4: return std::string(generator.Pick(kEncodedStrings));
    default: return std::string(generator.Pick(kStrings));
  }
}

// --- Edge values of the host's sized scalar types (Int8 ... UInt64, Color,
// Currency, Single, Ptr, CString, WString) ---

// The limits of a sized integer type and the values next to them, all inside
// its range (hostsim refuses a value outside it before the call).
std::string SizedIntegerLiteral(NativeType type, Generator& generator) {
  if (type.bytes >= 8 && type.isSigned && !type.currency) return std::string(generator.Pick(kIntegers));
  if (type.currency && generator.Below(2) == 0) {  // a decimal is the amount, an integer its ten-thousandths
    constexpr std::string_view kAmounts[] = {"0.0001", "-0.0001", "0.5", "1.5", "-1.5", "12345.6789",
                                             "922337203685.4775"};
    return std::string(generator.Pick(kAmounts));
  }
  if (type.currency) return std::string(generator.Pick(kIntegers));
  std::int64_t low = 0, high = 0;
  if (type.bytes >= 8) {
    high = INT64_MAX;  // UInt64: what an Integer literal can name
  } else if (type.isSigned) {
    high = (std::int64_t{1} << (8 * type.bytes - 1)) - 1;
    low = -high - 1;
  } else {
    high = (std::int64_t{1} << (8 * type.bytes)) - 1;
  }
  const std::int64_t edges[] = {low, low + 1, 0, 1, high / 2, high - 1, high, type.isSigned ? -1 : 2};
  return std::to_string(generator.Pick(edges));
}

constexpr std::string_view kSingles[] = {
    "0.0", "-0.0", "1.0", "-1.5", "nan", "inf", "-inf", "3.4028234663852886e+38", "-3.4028234663852886e+38",
    "1.1754943508222875e-38", "1.401298464324817e-45", "16777217.0", "0.1",
};

// A pointer type's values: nil, and for CString and WString text (an
// address of Ptr's own would only make a correct plug-in crash).
std::string PointerLiteral(NativeType type, Generator& generator) {
  if (type.text == PointedText::kNone || generator.Below(5) == 0) return "nil";
  constexpr std::string_view kTexts[] = {R"("")", R"("a")", R"("Europe/Paris")", R"("say ""hi""")",
                                         "\"caf\xC3\xA9\"", "\"\xF0\x9F\x98\x80\""};
  if (generator.Below(10) == 0) return "\"" + std::string(kLongStringBytes, 'a') + "\"";
  return std::string(generator.Pick(kTexts));
}

// --- end of the sized scalar types ---

// The classes whose objects a declared type takes: the class itself and
// those that derive from it, Object and Variant taking any.
std::vector<std::string> TakenClasses(const std::string& type, const std::vector<std::string>& classes) {
  std::vector<std::string> taken;
  bool any = EqualsIgnoringCase(type, "Object") || EqualsIgnoringCase(type, "Variant");
  for (const std::string& name : classes) {
    if (any || EqualsIgnoringCase(name, type)) taken.push_back(name);
  }
  return taken;
}

std::string ArgumentLiteral(const std::string& type, Generator& generator, const std::vector<std::string>& classes) {
  switch (KindOfType(type)) {
    case ValueKind::kInteger: return SizedIntegerLiteral(NativeTypeOf(type), generator);
    case ValueKind::kSingle: return std::string(generator.Pick(kSingles));
    case ValueKind::kPointer: return PointerLiteral(NativeTypeOf(type), generator);
    case ValueKind::kDouble: return std::string(generator.Pick(kDoubles));
    case ValueKind::kBoolean: return generator.Below(2) == 0 ? "True" : "False";
    case ValueKind::kString: return generator.Below(10) == 0 ? "nil" : StringLiteral(generator);
    case ValueKind::kObject: {
      std::vector<std::string> taken = TakenClasses(type, classes);
      if (taken.empty() || generator.Below(3) == 0) return "nil";
      return "new " + taken[generator.Below(taken.size())];
    }
    case ValueKind::kArray:
    case ValueKind::kNone: break;
  }
  return "nil";
}

std::string PlainLiteral(const std::string& type) {
  switch (KindOfType(type)) {
    case ValueKind::kInteger: return "0";
    case ValueKind::kDouble:
    case ValueKind::kSingle: return "0.0";
    case ValueKind::kBoolean: return "False";
    case ValueKind::kString: return "\"\"";
    default: return "nil";
  }
}

std::string WithArguments(const std::string& name, const std::vector<std::string>& arguments) {
  if (arguments.empty()) return name;
  std::string text = name + "(";
  for (std::size_t i = 0; i < arguments.size(); ++i) text += (i == 0 ? "" : ", ") + arguments[i];
  return text + ")";
}

void AddMember(std::vector<FuzzMember>& members, const std::string& className, const json& entry, bool property) {
  FuzzMember member;
  std::string name = property ? entry["name"].get<std::string>()
                              : MemberName(entry["declaration"].get<std::string>());
  member.name = className + "." + name;
  if (entry.contains("overload")) member.name += "#" + std::to_string(entry["overload"].get<int>());
  if (property) {
    if (entry["getter"] == "none") return;
    if (entry["setter"] != "none") member.assignedType = entry["type"];
  } else {
    std::optional<Declaration> declaration = ParseDeclaration(entry["declaration"].get<std::string>());
    if (!declaration || !entry["function"].get<bool>()) return;  // the host checks name those
    for (const Parameter& parameter : declaration->parameters) member.parameters.push_back(parameter.type);
    member.required = declaration->RequiredCount();
    if (entry["assignable"].get<bool>() && declaration->parameters.empty()) member.assignedType = declaration->resultType;
  }
  members.push_back(std::move(member));
}

}  // namespace

std::vector<FuzzMember> FuzzMembers(const json& report) {
  std::vector<FuzzMember> members;
  for (const json& registered : report["classes"]) {
    std::string className = registered["name"];
    for (const json& entry : registered["properties"]) AddMember(members, className, entry, true);
    for (const json& entry : registered["methods"]) AddMember(members, className, entry, false);
    for (const json& entry : registered["sharedProperties"]) AddMember(members, className, entry, true);
    for (const json& entry : registered["sharedMethods"]) AddMember(members, className, entry, false);
  }
  return members;
}

std::string PlainCall(const FuzzMember& member) {
  std::vector<std::string> arguments;
  for (const std::string& type : member.parameters) arguments.push_back(PlainLiteral(type));
  return WithArguments(member.name, arguments);
}

std::vector<std::string> FuzzCalls(const FuzzMember& member, std::size_t count, std::uint64_t seed,
                                   const std::vector<std::string>& classes) {
  Generator generator{MemberSeed(seed, member.name)};
  std::vector<std::string> calls;
  calls.reserve(count);
  for (std::size_t n = 0; n < count; ++n) {
    if (!member.assignedType.empty() && (member.parameters.empty() && generator.Below(2) == 0)) {
      calls.push_back(member.name + " = " + ArgumentLiteral(member.assignedType, generator, classes));
      continue;
    }
    std::size_t given = member.required + generator.Below(member.parameters.size() - member.required + 1);
    std::vector<std::string> arguments;
    for (std::size_t i = 0; i < given; ++i) arguments.push_back(ArgumentLiteral(member.parameters[i], generator, classes));
    calls.push_back(WithArguments(member.name, arguments));
  }
  return calls;
}

std::string CallsDigest(const std::vector<std::string>& calls) {
  std::uint64_t hash = 0xCBF29CE484222325ull;
  auto take = [&](unsigned char byte) { hash = (hash ^ byte) * 0x100000001B3ull; };
  for (const std::string& call : calls) {
    for (char c : call) take(static_cast<unsigned char>(c));
    take('\n');
  }
  char text[32];
  std::snprintf(text, sizeof text, "fnv1a64:%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace hostsim::cli
