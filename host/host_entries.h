// Every host entry point that the plug-in calls, with its C signature.
#pragma once

#include <cstdint>

#include "host/host_entry_point.h"

namespace dorvane::host {

// Looked up afresh by REALPluginMain on every run and never cached.
using REALGetRBVersionFunction = double (*)();
using RegisterPluginVersionFunction = void (*)(std::int32_t level);
inline constexpr const char kREALGetRBVersion[] = "REALGetRBVersion";
inline constexpr const char kRegisterPluginVersion[] = "RegisterPluginVersion";

// Bound on first use and cached for the life of the process.
inline constinit HostEntryPoint<void(ClassDefinition*)>              PluginRegisterClass{"PluginRegisterClass"};
inline constinit HostEntryPoint<HostFlag()>                          REALinRuntime{"REALinRuntime"};
inline constinit HostEntryPoint<REALstring(const void*, std::int32_t)> REALBuildString{"REALBuildString"};
inline constinit HostEntryPoint<REALstring(const void*, std::int32_t, std::uint32_t)>
                                                                     REALBuildStringWithEncoding{"REALBuildStringWithEncoding"};
inline constinit HostEntryPoint<void(REALstring, std::uint32_t)>     REALSetStringEncoding{"REALSetStringEncoding"};
inline constinit HostEntryPoint<REALstring(REALstring, std::uint32_t)> REALConvertString{"REALConvertString"};
inline constinit HostEntryPoint<void(REALstring)>                    REALUnlockString{"REALUnlockString"};
inline constinit HostEntryPoint<REALobject(const char*)>             PluginNewInstance{"PluginNewInstance"};
inline constinit HostEntryPoint<HostFlag(REALobject, const char*, REALstring)>
                                                                     REALSetPropValueString{"REALSetPropValueString"};
inline constinit HostEntryPoint<HostFlag(REALobject, const char*, std::int64_t)>
                                                                     REALSetPropValueInteger{"REALSetPropValueInteger"};
inline constinit HostEntryPoint<void(REALobject)>                    RuntimeRaiseException{"RuntimeRaiseException"};
inline constinit HostEntryPoint<void(REALobject)>                    REALUnlockObject{"REALUnlockObject"};
inline constinit HostEntryPoint<REALarray(std::int32_t, std::int64_t)>
                                                                     RuntimeArrayCreateSingleDimBoundedArray{"RuntimeArrayCreateSingleDimBoundedArray"};

// Forgets every cached address; for tests that change hosts inside one process.
void UnbindAllHostEntriesForTesting() noexcept;

}  // namespace dorvane::host
