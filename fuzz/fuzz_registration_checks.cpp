// Fuzzes the registration checks over class-definition records built from
// the input: the record and its tables must stay byte for byte as they were,
// every line written must have one of the checks' forms with texts that the
// record holds, and a record without defects must write nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "plugin/class_definition.h"
#include "plugin/plugin_state.h"
#include "plugin/registration_checks.h"
#include "tests/seam/test_seam.h"

// The line checks stay out of the coverage feedback, so that the fuzzing
// explores the registration checks and not the fuzzer's own helpers.
#define DORVANE_NOT_COVERED __attribute__((no_sanitize("coverage")))

namespace {

using dorvane::AttributePair;
using dorvane::ClassDefinition;
using dorvane::ConstantDefinition;
using dorvane::DelegateDefinition;
using dorvane::EventDefinition;
using dorvane::FunctionSlot;
using dorvane::MethodDefinition;
using dorvane::PropertyDefinition;
using dorvane::fuzzing::Fail;
using dorvane::fuzzing::Require;

// Every text a record may hold. The per-cent signs catch a text used as a
// format; "(null)" is what the log writes for a missing text.
constexpr const char* kTexts[] = {
    nullptr,  "",       "Debugging", "debugging",     "double",        "Double",
    "DOUBLE", "Integer", "String",   "NSCalendarZVK", "superZVKclass", "zvkLower",
    "Handle", "Foo",    "Value As Integer", "copy as NSTimeZoneZVK", "100% %s %d %n",
    "kCFCalendarUnitEra = 2",
};
constexpr const char kNullText[] = "(null)";

constexpr std::uint32_t kFlags[] = {0,     0x2,   0x4,   0x6,   0x8,   0xC,     0x104,   0x204,
                                    0x308, 0x30A, 0x400, 0x404, 0x708, 0x40000, 0x40004, 0x108};
// Counts that only ever come with a null address.
constexpr std::uint64_t kDefectiveCounts[] = {1,     5,     999,         1000, 1001, 3999, 4000, 4001,
                                              10000, 10001, 0x100000001, std::numeric_limits<std::uint64_t>::max()};
constexpr std::size_t kBigTableCounts[] = {1001, 4001, 10001};
constexpr double kVersions[] = {0.0, 2010.0, 2019.02, 2020.01, 2020.02, 2025.01,
                                std::numeric_limits<double>::quiet_NaN()};

void MemberFunction(REALobject) {}
const FunctionSlot kFunction{&MemberFunction};
const std::uint8_t kOpaqueEntries[64] = {};  // enums and event instances: only their address is read

// --- The line forms, written as the checks' formats ----------------------

constexpr const char* kLineForms[] = {
    "Error: The class %s has the wrong kCurrentREALControlVersion: %d vs. %d",
    "Error: A class without name.",
    "Error: The class %s has the wrong forSystemUse value: %d",
    "Error: The class %s has the wrong propertyCount value: %d",
    "Error: The class %s has the wrong methodCount value: %d",
    "Error: The class %s has the wrong eventCount value: %d",
    "Error: The class %s has the wrong eventInstanceCount value: %d",
    "Error: The class %s has the wrong constantCount value: %d",
    "Error: The class %s has the wrong sharedPropertyCounttionCount value: %d",
    "Error: The class %s has the wrong sharedMethodCount value: %d",
    "Error: The class %s has the wrong attributeCount value: %d",
    "Error: The class %s has the wrong delegateCount value: %d",
    "Error: The class %s has the wrong enumCount value: %d",
    "Error: The class extension %s has wrong attributes: %d",
    "Warning: The subclass %s of %s has data size: %d",
    "Warning: iOS only class registered for old Xojo: %s",
    "Error: attribute count out of range for %s.%s: %d.",
    "Error: %s.%s has an attribute without name! Index: %d",
    "Error: %s.%s has an attribute without value! Name: %s Index: %d",
    "Error: method count out of range for %s: %d.",
    "Error: method %s.%d is NULL.",
    "Error: The method %s.%d has nil declaration.",
    "Error: The method %s.%s has nil function.",
    "Error: The method %s.%s has the wrong attributeCount value: %d",
    "Error: constant count out of range for %s: %d.",
    "Error: Constant %s.%d is NULL.",
    "Error: The constant %s.%d has nil declaration.",
    "Error: The constant %s.%s has the wrong attributeCount value: %d",
    "Error: event count out of range for %s: %d.",
    "Error: The event %s.%d has nil declaration.",
    "Error: The event %s.%s has the wrong attributeCount value: %d",
    "Error: delegate count out of range for %s: %d.",
    "Error: The delegate %s.%d has nil declaration.",
    "Warning: The delegate %s.%s has 0 for flags.",
    "Error: The delegate %s.%s has the wrong attributeCount value: %d",
    "Error: property count out of range for %s: %d.",
    "Error: The property %s.%d has nil name.",
    "Error: The property %s.%s has nil getter.",
    "Error: The property %s.%d has nil type.",
    "Error: The property %s.%s needs custom getter.",
    "Error: The property %s.%s has unaligned offset %d.",
    "Error: The property %s.%s needs custom setter.",
    "Error: The property %s.%s has editor.",
    "Error: The property %s.%s has wrong enumCount: %d",
    "Error: The property %s.%s has attributes: %d",
    "ZVK Debug: Console-safe method in console-unsafe class:  %s, %s",
    "ZVK Debug: Console-safe shared method in console-unsafe class:  %s, %s",
    "ZVK Debug: Console-safe property in console-unsafe class:  %s, %s",
    "ZVK Debug: Console-safe shared property in console-unsafe class:  %s, %s",
    "Error: Offset for variable too big: %s.%s %d %d",
};

// The rest of `line` after `text`, or null when the line does not go on so.
// Plain loops: libFuzzer intercepts memcmp for its feedback.
DORVANE_NOT_COVERED const char* AfterText(const char* line, const char* text) {
  for (; *text; ++text, ++line) {
    if (*line != *text) return nullptr;
  }
  return line;
}

// Whether `line` is `format` with each %s one of the record's texts (or the
// placeholder) and each %d a signed decimal number. Matched by hand: a regex
// engine built with the fuzzer's coverage would steer the fuzzing into itself.
DORVANE_NOT_COVERED bool MatchesForm(const char* format, const char* line) {
  while (*format) {
    if (format[0] == '%' && format[1] == 'd') {
      if (*line == '-') ++line;
      const char* digits = line;
      while (*line >= '0' && *line <= '9') ++line;
      if (line == digits) return false;
      format += 2;
      continue;
    }
    if (format[0] == '%' && format[1] == 's') {
      format += 2;
      const char* rest = AfterText(line, kNullText);
      if (rest && MatchesForm(format, rest)) return true;
      for (const char* text : kTexts) {
        rest = text ? AfterText(line, text) : nullptr;
        if (rest && MatchesForm(format, rest)) return true;
      }
      return false;
    }
    if (*line != *format) return false;
    ++format;
    ++line;
  }
  return *line == '\0';
}

// A hash of the line with every run of digits as one 0, so that lines that
// differ only in their numbers have one shape.
DORVANE_NOT_COVERED std::uint64_t ShapeOf(const char* line) {
  std::uint64_t hash = 14695981039346656037u;  // FNV-1a
  bool inDigits = false;
  for (const char* c = line; *c; ++c) {
    const bool digit = *c >= '0' && *c <= '9';
    if (digit && inDigits) continue;
    inDigits = digit;
    hash = (hash ^ static_cast<unsigned char>(digit ? '0' : *c)) * 1099511628211u;
  }
  return hash;
}

DORVANE_NOT_COVERED bool HasALineForm(const char* line) {
  for (const char* format : kLineForms) {
    if (MatchesForm(format, line)) return true;
  }
  return false;
}

// --- Records from the input ------------------------------------------------

// Owns every table of one record; deque elements never move once made.
struct Fixture {
  ClassDefinition record;
  std::deque<std::vector<AttributePair>> attributeTables;
  std::deque<std::vector<PropertyDefinition>> propertyTables;
  std::deque<std::vector<MethodDefinition>> methodTables;
  std::deque<std::vector<ConstantDefinition>> constantTables;
  std::deque<std::vector<EventDefinition>> eventTables;
  std::deque<std::vector<DelegateDefinition>> delegateTables;
};

// A copy of every byte the checks may read, to compare with afterwards.
struct Snapshot {
  std::vector<std::pair<const void*, std::vector<std::uint8_t>>> regions;

