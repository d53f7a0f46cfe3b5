// Module pinning: GetModuleHandleExW with the pin flag on Windows, nothing elsewhere.
#include "platform/module_pin.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace dorvane::platform {

void PinThisModule() noexcept {
#if defined(_WIN32)
  // Any address inside this DLL names it; a data one avoids casting a function pointer.
  static const char anchor = 0;
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCWSTR>(&anchor), &module);
#endif
}

}  // namespace dorvane::platform
