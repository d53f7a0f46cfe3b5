// The registration sequence and RegisterClassDefinition.
#include "plugin/registration.h"

#include <cstddef>
#include <span>

#include "host/host_entries.h"
#include "plugin/log.h"
#include "plugin/plugin_state.h"
#include "plugin/registration_checks.h"

namespace dorvane {

namespace {

void RewriteFlags(std::uint32_t& flags) noexcept { flags = FlagsForHost(flags); }

template <typename Entry>
void RewriteTableFlags(Entry* table, std::uint64_t count) noexcept {
  if (!table || static_cast<std::int64_t>(count) <= 0) return;
  for (std::uint64_t i = 0; i < count; ++i) RewriteFlags(table[i].flags);
}

// The flag words as the records declare them. The rewrite for older hosts
// works on the records in place, so the first start-up keeps the declared
// words here and every later one starts from them again: what a host is
// offered then depends only on its version, as with the counts. The bound is
// far above the classes' rows; words past it are not kept.
constexpr std::size_t kMostFlagWords = 1024;
constinit std::uint32_t gDeclaredFlags[kMostFlagWords] = {};
constinit bool gDeclaredFlagsKept = false;

template <typename Entry, typename Visit>
void VisitTableFlags(Entry* table, std::uint64_t count, Visit& visit) {
  if (!table || static_cast<std::int64_t>(count) <= 0) return;
  for (std::uint64_t i = 0; i < count; ++i) visit(table[i].flags);
}

// Every flag word of the entry's record, its trimmed table at full length.
template <typename Visit>
void VisitFlagWords(const SequenceEntry& entry, Visit visit) {
  ClassDefinition& record = *entry.record;
  auto countOf = [&](std::uint64_t ClassDefinition::*count) {
    return count == entry.trimmedCount ? entry.fullCount : record.*count;
  };
  visit(record.flags);
  VisitTableFlags(record.methods, countOf(&ClassDefinition::methodCount), visit);
  VisitTableFlags(record.sharedMethods, countOf(&ClassDefinition::sharedMethodCount), visit);
  VisitTableFlags(record.properties, countOf(&ClassDefinition::propertyCount), visit);
  VisitTableFlags(record.sharedProperties, countOf(&ClassDefinition::sharedPropertyCount), visit);
}

void StartFromDeclaredFlags(std::span<const SequenceEntry* const> sequence) noexcept {
  std::size_t word = 0;
  for (const SequenceEntry* entry : sequence) {
    VisitFlagWords(*entry, [&](std::uint32_t& flags) {
      if (word < kMostFlagWords) {
        if (gDeclaredFlagsKept) {
          flags = gDeclaredFlags[word];
        } else {
          gDeclaredFlags[word] = flags;
        }
      }
      ++word;
    });
  }
  gDeclaredFlagsKept = true;
}

}  // namespace

std::uint32_t FlagsForHost(std::uint32_t flags) noexcept {
  constexpr std::uint32_t kOldConsoleSafe = 0x308;
  if (HostIsBelow(kHostConsoleSafeFlags) && (flags & (kOldConsoleSafe | kFlagIOSOnly)) == kOldConsoleSafe) {
    flags = (flags & ~kOldConsoleSafe) | kFlagConsoleSafe;
  }
  if (flags & kFlagConsoleSafeIfSupported) {
    flags &= ~kFlagConsoleSafeIfSupported;
    if (HostIsAtLeast(kHostConsoleSafeIfSupported)) flags |= kFlagConsoleSafe;
  }
  return flags;
}

void RegisterClassDefinition(ClassDefinition* record) {
  if (!record) {
    DebugLog("Error: A class registered is nil.");
    return;
  }
  if (!gpartname) {
    DebugLog("Error: gpartname is nil!? %s", LogText(record->name));
    return;
  }

  CheckClassDefinition(*record);  // on the record as stored

  RewriteFlags(record->flags);
  RewriteTableFlags(record->methods, record->methodCount);
  RewriteTableFlags(record->sharedMethods, record->sharedMethodCount);
  RewriteTableFlags(record->properties, record->propertyCount);
  RewriteTableFlags(record->sharedProperties, record->sharedPropertyCount);

  record->dataSize = (record->dataSize + 15) / 16 * 16;
  record->version = static_cast<std::uint32_t>(sdkLevel);
  host::PluginRegisterClass(reinterpret_cast<REALclassData*>(record));  // the host reads the record's bytes
}

void RunRegistrationSequence() {
  const auto sequence = RegistrationSequence();
  StartFromDeclaredFlags(sequence);
  // Set every trimmed count from its full count, never by lowering the stored
  // one, so a second start-up in the same process offers the same tables.
  for (const SequenceEntry* entry : sequence) {
    // The last start-up stamped its sdkLevel here; the checks expect the stored version.
    entry->record->version = kCurrentREALControlVersion;
    if (!entry->trimmedCount) continue;
    const bool older = HostIsBelow(entry->newSince);
    entry->record->*entry->trimmedCount = entry->fullCount - (older ? entry->rowsNewSince : 0);
  }
  for (const SequenceEntry* entry : sequence) RegisterClassDefinition(entry->record);
}

}  // namespace dorvane