  template <typename Entry>
  void Add(const std::deque<std::vector<Entry>>& tables) {
    for (const auto& table : tables) Add(table.data(), table.size() * sizeof(Entry));
  }
  void Add(const void* address, std::size_t bytes) {
    const auto* first = static_cast<const std::uint8_t*>(address);
    regions.emplace_back(address, std::vector<std::uint8_t>(first, first + bytes));
  }
  bool Unchanged() const {
    for (const auto& [address, bytes] : regions) {
      if (!bytes.empty() && std::memcmp(address, bytes.data(), bytes.size()) != 0) return false;
    }
    return true;
  }
};

Snapshot Take(const Fixture& fixture) {
  Snapshot snapshot;
  snapshot.Add(&fixture.record, sizeof fixture.record);
  snapshot.Add(fixture.attributeTables);
  snapshot.Add(fixture.propertyTables);
  snapshot.Add(fixture.methodTables);
  snapshot.Add(fixture.constantTables);
  snapshot.Add(fixture.eventTables);
  snapshot.Add(fixture.delegateTables);
  return snapshot;
}

bool ContainsZVK(const char* text) { return text && std::strstr(text, "ZVK"); }

bool IsDoubleType(const char* type) {
  if (!type) return false;
  std::string lower(type);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower == "double";
}

class RecordMaker {
 public:
  RecordMaker(FuzzedDataProvider& input, Fixture& fixture, bool clean)
      : input_(input), fixture_(fixture), clean_(clean) {}

