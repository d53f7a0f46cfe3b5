// The host entries as a plug-in receives them from hostsim's resolver, typed,
// for tests that play the plug-in's side by hand.
#pragma once

#include <cstdint>
#include <type_traits>

#include "hostsim/host.h"

namespace hostsim::support {

using HostFlag = std::uint8_t;

struct HostEntries {
  double (*REALGetRBVersion)();
  void (*RegisterPluginVersion)(std::int32_t);
  void (*PluginRegisterClass)(const RawClass*);
  HostFlag (*REALinRuntime)();
  REALstringHandle (*REALBuildString)(const void*, std::int32_t);
  REALstringHandle (*REALBuildStringWithEncoding)(const void*, std::int32_t, std::uint32_t);
  void (*REALSetStringEncoding)(REALstringHandle, std::uint32_t);
  REALstringHandle (*REALConvertString)(REALstringHandle, std::uint32_t);
  void (*REALUnlockString)(REALstringHandle);
  REALobjectHandle (*PluginNewInstance)(const char*);
  HostFlag (*REALSetPropValueString)(REALobjectHandle, const char*, REALstringHandle);
  HostFlag (*REALSetPropValueInteger)(REALobjectHandle, const char*, std::int64_t);
  void (*RuntimeRaiseException)(REALobjectHandle);
  void (*REALUnlockObject)(REALobjectHandle);
  REALarrayHandle (*RuntimeArrayCreateSingleDimBoundedArray)(std::int32_t, std::int64_t);
};

// Looks every entry up through Host::Resolve (each counts as one look-up);
// an entry the active Host lacks is null.
inline HostEntries ResolveEntries() {
  auto resolve = [](const char* name, auto& slot) {
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(Host::Resolve(name));
  };
  HostEntries entries{};
  resolve("REALGetRBVersion", entries.REALGetRBVersion);
  resolve("RegisterPluginVersion", entries.RegisterPluginVersion);
  resolve("PluginRegisterClass", entries.PluginRegisterClass);
  resolve("REALinRuntime", entries.REALinRuntime);
  resolve("REALBuildString", entries.REALBuildString);
  resolve("REALBuildStringWithEncoding", entries.REALBuildStringWithEncoding);
  resolve("REALSetStringEncoding", entries.REALSetStringEncoding);
  resolve("REALConvertString", entries.REALConvertString);
  resolve("REALUnlockString", entries.REALUnlockString);
  resolve("PluginNewInstance", entries.PluginNewInstance);
  resolve("REALSetPropValueString", entries.REALSetPropValueString);
  resolve("REALSetPropValueInteger", entries.REALSetPropValueInteger);
  resolve("RuntimeRaiseException", entries.RuntimeRaiseException);
  resolve("REALUnlockObject", entries.REALUnlockObject);
  resolve("RuntimeArrayCreateSingleDimBoundedArray", entries.RuntimeArrayCreateSingleDimBoundedArray);
  return entries;
}

}  // namespace hostsim::support
