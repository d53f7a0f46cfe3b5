// A well-formed class-definition record with one entry in every member table,
// owning all of it, for tests that build one defect or one flag word on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plugin/class_definition.h"

namespace dorvane::testing {

inline void NothingMember(REALobject) {}

// A member function to point table rows at.
inline constexpr FunctionSlot kFunction{&NothingMember};

struct SampleRecord {
  AttributePair classPairs[2] = {{"Tag", "Value"}, {"Note", ""}};  // an empty value is fine
  AttributePair methodPairs[2] = {{"Tag", "Value"}, {"Hidden", "True"}};
  AttributePair sparePairs[2] = {{"Tag", "Value"}, {"Hidden", "True"}};  // for defects to attach
  PropertyDefinition properties[1] = {{.name = "Handle", .type = "Integer", .flags = 0x2,
                                       .getter = kStoredValue, .setter = kStoredValue, .param = 0}};
  MethodDefinition methods[1] = {{.function = kFunction, .declaration = "Foo", .attributeCount = 2,
                                  .attributes = methodPairs}};
  EventDefinition events[1] = {{.declaration = "Changed"}};
  ConstantDefinition constants[1] = {{.declaration = "kOne = 1"}};
  DelegateDefinition delegates[1] = {{.declaration = "Handler", .flags = 1}};
  MethodDefinition sharedMethods[1] = {{.function = kFunction, .declaration = "Shared"}};
  PropertyDefinition sharedProperties[1] = {
      {.name = "Level", .type = "Integer", .getter = kFunction, .setter = kFunction}};
  std::vector<MethodDefinition> manyMethods;
  std::vector<ConstantDefinition> manyConstants;
  std::vector<PropertyDefinition> manyProperties;

  ClassDefinition record{
      .name = "NSSampleZVK",
      .dataSize = 8,
      .properties = properties, .propertyCount = 1,
      .methods = methods, .methodCount = 1,
      .events = events, .eventCount = 1,
      .attributes = classPairs, .attributeCount = 2,
      .constants = constants, .constantCount = 1,
      .flags = kFlagConsoleSafe,
      .sharedProperties = sharedProperties, .sharedPropertyCount = 1,
      .sharedMethods = sharedMethods, .sharedMethodCount = 1,
      .delegates = delegates, .delegateCount = 1,
  };

  explicit SampleRecord(const char* name = "NSSampleZVK") { record.name = name; }
  SampleRecord(const SampleRecord&) = delete;
  SampleRecord& operator=(const SampleRecord&) = delete;

  // The same flag word on the record and on every entry whose flags the
  // registration rewrites, and on the delegate, whose flags it keeps.
  void SetEveryFlag(std::uint32_t flags) {
    record.flags = flags;
    properties[0].flags = sharedProperties[0].flags = flags;
    methods[0].flags = sharedMethods[0].flags = flags;
    delegates[0].flags = flags;
  }

  // Points one of the record's tables at `size` copies of its first entry,
  // held in `storage`, and sets its count; the copies are for the caller to change.
  template <typename Entry>
  std::vector<Entry>& Fill(std::vector<Entry>& storage, Entry*& table, std::uint64_t& count, std::size_t size) {
    storage.assign(size, table[0]);
    table = storage.data();
    count = storage.size();
    return storage;
  }
};

}  // namespace dorvane::testing