  void Make() {
    ClassDefinition& r = fixture_.record;
    r.version = Rarely() ? input_.ConsumeIntegral<std::uint32_t>() : dorvane::kCurrentREALControlVersion;
    r.name = Text();
    r.superclassName = Text();
    r.dataSize = PickDataSize();
    r.forSystemUse = Rarely() ? input_.ConsumeIntegral<std::uint64_t>() : 0;
    r.constructor = Accessor();
    r.destructor = Accessor();
    r.flags = Flags();
    Table(fixture_.propertyTables, r.properties, r.propertyCount, [&] { return Property(); });
    Table(fixture_.methodTables, r.methods, r.methodCount, [&] { return Method(); });
    Table(fixture_.eventTables, r.events, r.eventCount, [&] { return Event(); });
    Opaque(r.eventInstances, r.eventInstanceCount);
    Table(fixture_.attributeTables, r.attributes, r.attributeCount, [&] { return Attribute(); });
    Table(fixture_.constantTables, r.constants, r.constantCount, [&] { return Constant(); });
    Table(fixture_.propertyTables, r.sharedProperties, r.sharedPropertyCount, [&] { return Property(); });
    Table(fixture_.methodTables, r.sharedMethods, r.sharedMethodCount, [&] { return Method(); });
    Table(fixture_.delegateTables, r.delegates, r.delegateCount, [&] { return Delegate(); });
    Opaque(r.enums, r.enumCount);
    if (clean_) MakeClean();
  }

 private:
  bool Rarely() { return !clean_ && input_.ConsumeIntegralInRange<int>(0, 7) == 0; }

  const char* Text() {
    const char* text = input_.PickValueInArray(kTexts);
    return clean_ && !text ? "Foo" : text;
  }

  std::uint32_t Flags() {
    return input_.ConsumeIntegralInRange<int>(0, 15) == 0 ? input_.ConsumeIntegral<std::uint32_t>()
                                                          : input_.PickValueInArray(kFlags);
  }

  std::uint64_t PickDataSize() {
    switch (input_.ConsumeIntegralInRange<int>(0, 7)) {
      case 0: return 0;
      case 1: return input_.ConsumeIntegral<std::uint64_t>();
      case 2: return 3;
      default: return 8 * input_.ConsumeIntegralInRange<std::uint64_t>(0, 4);
    }
  }

  FunctionSlot Accessor() {
    switch (input_.ConsumeIntegralInRange<int>(0, 2)) {
      case 0: return clean_ ? kFunction : FunctionSlot{};
      case 1: return dorvane::kStoredValue;
      default: return kFunction;
    }
  }

