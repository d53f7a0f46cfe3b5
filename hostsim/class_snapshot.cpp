// Copies a class-definition record as PluginRegisterClass receives it.
#include <algorithm>
#include <span>

#include "hostsim/host_state.h"

namespace hostsim {

namespace {

// No real table comes near this; a larger count is a malformed record, and
// the walk stops here rather than reading on for ever.
constexpr std::uint64_t kLargestTable = 100000;

std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

// The entries a table holds as given: none for a null address.
template <typename Entry>
std::span<const Entry> Table(const Entry* entries, std::uint64_t count) {
  if (!entries) return {};
  return {entries, static_cast<std::size_t>(std::min(count, kLargestTable))};
}

std::vector<PropertyView> Properties(const RawProperty* entries, std::uint64_t count) {
  std::vector<PropertyView> views;
  for (const auto& entry : Table(entries, count)) {
    views.push_back({Text(entry.name), Text(entry.type), entry.flags, entry.getter, entry.setter, entry.param});
  }
  return views;
}

std::vector<MethodView> Methods(const RawMethod* entries, std::uint64_t count) {
  std::vector<MethodView> views;
  for (const auto& entry : Table(entries, count)) {
    views.push_back({Text(entry.declaration), entry.flags, entry.function, entry.setterFunction});
  }
  return views;
}

}  // namespace

RegisteredClass SnapshotClass(const RawClass* record) {
  RegisteredClass snapshot;
  snapshot.record = record;
  snapshot.version = record->version;
  snapshot.name = Text(record->name);
  if (record->superclassName) snapshot.superclassName = record->superclassName;
  snapshot.dataSize = record->dataSize;
  snapshot.flags = record->flags;
  snapshot.constructor = record->constructor;
  snapshot.destructor = record->destructor;
  snapshot.properties = Properties(record->properties, record->propertyCount);
  snapshot.methods = Methods(record->methods, record->methodCount);
  snapshot.sharedProperties = Properties(record->sharedProperties, record->sharedPropertyCount);
  snapshot.sharedMethods = Methods(record->sharedMethods, record->sharedMethodCount);
  for (const auto& constant : Table(record->constants, record->constantCount)) {
    snapshot.constants.push_back(Text(constant.declaration));
  }
  snapshot.eventCount = record->eventCount;
  snapshot.delegateCount = record->delegateCount;
  auto table = [&](const char* name, const void* entries, std::uint64_t count) {
    snapshot.tables.push_back({name, entries == nullptr, count});
  };
  table("properties", record->properties, record->propertyCount);
  table("methods", record->methods, record->methodCount);
  table("constants", record->constants, record->constantCount);
  table("shared properties", record->sharedProperties, record->sharedPropertyCount);
  table("shared methods", record->sharedMethods, record->sharedMethodCount);
  table("events", record->events, record->eventCount);
  table("delegates", record->delegates, record->delegateCount);
  return snapshot;
}

}  // namespace hostsim
