// Walks over the tables of a class-definition record, driven by the member
// kind: one walk for the declared members, one for properties, and the
// console-safe and offset walks.
#include "plugin/registration_check_walks.h"

#include <cstring>

#include "plugin/log.h"
#include "plugin/text_compare.h"

namespace dorvane {

namespace {

// The words that set one kind's lines apart, e.g. "method" in
// "Error: The method %s.%d has nil declaration.".
struct MemberKind {
  const char* word;
  const char* missingTableWord;  // "method" / "Constant" in "%s %s.%d is NULL."; null: no such line
};

constexpr MemberKind kMethodKind{"method", "method"};
constexpr MemberKind kConstantKind{"constant", "Constant"};
constexpr MemberKind kEventKind{"event", nullptr};
constexpr MemberKind kDelegateKind{"delegate", nullptr};
constexpr const char kPropertyWord[] = "property";

constexpr std::int64_t kStoredValueBytes = 4;  // the room a stored property needs

// What the declared-member walk reads from one entry, whatever its kind.
struct DeclaredMember {
  const char* declaration;
  bool lacksFunction;  // methods: no function to call
  bool lacksFlags;     // delegates: flags 0
  std::uint64_t attributeCount;
  const AttributePair* attributes;
};

DeclaredMember ViewOf(const MethodDefinition& entry) noexcept {
  return {entry.declaration, entry.function.IsNull(), false, entry.attributeCount, entry.attributes};
}
DeclaredMember ViewOf(const ConstantDefinition& entry) noexcept {
  return {entry.declaration, false, false, entry.attributeCount, entry.attributes};
}
DeclaredMember ViewOf(const EventDefinition& entry) noexcept {
  return {entry.declaration, false, false, entry.attributeCount, entry.attributes};
}
DeclaredMember ViewOf(const DelegateDefinition& entry) noexcept {
  return {entry.declaration, false, entry.flags == 0, entry.attributeCount, entry.attributes};
}

// A table longer than the walk limit is reported and not read at all.
bool CountIsWalkable(const char* word, const char* owner, std::uint64_t count) noexcept {
  if (count <= kWalkCountLimit) return true;
  DebugLog("Error: %s count out of range for %s: %d.", word, LogText(owner), LogNumber(count));
  return false;
}

template <typename Entry>
void WalkDeclaredMembers(const MemberKind& kind, const char* owner, const Entry* table,
                         std::uint64_t count) noexcept {
  if (!CountIsWalkable(kind.word, owner, count)) return;
  if (!table) {
    // An empty table is rightly null; only announced entries are missing.
    if (count != 0 && kind.missingTableWord) {
      DebugLog("Error: %s %s.%d is NULL.", kind.missingTableWord, LogText(owner), 0);
    }
    return;
  }
  for (std::uint64_t index = 0; index < count; ++index) {
    const DeclaredMember member = ViewOf(table[index]);
    if (!member.declaration) {
      DebugLog("Error: The %s %s.%d has nil declaration.", kind.word, LogText(owner), LogNumber(index));
    }
    if (member.lacksFunction) {
      DebugLog("Error: The %s %s.%s has nil function.", kind.word, LogText(owner),
               LogText(member.declaration));
    }
    if (member.lacksFlags) {
      DebugLog("Warning: The %s %s.%s has 0 for flags.", kind.word, LogText(owner),
               LogText(member.declaration));
    }
    if (!PairIsWellFormed(member.attributes, member.attributeCount, kTableCountLimit)) {
      DebugLog("Error: The %s %s.%s has the wrong attributeCount value: %d", kind.word, LogText(owner),
               LogText(member.declaration), LogNumber(member.attributeCount));
    }
    WalkAttributes(owner, member.declaration, member.attributes, member.attributeCount);
  }
}

// A stored Double needs an accessor of its own; any other stored value must
// sit on a 4-byte boundary.
void CheckStoredAccessor(const char* owner, const PropertyDefinition& property,
                         const char* accessorWord) noexcept {
  if (EqualsIgnoringCase(property.type, "double")) {
    DebugLog("Error: The property %s.%s needs custom %s.", LogText(owner), LogText(property.name),
             accessorWord);
  } else if ((static_cast<std::uint32_t>(property.param) & 3u) != 0) {
    DebugLog("Error: The property %s.%s has unaligned offset %d.", LogText(owner),
             LogText(property.name), LogNumber(static_cast<std::uint64_t>(property.param)));
  }
}

void CheckProperty(const char* owner, const PropertyDefinition& property, std::uint64_t index) noexcept {
  const char* name = LogText(property.name);
  if (!property.name) DebugLog("Error: The property %s.%d has nil name.", LogText(owner), LogNumber(index));
  if (property.getter.IsNull()) DebugLog("Error: The property %s.%s has nil getter.", LogText(owner), name);
  if (!property.type) {
    DebugLog("Error: The property %s.%d has nil type.", LogText(owner), LogNumber(index));
  } else {
    if (property.getter.IsStoredValue()) CheckStoredAccessor(owner, property, "getter");
    if (property.setter.IsStoredValue()) CheckStoredAccessor(owner, property, "setter");
  }
  if (property.editor) DebugLog("Error: The property %s.%s has editor.", LogText(owner), name);
  if (!PairIsWellFormed(property.enums, property.enumCount, kTableCountLimit)) {
    DebugLog("Error: The property %s.%s has wrong enumCount: %d", LogText(owner), name,
             LogNumber(property.enumCount));
  }
  if (property.attributeCount == 0 && !property.attributes) return;
  if (!PairIsWellFormed(property.attributes, property.attributeCount, kTableCountLimit)) {
    DebugLog("Error: The property %s.%s has attributes: %d", LogText(owner), name,
             LogNumber(property.attributeCount));
  }
  WalkAttributes(owner, property.name, property.attributes, property.attributeCount);
}

// 0x8, 0x100, 0x200 and kFlagIOSOnly each keep a member from counting as
// console-safe.
constexpr std::uint32_t kMemberConsoleSafeMask = 0x70C;

// The one shared property that may be console-safe in any class.
constexpr const char kExemptSharedProperty[] = "Debugging";

const char* MemberText(const MethodDefinition& entry) noexcept { return entry.declaration; }
const char* MemberText(const PropertyDefinition& entry) noexcept { return entry.name; }

template <typename Entry>
void ReportConsoleSafe(const char* message, const char* className, const Entry* table,
                       std::uint64_t count, const char* exemptName = nullptr) noexcept {
  // Every announced entry is read, as the flag rewrite right after reads it;
  // a count that is not positive as a signed number is skipped by both.
  if (!table || static_cast<std::int64_t>(count) <= 0) return;
  for (std::uint64_t index = 0; index < count; ++index) {
    if ((table[index].flags & kMemberConsoleSafeMask) != kFlagConsoleSafe) continue;
    const char* text = MemberText(table[index]);
    if (exemptName && text && std::strcmp(text, exemptName) == 0) continue;
    DebugMessage(message, className, text);
  }
}

}  // namespace

void WalkAttributes(const char* owner, const char* member, const AttributePair* pairs,
                    std::uint64_t count) noexcept {
  if (count > kWalkCountLimit) {
    DebugLog("Error: attribute count out of range for %s.%s: %d.", LogText(owner), LogText(member),
             LogNumber(count));
    return;
  }
  if (!pairs) return;
  for (std::uint64_t index = 0; index < count; ++index) {
    const AttributePair& pair = pairs[index];
    if (!pair.name) {
      DebugLog("Error: %s.%s has an attribute without name! Index: %d", LogText(owner), LogText(member),
               LogNumber(index));
    }
    if (!pair.value) {
      DebugLog("Error: %s.%s has an attribute without value! Name: %s Index: %d", LogText(owner),
               LogText(member), LogText(pair.name), LogNumber(index));
    }
  }
}

void WalkMethods(const char* owner, const MethodDefinition* table, std::uint64_t count) noexcept {
  WalkDeclaredMembers(kMethodKind, owner, table, count);
}

void WalkConstants(const char* owner, const ConstantDefinition* table, std::uint64_t count) noexcept {
  WalkDeclaredMembers(kConstantKind, owner, table, count);
}

void WalkEvents(const char* owner, const EventDefinition* table, std::uint64_t count) noexcept {
  WalkDeclaredMembers(kEventKind, owner, table, count);
}

void WalkDelegates(const char* owner, const DelegateDefinition* table, std::uint64_t count) noexcept {
  WalkDeclaredMembers(kDelegateKind, owner, table, count);
}

void WalkProperties(const char* owner, const PropertyDefinition* table, std::uint64_t count) noexcept {
  if (!CountIsWalkable(kPropertyWord, owner, count) || !table) return;
  for (std::uint64_t index = 0; index < count; ++index) CheckProperty(owner, table[index], index);
}

void CheckConsoleSafeMembers(const ClassDefinition& record) noexcept {
  if ((record.flags & ~kFlagConsoleSafe) == 0) return;
  ReportConsoleSafe("Console-safe method in console-unsafe class: ", record.name, record.methods,
                    record.methodCount);
  ReportConsoleSafe("Console-safe shared method in console-unsafe class: ", record.name,
                    record.sharedMethods, record.sharedMethodCount);
  ReportConsoleSafe("Console-safe property in console-unsafe class: ", record.name, record.properties,
                    record.propertyCount);
  ReportConsoleSafe("Console-safe shared property in console-unsafe class: ", record.name,
                    record.sharedProperties, record.sharedPropertyCount, kExemptSharedProperty);
}

void CheckStoredOffsets(const ClassDefinition& record) noexcept {
  // Every announced entry is read, as the flag rewrite right after reads it;
  // a count that is not positive as a signed number is skipped by both.
  if (!record.properties || static_cast<std::int64_t>(record.propertyCount) <= 0) return;
  const auto dataSize = static_cast<std::int64_t>(record.dataSize);
  for (std::uint64_t index = 0; index < record.propertyCount; ++index) {
    const PropertyDefinition& property = record.properties[index];
    if (!property.getter.IsStoredValue() && !property.setter.IsStoredValue()) continue;
    const std::int64_t offset = LogNumber(static_cast<std::uint64_t>(property.param));
    if (offset + kStoredValueBytes > dataSize) {
      DebugLog("Error: Offset for variable too big: %s.%s %d %d", LogText(record.name),
               LogText(property.name), static_cast<int>(offset), LogNumber(record.dataSize));
    }
  }
}

}  // namespace dorvane
