// The class-definition records as the host reads them, declared from the
// host's side, and the copies hostsim keeps of what it was handed.
#pragma once

#include "hostsim/language.h"
#if HOSTSIM_LANGUAGE_OK

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hostsim/entry_list.h"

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
struct RawClass {  // every field defaults to zero, for fixtures that lay out a record
  std::uint32_t version = 0, versionFill = 0; const char* name = nullptr; const char* superclassName = nullptr;
  std::uint64_t dataSize = 0, forSystemUse = 0; void* constructor = nullptr; void* destructor = nullptr;
  RawProperty* properties = nullptr; std::uint64_t propertyCount = 0;
  RawMethod* methods = nullptr; std::uint64_t methodCount = 0;
  RawEvent* events = nullptr; std::uint64_t eventCount = 0;
  const void* eventInstances = nullptr; std::uint64_t eventInstanceCount = 0;
  const void* interfaces = nullptr;
  RawAttributePair* attributes = nullptr; std::uint64_t attributeCount = 0;
  RawConstant* constants = nullptr; std::uint64_t constantCount = 0;
  std::uint32_t flags = 0, flagsFill = 0;
  RawProperty* sharedProperties = nullptr; std::uint64_t sharedPropertyCount = 0;
  RawMethod* sharedMethods = nullptr; std::uint64_t sharedMethodCount = 0;
  RawDelegate* delegates = nullptr; std::uint64_t delegateCount = 0;
  const void* enums = nullptr; std::uint64_t enumCount = 0;
};

// The host's layout, proven here on its own so that a slip in the plug-in's
// declaration cannot hide behind the same slip in hostsim's.
static_assert(sizeof(RawAttributePair) == 16 && sizeof(RawProperty) == 96 && sizeof(RawMethod) == 48);
static_assert(sizeof(RawConstant) == 40 && sizeof(RawEvent) == 32 && sizeof(RawDelegate) == 32);
static_assert(sizeof(RawClass) == 232);

static_assert(offsetof(RawAttributePair, value) == 8);
static_assert(offsetof(RawProperty, name) == 8 && offsetof(RawProperty, type) == 16);
static_assert(offsetof(RawProperty, flags) == 24 && offsetof(RawProperty, getter) == 32);
static_assert(offsetof(RawProperty, setter) == 40 && offsetof(RawProperty, param) == 48);
static_assert(offsetof(RawProperty, editor) == 56 && offsetof(RawProperty, enumCount) == 64);
static_assert(offsetof(RawProperty, enums) == 72 && offsetof(RawProperty, attributeCount) == 80);
static_assert(offsetof(RawProperty, attributes) == 88);
static_assert(offsetof(RawMethod, setterFunction) == 8 && offsetof(RawMethod, declaration) == 16);
static_assert(offsetof(RawMethod, flags) == 24 && offsetof(RawMethod, attributeCount) == 32);
static_assert(offsetof(RawMethod, attributes) == 40);
static_assert(offsetof(RawConstant, attributeCount) == 24 && offsetof(RawConstant, attributes) == 32);
static_assert(offsetof(RawEvent, attributeCount) == 16 && offsetof(RawEvent, attributes) == 24);
static_assert(offsetof(RawDelegate, flags) == 8 && offsetof(RawDelegate, attributeCount) == 16);
static_assert(offsetof(RawDelegate, attributes) == 24);
static_assert(offsetof(RawClass, name) == 8 && offsetof(RawClass, superclassName) == 16);
static_assert(offsetof(RawClass, dataSize) == 24 && offsetof(RawClass, forSystemUse) == 32);
static_assert(offsetof(RawClass, constructor) == 40 && offsetof(RawClass, destructor) == 48);
static_assert(offsetof(RawClass, properties) == 56 && offsetof(RawClass, propertyCount) == 64);
static_assert(offsetof(RawClass, methods) == 72 && offsetof(RawClass, methodCount) == 80);
static_assert(offsetof(RawClass, events) == 88 && offsetof(RawClass, eventCount) == 96);
static_assert(offsetof(RawClass, eventInstances) == 104 && offsetof(RawClass, eventInstanceCount) == 112);
static_assert(offsetof(RawClass, interfaces) == 120 && offsetof(RawClass, attributes) == 128);
static_assert(offsetof(RawClass, attributeCount) == 136 && offsetof(RawClass, constants) == 144);
static_assert(offsetof(RawClass, constantCount) == 152 && offsetof(RawClass, flags) == 160);
static_assert(offsetof(RawClass, sharedProperties) == 168 && offsetof(RawClass, sharedPropertyCount) == 176);
static_assert(offsetof(RawClass, sharedMethods) == 184 && offsetof(RawClass, sharedMethodCount) == 192);
static_assert(offsetof(RawClass, delegates) == 200 && offsetof(RawClass, delegateCount) == 208);
static_assert(offsetof(RawClass, enums) == 216 && offsetof(RawClass, enumCount) == 224);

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

#endif  // HOSTSIM_LANGUAGE_OK
