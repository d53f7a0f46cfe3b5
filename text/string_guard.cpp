// The one place where a native exception from a host string build becomes a
// host exception: above the builders and the raise, which know nothing of it.
#include "text/string_guard.h"

#include <exception>

#include "host/contained.h"
#include "plugin/log.h"
#include "plugin/plugin_state.h"
#include "text/host_exception.h"
#include "text/host_string.h"
#include "text/text_encoding.h"

namespace dorvane {

namespace {

// Turns the native exception that ended a build into its host exception.
REALstring RaiseTranslation(const std::exception* caught) noexcept {
  if (caught) {
    TranslateStdException(*caught);
  } else {
    if (debugEnabled) DebugMessage("Unnamed C++ Exception.");
    TranslateUnnamedException();
  }
  return nullptr;
}

}  // namespace

REALstring CString2RB(const char* text, std::uint32_t encoding) noexcept {
  return Contained([&] { return CString2RBUnguarded(text, encoding); }, RaiseTranslation);
}

REALstring REALBuildUnicodeString(const void* bytes, std::int64_t count, std::uint32_t encoding) noexcept {
  if (!bytes || count <= 0) return nullptr;
  return Contained([&] { return BuildStringUnguarded(bytes, count, encoding); }, RaiseTranslation);
}

void RaiseHostException(const char* className, const char* message) noexcept {
  REALstring messageString = CString2RB(message, kREALTextEncodingUTF8);  // made first, before the instance
  RaiseWithMessage(className, messageString);
}

}  // namespace dorvane
