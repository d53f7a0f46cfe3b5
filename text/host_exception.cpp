// Raising host exceptions with a made message, and translating caught native
// exceptions into them; no native exception gets out of either.
#include "text/host_exception.h"

#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "host/contained.h"
#include "host/host_entries.h"
#include "text/host_string.h"
#include "text/text_encoding.h"

namespace dorvane {

namespace {

constexpr const char kRuntimeExceptionClass[] = "RuntimeException";
constexpr const char kOutOfBoundsExceptionClass[] = "OutOfBoundsException";

// The guard stands around the translations already: a build that fails
// inside them only leaves the Message nil.
void RaiseInsideGuard(const char* className, const char* message) noexcept {
  RaiseWithMessage(className, Contained([&] { return CString2RBUnguarded(message, kREALTextEncodingUTF8); }));
}

template <typename Kind>
bool IsKind(const std::exception& exception) noexcept {
  return dynamic_cast<const Kind*>(&exception) != nullptr;
}

bool AnyOfTheFamily(const std::exception&) noexcept { return true; }

struct TranslationRow {
  bool (*matches)(const std::exception&) noexcept;
  const char* text;
  const char* className;
};

// Tested in order; the first match decides, and the last row matches every
// exception of the family. Derived kinds match their base's row.
constexpr TranslationRow kTranslationTable[] = {
    {IsKind<std::bad_alloc>,       "Failed to allocate memory",   "OutOfMemoryException"},
    {IsKind<std::range_error>,     "C++ reports range error",     kOutOfBoundsExceptionClass},
    {IsKind<std::out_of_range>,    "C++ reports range error",     kOutOfBoundsExceptionClass},
    {IsKind<std::overflow_error>,  "C++ reports overflow error",  kOutOfBoundsExceptionClass},
    {IsKind<std::underflow_error>, "C++ reports underflow error", kOutOfBoundsExceptionClass},
    {IsKind<std::bad_cast>,        "C++ Illegal Cast Exception",  "IllegalCastException"},
    {AnyOfTheFamily,               "C++ Exception",               kRuntimeExceptionClass},
};

const TranslationRow& RowFor(const std::exception& exception) noexcept {
  for (const TranslationRow& row : kTranslationTable) {
    if (row.matches(exception)) return row;
  }
  return kTranslationTable[std::size(kTranslationTable) - 1];
}

// The row's text, then ": " and the exception's own text, or "." without one.
std::string ComposeMessage(const char* rowText, const char* ownText) {
  std::string message = rowText;
  if (ownText && *ownText) {
    message += ": ";
    message += ownText;
  } else {
    message += '.';
  }
  return message;
}

}  // namespace

// Each host call is contained on its own, so that the project always learns
// that the call failed: callers use no result of the setters.
void RaiseWithMessage(const char* className, REALstring message) noexcept {
  REALobject exception = Contained([&] { return host::PluginNewInstance(className); });
  if (!exception) exception = Contained([&] { return host::PluginNewInstance(kRuntimeExceptionClass); });
  if (exception) {  // else the host can make neither: nothing to raise
    Contained([&] { host::REALSetPropValueString(exception, "Message", message); });
    Contained([&] { host::REALSetPropValueInteger(exception, "ErrorNumber", 0); });
    Contained([&] { host::RuntimeRaiseException(exception); });
    Contained([&] { host::REALUnlockObject(exception); });
  }
  if (message) Contained([&] { host::REALUnlockString(message); });
}

void TranslateStdException(const std::exception& exception) noexcept {
  const TranslationRow& row = RowFor(exception);
  Contained([&] { RaiseInsideGuard(row.className, ComposeMessage(row.text, exception.what()).c_str()); },
            // No memory to compose the message: the row's own text needs none.
            [&](const std::exception*) { RaiseInsideGuard(row.className, row.text); });
}

void TranslateUnnamedException() noexcept {
  RaiseInsideGuard(kRuntimeExceptionClass, "Sorry, but there was an unnamed C++ Exception.");
}

}  // namespace dorvane
