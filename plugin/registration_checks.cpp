// The registration checks: the record's own fields, then the member walks,
// the console-safe checks and the offset check, in that order.
#include "plugin/registration_checks.h"

#include <cstring>

#include "plugin/log.h"
#include "plugin/plugin_state.h"
#include "plugin/registration_check_walks.h"

namespace dorvane {

namespace {

template <auto kTable>
const void* TableOf(const ClassDefinition& record) noexcept {
  return record.*kTable;
}

// One table of the record with its count, as the pair rule examines it.
struct CountedTable {
  const char* countName;  // as the line spells it
  const void* (*table)(const ClassDefinition&) noexcept;
  std::uint64_t ClassDefinition::*count;
  std::uint64_t limit;
};

// In the order the lines are written. The shared-property line's odd
// spelling is its own; keep it.
constexpr CountedTable kCountedTables[] = {
    {"propertyCount",                TableOf<&ClassDefinition::properties>,       &ClassDefinition::propertyCount,       kTableCountLimit},
    {"methodCount",                  TableOf<&ClassDefinition::methods>,          &ClassDefinition::methodCount,         kTableCountLimit},
    {"eventCount",                   TableOf<&ClassDefinition::events>,           &ClassDefinition::eventCount,          kTableCountLimit},
    {"eventInstanceCount",           TableOf<&ClassDefinition::eventInstances>,   &ClassDefinition::eventInstanceCount,  kTableCountLimit},
    {"constantCount",                TableOf<&ClassDefinition::constants>,        &ClassDefinition::constantCount,       kConstantCountLimit},
    {"sharedPropertyCounttionCount", TableOf<&ClassDefinition::sharedProperties>, &ClassDefinition::sharedPropertyCount, kTableCountLimit},
    {"sharedMethodCount",            TableOf<&ClassDefinition::sharedMethods>,    &ClassDefinition::sharedMethodCount,   kTableCountLimit},
    {"attributeCount",               TableOf<&ClassDefinition::attributes>,       &ClassDefinition::attributeCount,      kTableCountLimit},
    {"delegateCount",                TableOf<&ClassDefinition::delegates>,        &ClassDefinition::delegateCount,       kTableCountLimit},
    {"enumCount",                    TableOf<&ClassDefinition::enums>,            &ClassDefinition::enumCount,           kTableCountLimit},
};

void CheckRecordFields(const ClassDefinition& record) noexcept {
  const char* name = LogText(record.name);
  if (record.version != kCurrentREALControlVersion) {
    DebugLog("Error: The class %s has the wrong kCurrentREALControlVersion: %d vs. %d", name,
             LogNumber(record.version), LogNumber(kCurrentREALControlVersion));
  }
  if (!record.name) DebugLog("Error: A class without name.");
  if (record.forSystemUse != 0) {
    DebugLog("Error: The class %s has the wrong forSystemUse value: %d", name, LogNumber(record.forSystemUse));
  }
  for (const CountedTable& counted : kCountedTables) {
    const std::uint64_t count = record.*counted.count;
    if (!PairIsWellFormed(counted.table(record), count, counted.limit)) {
      DebugLog("Error: The class %s has the wrong %s value: %d", name, counted.countName, LogNumber(count));
    }
  }
  if (!PairIsWellFormed(record.attributes, record.attributeCount, kTableCountLimit)) {
    DebugLog("Error: The class extension %s has wrong attributes: %d", name, LogNumber(record.attributeCount));
  }
  // Subclasses of the plug-in's own classes are expected to bring no instance data.
  if (record.superclassName && record.dataSize != 0 && std::strstr(record.superclassName, "ZVK")) {
    DebugLog("Warning: The subclass %s of %s has data size: %d", name, record.superclassName,
             LogNumber(record.dataSize));
  }
  if (HostIsBelow(kHostConsoleSafeFlags) && record.flags == kFlagIOSOnly) {
    DebugLog("Warning: iOS only class registered for old Xojo: %s", name);
  }
}

}  // namespace

void CheckClassDefinition(const ClassDefinition& record) noexcept {
  CheckRecordFields(record);

  // Class attributes have no owner: their lines read ".ClassName".
  WalkAttributes("", record.name, record.attributes, record.attributeCount);
  WalkMethods(record.name, record.methods, record.methodCount);
  WalkProperties(record.name, record.properties, record.propertyCount);
  WalkConstants(record.name, record.constants, record.constantCount);
  WalkEvents(record.name, record.events, record.eventCount);
  WalkDelegates(record.name, record.delegates, record.delegateCount);
  WalkMethods(record.name, record.sharedMethods, record.sharedMethodCount);
  WalkProperties(record.name, record.sharedProperties, record.sharedPropertyCount);

  CheckConsoleSafeMembers(record);
  CheckStoredOffsets(record);
}

}  // namespace dorvane
