// The class-definition records as the host reads them, declared from the
// host's side, and the copies hostsim keeps of what it was handed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Opaque handles: the same incomplete types the plug-in names, so handles pass
// between a test, hostsim and the plug-in's internals without casts.
struct REALstringData;
struct REALobjectData;
struct REALarrayData;

// The class record by the name the plug-in's PluginRegisterClass binding
// gives it, so that the entry's type is the very type the plug-in calls it
// through (clang's -fsanitize=function compares the two); hostsim reads it
// as a RawClass.
namespace dorvane {
struct ClassDefinition;
}  // namespace dorvane

namespace hostsim {

using REALstringHandle = ::REALstringData*;
using REALobjectHandle = ::REALobjectData*;
using REALarrayHandle = ::REALarrayData*;

// Raw layouts (64-bit): what PluginRegisterClass receives.
struct RawAttributePair { const char* name; const char* value; };
struct RawProperty {
  const void* group; const char* name; const char* type; std::uint32_t flags, flagsFill;
  void* getter; void* setter; std::int64_t param; const void* editor;
  std::uint64_t enumCount; const void* enums; std::uint64_t attributeCount; const RawAttributePair* attributes;
};
struct RawMethod {
  void* function; void* setterFunction; const char* declaration; std::uint32_t flags, flagsFill;
  std::uint64_t attributeCount; const RawAttributePair* attributes;
};
struct RawConstant {
  const char* declaration; std::uint64_t reserved1, reserved2;
  std::uint64_t attributeCount; const RawAttributePair* attributes;
};
struct RawEvent { const char* declaration; std::uint64_t reserved; std::uint64_t attributeCount; const RawAttributePair* attributes; };
struct RawDelegate { const char* declaration; std::uint32_t flags, flagsFill; std::uint64_t attributeCount; const RawAttributePair* attributes; };
struct RawClass {
  std::uint32_t version, versionFill; const char* name; const char* superclassName;
  std::uint64_t dataSize, forSystemUse; void* constructor; void* destructor;
  RawProperty* properties; std::uint64_t propertyCount;
  RawMethod* methods; std::uint64_t methodCount;
  RawEvent* events; std::uint64_t eventCount;
  const void* eventInstances; std::uint64_t eventInstanceCount;
  const void* interfaces;
  RawAttributePair* attributes; std::uint64_t attributeCount;
  RawConstant* constants; std::uint64_t constantCount;
  std::uint32_t flags, flagsFill;
  RawProperty* sharedProperties; std::uint64_t sharedPropertyCount;
  RawMethod* sharedMethods; std::uint64_t sharedMethodCount;
  RawDelegate* delegates; std::uint64_t delegateCount;
  const void* enums; std::uint64_t enumCount;
};
static_assert(sizeof(RawAttributePair) == 16 && sizeof(RawProperty) == 96 && sizeof(RawMethod) == 48);
static_assert(sizeof(RawConstant) == 40 && sizeof(RawEvent) == 32 && sizeof(RawDelegate) == 32);
static_assert(sizeof(RawClass) == 232);

// Accessor value of -1: the host reads or writes the stored value itself.
inline void* const kStoredValueAccessor = reinterpret_cast<void*>(std::intptr_t{-1});

struct PropertyView {
  std::string name;
  std::string type;
  std::uint32_t flags = 0;
  void* getter = nullptr;   // kStoredValueAccessor for a stored value
  void* setter = nullptr;   // null: read-only
  std::int64_t param = 0;
};

struct MethodView {
  std::string declaration;
  std::uint32_t flags = 0;
  void* function = nullptr;
  void* setterFunction = nullptr;  // not null: the member can be assigned
};

// One table of a record as it was handed over: its address null or not, and
// the count beside it.
struct TableView {
  std::string table;  // "properties", "shared methods", ...
  bool null = false;
  std::uint64_t count = 0;
};

// A copy of a record taken when the host was handed it, plus its address.
// The plug-in's record may be gone afterwards: only the copy is read.
struct RegisteredClass {
  const RawClass* record = nullptr;  // the address it had, never read again
  std::uint32_t version = 0;
  std::string name;
  std::optional<std::string> superclassName;
  std::uint64_t dataSize = 0;
  std::uint32_t flags = 0;
  void* constructor = nullptr;
  void* destructor = nullptr;
  std::vector<PropertyView> properties;
  std::vector<MethodView> methods;
  std::vector<PropertyView> sharedProperties;
  std::vector<MethodView> sharedMethods;
  std::vector<std::string> constants;  // declarations
  std::uint64_t eventCount = 0;
  std::uint64_t delegateCount = 0;
  std::vector<TableView> tables;
};

}  // namespace hostsim