  std::int64_t Offset() {
    switch (input_.ConsumeIntegralInRange<int>(0, 5)) {
      case 0: return input_.ConsumeIntegral<std::int64_t>();
      case 1: return std::int64_t{1} << 32 | 4;  // only the low 32 bits count
      case 2: return -4;
      case 3: return 5 + input_.ConsumeIntegralInRange<int>(0, 2);
      default: return 4 * input_.ConsumeIntegralInRange<int>(0, 3);
    }
  }

  // The table's address and count: mostly empty or a few real entries,
  // sometimes a defect. A count above the entries stored only ever comes
  // with a null address, which the checks must not read.
  template <typename Entry, typename MakeEntry>
  void Table(std::deque<std::vector<Entry>>& store, Entry*& table, std::uint64_t& count, MakeEntry make) {
    const int mode = input_.ConsumeIntegralInRange<int>(0, clean_ ? 11 : 15);
    std::size_t entries = 0;
    if (mode >= 6 && mode <= 11) entries = input_.ConsumeIntegralInRange<std::size_t>(1, 4);
    if (mode == 12) {
      table = nullptr;
      count = input_.PickValueInArray(kDefectiveCounts);
      return;
    }
    if (mode == 13) entries = 1;  // present, but with count 0
    if (mode == 15) {
      // At most one big table per record, and rarely: its lines are many.
      const bool big = !madeBigTable_ && input_.ConsumeIntegralInRange<int>(0, 15) == 0;
      entries = big ? input_.PickValueInArray(kBigTableCounts) : 1;
      madeBigTable_ = madeBigTable_ || big;
    }
    if (entries == 0) {
      table = nullptr;
      count = mode == 14 ? input_.ConsumeIntegralInRange<std::uint64_t>(0, 3) : 0;
      return;
    }
    auto& stored = store.emplace_back();
    if (mode == 15) {
      stored.assign(entries, make());  // one entry many times: the walks' limits, not their contents
    } else {
      for (std::size_t i = 0; i < entries; ++i) stored.push_back(make());
    }
    table = stored.data();
    count = mode == 13 ? 0 : stored.size();
  }

  template <typename Pointer>
  void Opaque(Pointer& address, std::uint64_t& count) {
    switch (input_.ConsumeIntegralInRange<int>(0, clean_ ? 1 : 3)) {
      case 0: address = nullptr; count = 0; break;
      case 1: address = kOpaqueEntries; count = input_.ConsumeIntegralInRange<std::uint64_t>(1, 1000); break;
      case 2: address = nullptr; count = input_.PickValueInArray(kDefectiveCounts); break;
      default: address = kOpaqueEntries; count = input_.ConsumeIntegral<std::uint64_t>(); break;
    }
  }

  AttributePair Attribute() { return {Text(), Text()}; }

  template <typename Entry>
  void Attributes(Entry& entry) {
    Table(fixture_.attributeTables, entry.attributes, entry.attributeCount, [&] { return Attribute(); });
  }

  // Attribute tables inside attribute-holding entries use const pointers.
  template <typename Entry, typename MakeEntry>
  void Table(std::deque<std::vector<Entry>>& store, const Entry*& table, std::uint64_t& count, MakeEntry make) {
    Entry* writable = nullptr;
    Table(store, writable, count, make);
    table = writable;
  }

  PropertyDefinition Property() {
    PropertyDefinition p;
    p.name = Text();
    p.type = Text();
    p.flags = Flags();
    p.getter = Accessor();
    p.setter = Accessor();
    p.param = Offset();
    p.editor = Rarely() ? kOpaqueEntries : nullptr;
    Opaque(p.enums, p.enumCount);
    Attributes(p);
    return p;
  }

  MethodDefinition Method() {
    MethodDefinition m;
    m.function = Accessor();
    m.setterFunction = Accessor();
    m.declaration = Text();
    m.flags = Flags();
    Attributes(m);
    return m;
  }

  ConstantDefinition Constant() {
    ConstantDefinition c;
    c.declaration = Text();
    Attributes(c);
    return c;
  }

  EventDefinition Event() {
    EventDefinition e;
    e.declaration = Text();
    Attributes(e);
    return e;
  }

  DelegateDefinition Delegate() {
    DelegateDefinition d;
    d.declaration = Text();
    d.flags = Flags();
    Attributes(d);
    return d;
  }

