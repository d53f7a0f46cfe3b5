// The host's records and entries as the Gauge plug-in uses them, declared
// from the guide that ships in hostsim's archive
// (share/doc/hostsim/plugin-authors.md: "Records", "Host entries").
#pragma once

#include <cstddef>
#include <cstdint>

namespace gauge {

using Resolver = void* (*)(const char* entryName);
using Object = unsigned char*;  // a host object: 48 bytes of header, then the instance data
using String = void*;           // a host string handle

inline constexpr std::size_t kInstanceDataOffset = 48;
inline constexpr std::uint32_t kEncodingUTF8 = 0x8000100;
inline constexpr std::uint32_t kConsoleSafe = 0x4;
inline void* const kStored = reinterpret_cast<void*>(~std::uintptr_t{0});  // accessor -1

struct Property {
  const void* group;
  const char* name;
  const char* type;
  std::uint32_t flags, flagsFill;
  void* getter;
  void* setter;
  std::int64_t param;  // a stored value's byte offset in the instance data
  const void* editor;
  std::uint64_t enumCount;
  const void* enums;
  std::uint64_t attributeCount;
  const void* attributes;
};

struct Method {
  void* function;
  void* setterFunction;
  const char* declaration;
  std::uint32_t flags, flagsFill;
  std::uint64_t attributeCount;
  const void* attributes;
};

// Every table this plug-in leaves out is a null pointer with a count of 0.
struct Class {
  std::uint32_t version = 0, versionFill = 0;
  const char* name = nullptr;
  const char* superclassName = nullptr;
  std::uint64_t dataSize = 0, forSystemUse = 0;
  void* constructor = nullptr;
  void* destructor = nullptr;
  Property* properties = nullptr;
  std::uint64_t propertyCount = 0;
  Method* methods = nullptr;
  std::uint64_t methodCount = 0;
  const void* events = nullptr;
  std::uint64_t eventCount = 0;
  const void* eventInstances = nullptr;
  std::uint64_t eventInstanceCount = 0;
  const void* interfaces = nullptr;
  const void* attributes = nullptr;
  std::uint64_t attributeCount = 0;
  const void* constants = nullptr;
  std::uint64_t constantCount = 0;
  std::uint32_t flags = 0, flagsFill = 0;
  Property* sharedProperties = nullptr;
  std::uint64_t sharedPropertyCount = 0;
  Method* sharedMethods = nullptr;
  std::uint64_t sharedMethodCount = 0;
  const void* delegates = nullptr;
  std::uint64_t delegateCount = 0;
  const void* enums = nullptr;
  std::uint64_t enumCount = 0;
};

static_assert(sizeof(Property) == 96 && sizeof(Method) == 48 && sizeof(Class) == 232);
static_assert(offsetof(Class, flags) == 160 && offsetof(Class, sharedMethods) == 184);

}  // namespace gauge
