// The host's entry points with their C signatures, as the plug-in binds them.
// hostsim keeps its own list (hostsim/include/hostsim/entry_list.h), so that
// a plug-in author's tests need nothing of ours; tests/hostsim/
// entry_list_test.cpp holds the two to the same names, order and function
// types.
//
// One row per entry: ROW(name, result, (parameters)). Whoever expands the list
// names the types the rows use: REALstring, REALobject and REALarray (the
// host's handles), HostFlag (its one-byte flag) and ClassRecord (the
// class-definition record that PluginRegisterClass reads).
#pragma once

#include <cstdint>

// Looked up afresh by REALPluginMain on every run and never cached.
#define DORVANE_HOST_START_ENTRIES(ROW)                  \
  ROW(REALGetRBVersion,      double, ())                 \
  ROW(RegisterPluginVersion, void,   (std::int32_t level))

// Bound on first use and cached for the life of the process.
#define DORVANE_HOST_BOUND_ENTRIES(ROW)                                                                   \
  ROW(PluginRegisterClass,         void,       (ClassRecord * record))                                    \
  ROW(REALinRuntime,               HostFlag,   ())                                                        \
  ROW(REALBuildString,             REALstring, (const void* bytes, std::int32_t count))                   \
  ROW(REALBuildStringWithEncoding, REALstring, (const void* bytes, std::int32_t count, std::uint32_t encoding)) \
  ROW(REALSetStringEncoding,       void,       (REALstring string, std::uint32_t encoding))               \
  ROW(REALConvertString,           REALstring, (REALstring string, std::uint32_t encoding))               \
  ROW(REALUnlockString,            void,       (REALstring string))                                       \
  ROW(PluginNewInstance,           REALobject, (const char* className))                                   \
  ROW(REALSetPropValueString,      HostFlag,   (REALobject object, const char* name, REALstring value))   \
  ROW(REALSetPropValueInteger,     HostFlag,   (REALobject object, const char* name, std::int64_t value)) \
  ROW(RuntimeRaiseException,       void,       (REALobject exception))                                    \
  ROW(REALUnlockObject,            void,       (REALobject object))                                       \
  ROW(RuntimeArrayCreateSingleDimBoundedArray, REALarray, (std::int32_t elementType, std::int64_t upperBound))

// Every entry, in the host's order.
#define DORVANE_HOST_ENTRIES(ROW) DORVANE_HOST_START_ENTRIES(ROW) DORVANE_HOST_BOUND_ENTRIES(ROW)
