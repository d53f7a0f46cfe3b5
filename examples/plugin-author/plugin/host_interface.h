// The host's plug-in interface as the Acme plug-in uses it, declared from the
// plug-in author's guide (docs/plugin-authors.md): the resolver, the entries
// it looks up and the class-definition records with their offsets.
#pragma once

#include <cstddef>
#include <cstdint>

// Handles are opaque pointer-sized values of the host; null is nil.
struct REALstringData;
struct REALobjectData;
using REALstring = REALstringData*;
using REALobject = REALobjectData*;

namespace acme {

using Resolver = void* (*)(const char* entryName);

// The entries this plug-in calls, with their C signatures.
using GetVersionFunction = double (*)();
using RegisterVersionFunction = void (*)(std::int32_t level);
struct ClassDefinition;
using RegisterClassFunction = void (*)(ClassDefinition* record);
using BuildStringFunction = REALstring (*)(const void* bytes, std::int32_t count, std::uint32_t encoding);
using ConvertStringFunction = REALstring (*)(REALstring string, std::uint32_t encoding);
using UnlockStringFunction = void (*)(REALstring string);
using NewInstanceFunction = REALobject (*)(const char* className);
using SetStringPropertyFunction = std::uint8_t (*)(REALobject object, const char* name, REALstring value);
using SetIntegerPropertyFunction = std::uint8_t (*)(REALobject object, const char* name, std::int64_t value);
using RaiseFunction = void (*)(REALobject exception);
using UnlockObjectFunction = void (*)(REALobject object);

inline constexpr std::uint32_t kEncodingUTF8 = 0x8000100;
inline constexpr std::uint32_t kFlagConsoleSafe = 0x4;
// An accessor of -1: the host reads or writes the stored value itself.
inline void* const kStoredValue = reinterpret_cast<void*>(~std::uintptr_t{0});
// Where the instance data begins inside a host object.
inline constexpr std::size_t kInstanceDataOffset = 48;

struct AttributePair {
  const char* name;
  const char* value;
};

struct PropertyDefinition {
  const void* group;          // null
  const char* name;
  const char* type;           // "Integer", "String", a class name ...
  std::uint32_t flags, flagsFill;
  void* getter;               // a function, or kStoredValue
  void* setter;               // a function, kStoredValue, or null: read-only
  std::int64_t param;         // a stored value's byte offset in the instance data
  const void* editor;         // null
  std::uint64_t enumCount;
  const void* enums;
  std::uint64_t attributeCount;
  const AttributePair* attributes;
};

struct MethodDefinition {
  void* function;
  void* setterFunction;       // null unless the member can be assigned
  const char* declaration;    // "Add(amount as Integer) as Integer"
  std::uint32_t flags, flagsFill;
  std::uint64_t attributeCount;
  const AttributePair* attributes;
};

struct ClassDefinition {
  std::uint32_t version, versionFill;  // the interface level the record is written for
  const char* name;
  const char* superclassName;
  std::uint64_t dataSize;              // bytes of instance data, a multiple of 16
  std::uint64_t forSystemUse;          // 0
  void* constructor;
  void* destructor;
  PropertyDefinition* properties;
  std::uint64_t propertyCount;
  MethodDefinition* methods;
  std::uint64_t methodCount;
  const void* events;
  std::uint64_t eventCount;
  const void* eventInstances;
  std::uint64_t eventInstanceCount;
  const void* interfaces;
  const AttributePair* attributes;
  std::uint64_t attributeCount;
  const void* constants;
  std::uint64_t constantCount;
  std::uint32_t flags, flagsFill;
  PropertyDefinition* sharedProperties;
  std::uint64_t sharedPropertyCount;
  MethodDefinition* sharedMethods;
  std::uint64_t sharedMethodCount;
  const void* delegates;
  std::uint64_t delegateCount;
  const void* enums;
  std::uint64_t enumCount;
};

// The guide's offsets, on every 64-bit ABI the host runs on.
static_assert(sizeof(PropertyDefinition) == 96 && offsetof(PropertyDefinition, getter) == 32);
static_assert(offsetof(PropertyDefinition, param) == 48 && offsetof(PropertyDefinition, attributes) == 88);
static_assert(sizeof(MethodDefinition) == 48 && offsetof(MethodDefinition, declaration) == 16);
static_assert(offsetof(MethodDefinition, flags) == 24);
static_assert(sizeof(ClassDefinition) == 232 && offsetof(ClassDefinition, dataSize) == 24);
static_assert(offsetof(ClassDefinition, methods) == 72 && offsetof(ClassDefinition, flags) == 160);
static_assert(offsetof(ClassDefinition, sharedMethods) == 184 && offsetof(ClassDefinition, enumCount) == 224);

}  // namespace acme
