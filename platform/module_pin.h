// Keeps the plug-in's module loaded until the process ends.
#pragma once

namespace dorvane::platform {

// On Windows, pins the DLL that holds this code, so FreeLibrary never unmaps
// it: a statically linked libc++abi leaves a fiber-local-storage destructor
// that would otherwise run after the module is gone and crash the process at
// exit. The host never unloads a plug-in. Elsewhere this does nothing.
void PinThisModule() noexcept;

}  // namespace dorvane::platform
