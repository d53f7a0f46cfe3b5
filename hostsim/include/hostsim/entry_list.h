// The host's entry points with their C signatures, as the resolver hands
// them to a plug-in: hostsim's answers are made from this list, and a test
// that plays the plug-in's side can make its typed slots from it too.
//
// One row per entry: ROW(name, result, (parameters)), in the host's order. The
// rows name their types from hostsim::entry_types: REALstring, REALobject and
// REALarray (the host's handles), HostFlag (its one-byte flag) and ClassRecord
// (the class-definition record that PluginRegisterClass reads).
#pragma once

#include "hostsim/language.h"
#if HOSTSIM_LANGUAGE_OK

#include <cstdint>

// Opaque handles: pointer-sized values that only the host reads; null is nil.
// A plug-in that names the same incomplete types passes them without casts.
struct REALstringData;
struct REALobjectData;
struct REALarrayData;
// The address of a class-definition record as PluginRegisterClass takes it.
// The host reads the bytes (hostsim::RawClass); a plug-in hands its own record.
struct REALclassData;

namespace hostsim::entry_types {
using REALstring = ::REALstringData*;
using REALobject = ::REALobjectData*;
using REALarray = ::REALarrayData*;
using ClassRecord = ::REALclassData;
using HostFlag = std::uint8_t;  // non-zero is true
}  // namespace hostsim::entry_types

#define HOSTSIM_HOST_ENTRIES(ROW)                                                                         \
  ROW(REALGetRBVersion,            double,     ())                                                        \
  ROW(RegisterPluginVersion,       void,       (std::int32_t level))                                      \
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

#endif  // HOSTSIM_LANGUAGE_OK
