// Module pinning: GetModuleHandleExW with the pin flag keeps this DLL mapped
// for the life of the process.
#include "platform/module_pin.h"

#include <windows.h>

namespace dorvane::platform {

void PinThisModule() noexcept {
  // Any address inside this DLL names it; a data one avoids casting a function pointer.
  static const char anchor = 0;
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCWSTR>(&anchor), &module);
}

}  // namespace dorvane::platform