  // Removes the defects that need more than one field to see: stored
  // properties that the host cannot serve, a ZVK superclass with data, an
  // iOS-only class, console-safe members of a class with other flags.
  void MakeClean() {
    ClassDefinition& r = fixture_.record;
    if (r.flags == dorvane::kFlagIOSOnly) r.flags |= dorvane::kFlagConsoleSafe;
    if (ContainsZVK(r.superclassName)) r.superclassName = "Object";
    for (auto& table : fixture_.methodTables) {
      for (MethodDefinition& m : table) {
        if (m.function.IsStoredValue()) m.function = kFunction;
        MakeNotConsoleSafe(m.flags);
      }
    }
    std::int64_t largestEnd = 0;
    for (auto& table : fixture_.propertyTables) {
      for (PropertyDefinition& p : table) {
        if (p.getter.IsStoredValue() || p.setter.IsStoredValue()) {
          if (IsDoubleType(p.type)) p.type = "Integer";
          p.param = (p.param & ~std::int64_t{0xFFFFFFFF}) | (4 * (p.param & 3));  // aligned, high bits kept
          largestEnd = std::max<std::int64_t>(largestEnd, static_cast<std::int32_t>(p.param) + 4);
        }
        if (!(p.name && std::strcmp(p.name, "Debugging") == 0)) MakeNotConsoleSafe(p.flags);
      }
    }
    if (static_cast<std::int64_t>(r.dataSize) < largestEnd) r.dataSize = static_cast<std::uint64_t>(largestEnd);
    for (auto& table : fixture_.delegateTables) {
      for (DelegateDefinition& d : table) {
        if (d.flags == 0) d.flags = 0x1;
      }
    }
  }

  // In a class with flags beyond kFlagConsoleSafe, no member may be console-safe.
  void MakeNotConsoleSafe(std::uint32_t& flags) {
    if ((fixture_.record.flags & ~dorvane::kFlagConsoleSafe) == 0) return;
    if ((flags & 0x70C) == dorvane::kFlagConsoleSafe) flags |= 0x8;
  }

  FuzzedDataProvider& input_;
  Fixture& fixture_;
  bool clean_;
  bool madeBigTable_ = false;
};

// MakeClean leaves every property named "Debugging" console-safe, which only
// a shared property may be; instance properties of that name are settled here.
void MakeInstancePropertiesNotConsoleSafe(Fixture& fixture) {
  ClassDefinition& r = fixture.record;
  if ((r.flags & ~dorvane::kFlagConsoleSafe) == 0 || !r.properties) return;
  for (std::uint64_t i = 0; i < r.propertyCount; ++i) {
    std::uint32_t& flags = r.properties[i].flags;
    if ((flags & 0x70C) == dorvane::kFlagConsoleSafe) flags |= 0x8;
  }
}

// What the lines of the current input came to.
struct LineRecord {
  std::size_t count = 0;
  std::string first;
  std::unordered_set<std::uint64_t> shapesMatched;
};

LineRecord& Lines() {
  static LineRecord record;
  return record;
}

// Checks each line as it is written. Big tables write the same line for many
// entries apart from the numbers: one line of each shape is matched.
void CheckLine(const char* line) {
  LineRecord& lines = Lines();
  if (lines.count++ == 0) lines.first = line;
  if (!lines.shapesMatched.insert(ShapeOf(line)).second) return;
  if (!HasALineForm(line)) Fail(std::string("a line of no check's form: ") + std::string(line).substr(0, 200));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dorvane::test_seam::SetDebugLineSink(&CheckLine);
  FuzzedDataProvider input(data, size);
  const bool clean = input.ConsumeIntegralInRange<int>(0, 3) == 0;
  dorvane::hostVersion = input.PickValueInArray(kVersions);

  Fixture fixture;
  RecordMaker(input, fixture, clean).Make();
  if (clean) MakeInstancePropertiesNotConsoleSafe(fixture);
  const Snapshot before = Take(fixture);

  Lines() = LineRecord{};
  dorvane::CheckClassDefinition(fixture.record);

  Require(before.Unchanged(), "the checks changed the record or one of its tables");
  if (clean && Lines().count) Fail("a record without defects wrote: " + Lines().first);
  return 0;
}
