// The registration sequence and RegisterClassDefinition.
#include "plugin/registration.h"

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
  host::PluginRegisterClass(record);
}

void RunRegistrationSequence() {
  const auto sequence = RegistrationSequence();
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
