// The class-definition records exactly as the host reads them (64-bit,
// little-endian: addresses and sizes 8 bytes).
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host_types.h"
#include "plugin/function_slot.h"

namespace dorvane {

inline constexpr std::uint32_t kCurrentREALControlVersion = 15;

// Flag bits that the plug-in gives meaning to; every other bit passes to the
// host unchanged.
inline constexpr std::uint32_t kFlagConsoleSafe = 0x4;
inline constexpr std::uint32_t kFlagIOSOnly = 0x400;
inline constexpr std::uint32_t kFlagConsoleSafeIfSupported = 0x40000;

// Every shape of function that the plug-in's member tables hold. A table row
// with a new shape needs its line here.
using FunctionSlot = FunctionSlotOf<
    void (*)(REALobject),                                        // constructors, destructors, Print, setters
    std::int64_t (*)(),                                          // integer, string and object results
    bool (*)(),                                                  // Boolean results
    double (*)(),                                                // Double results
    REALarray (*)(),                                             // array results
    REALobject (*)(REALobject, REALobject),                      // one object argument
    REALobject (*)(REALobject, REALobject, REALobject),          // two object arguments
    REALobject (*)(REALobject, REALobject, REALobject, std::int64_t),
    bool (*)(REALobject, REALobject)>;

// A property accessor of -1: the host itself reads or writes the value in the
// instance data at the property's `param` offset.
inline constexpr FunctionSlot kStoredValue{std::intptr_t{-1}};

// Instance data starts at this byte of every host object.
inline constexpr std::size_t kInstanceDataOffset = 48;

struct AttributePair {
  const char* name;
  const char* value;  // may be empty, not null
};

struct PropertyDefinition {
  const void* group = nullptr;
  const char* name = nullptr;
  const char* type = nullptr;               // host type name: "Integer", "String", a class ...
  std::uint32_t flags = 0;
  std::uint32_t flagsFill = 0;
  FunctionSlot getter = nullptr;            // kStoredValue: read from the instance data
  FunctionSlot setter = nullptr;            // null: read-only; kStoredValue: written there
  std::int64_t param = 0;                   // offset in the instance data of a stored value
  const void* editor = nullptr;
  std::uint64_t enumCount = 0;
  const void* enums = nullptr;
  std::uint64_t attributeCount = 0;
  const AttributePair* attributes = nullptr;
};

struct MethodDefinition {
  FunctionSlot function = nullptr;
  FunctionSlot setterFunction = nullptr;    // not null: the member can also be assigned
  const char* declaration = nullptr;        // in the host language: "copy as NSTimeZoneZVK"
  std::uint32_t flags = 0;
  std::uint32_t flagsFill = 0;
  std::uint64_t attributeCount = 0;
  const AttributePair* attributes = nullptr;
};

struct ConstantDefinition {
  const char* declaration = nullptr;        // name and value: "kCFCalendarUnitEra = 2"
  std::uint64_t reserved1 = 0;
  std::uint64_t reserved2 = 0;
  std::uint64_t attributeCount = 0;
  const AttributePair* attributes = nullptr;
};

struct EventDefinition {
  const char* declaration = nullptr;
  std::uint64_t reserved = 0;
  std::uint64_t attributeCount = 0;
  const AttributePair* attributes = nullptr;
};

struct DelegateDefinition {
  const char* declaration = nullptr;
  std::uint32_t flags = 0;
  std::uint32_t flagsFill = 0;
  std::uint64_t attributeCount = 0;
  const AttributePair* attributes = nullptr;
};

struct ClassDefinition {
  std::uint32_t version = kCurrentREALControlVersion;  // becomes sdkLevel at registration
  std::uint32_t versionFill = 0;
  const char* name = nullptr;
  const char* superclassName = nullptr;
  std::uint64_t dataSize = 0;                           // rounded up to 16 at registration
  std::uint64_t forSystemUse = 0;
  FunctionSlot constructor = nullptr;
  FunctionSlot destructor = nullptr;
  PropertyDefinition* properties = nullptr;
  std::uint64_t propertyCount = 0;
  MethodDefinition* methods = nullptr;
  std::uint64_t methodCount = 0;
  EventDefinition* events = nullptr;
  std::uint64_t eventCount = 0;
  const void* eventInstances = nullptr;
  std::uint64_t eventInstanceCount = 0;
  const void* interfaces = nullptr;
  AttributePair* attributes = nullptr;
  std::uint64_t attributeCount = 0;
  ConstantDefinition* constants = nullptr;
  std::uint64_t constantCount = 0;
  std::uint32_t flags = 0;
  std::uint32_t flagsFill = 0;
  PropertyDefinition* sharedProperties = nullptr;
  std::uint64_t sharedPropertyCount = 0;
  MethodDefinition* sharedMethods = nullptr;
  std::uint64_t sharedMethodCount = 0;
  DelegateDefinition* delegates = nullptr;
  std::uint64_t delegateCount = 0;
  const void* enums = nullptr;
  std::uint64_t enumCount = 0;
};

// The layout the host reads; these hold on every 64-bit target.
static_assert(sizeof(FunctionSlot) == 8);
static_assert(sizeof(AttributePair) == 16);
static_assert(sizeof(PropertyDefinition) == 96);
static_assert(sizeof(MethodDefinition) == 48);
static_assert(sizeof(ConstantDefinition) == 40);
static_assert(sizeof(EventDefinition) == 32);
static_assert(sizeof(DelegateDefinition) == 32);
static_assert(sizeof(ClassDefinition) == 232);

static_assert(offsetof(AttributePair, value) == 8);
static_assert(offsetof(PropertyDefinition, name) == 8 && offsetof(PropertyDefinition, type) == 16);
static_assert(offsetof(PropertyDefinition, flags) == 24 && offsetof(PropertyDefinition, getter) == 32);
static_assert(offsetof(PropertyDefinition, setter) == 40 && offsetof(PropertyDefinition, param) == 48);
static_assert(offsetof(PropertyDefinition, editor) == 56 && offsetof(PropertyDefinition, enumCount) == 64);
static_assert(offsetof(PropertyDefinition, enums) == 72 && offsetof(PropertyDefinition, attributeCount) == 80);
static_assert(offsetof(PropertyDefinition, attributes) == 88);
static_assert(offsetof(MethodDefinition, setterFunction) == 8 && offsetof(MethodDefinition, declaration) == 16);
static_assert(offsetof(MethodDefinition, flags) == 24 && offsetof(MethodDefinition, attributeCount) == 32);
static_assert(offsetof(MethodDefinition, attributes) == 40);
static_assert(offsetof(ConstantDefinition, attributeCount) == 24 && offsetof(ConstantDefinition, attributes) == 32);
static_assert(offsetof(EventDefinition, attributeCount) == 16 && offsetof(EventDefinition, attributes) == 24);
static_assert(offsetof(DelegateDefinition, flags) == 8 && offsetof(DelegateDefinition, attributeCount) == 16);
static_assert(offsetof(DelegateDefinition, attributes) == 24);
static_assert(offsetof(ClassDefinition, name) == 8 && offsetof(ClassDefinition, superclassName) == 16);
static_assert(offsetof(ClassDefinition, dataSize) == 24 && offsetof(ClassDefinition, forSystemUse) == 32);
static_assert(offsetof(ClassDefinition, constructor) == 40 && offsetof(ClassDefinition, destructor) == 48);
static_assert(offsetof(ClassDefinition, properties) == 56 && offsetof(ClassDefinition, propertyCount) == 64);
static_assert(offsetof(ClassDefinition, methods) == 72 && offsetof(ClassDefinition, methodCount) == 80);
static_assert(offsetof(ClassDefinition, events) == 88 && offsetof(ClassDefinition, eventCount) == 96);
static_assert(offsetof(ClassDefinition, eventInstances) == 104 && offsetof(ClassDefinition, eventInstanceCount) == 112);
static_assert(offsetof(ClassDefinition, interfaces) == 120 && offsetof(ClassDefinition, attributes) == 128);
static_assert(offsetof(ClassDefinition, attributeCount) == 136 && offsetof(ClassDefinition, constants) == 144);
static_assert(offsetof(ClassDefinition, constantCount) == 152 && offsetof(ClassDefinition, flags) == 160);
static_assert(offsetof(ClassDefinition, sharedProperties) == 168 && offsetof(ClassDefinition, sharedPropertyCount) == 176);
static_assert(offsetof(ClassDefinition, sharedMethods) == 184 && offsetof(ClassDefinition, sharedMethodCount) == 192);
static_assert(offsetof(ClassDefinition, delegates) == 200 && offsetof(ClassDefinition, delegateCount) == 208);
static_assert(offsetof(ClassDefinition, enums) == 216 && offsetof(ClassDefinition, enumCount) == 224);

}  // namespace dorvane
