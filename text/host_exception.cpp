// Raising host exceptions by class name, and translating caught native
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

// How a raise makes its Message string.
using MessageBuilder = REALstring (*)(const char* message) noexcept;

REALstring BuildThroughGuard(const char* message) noexcept { return CString2RB(message, kREALTextEncodingUTF8); }

// The guard stands around the translations already: a build that fails
// inside them only leaves the Message nil.
REALstring BuildInsideGuard(const char* message) noexcept {
  return Contained([&] { return CString2RBUnguarded(message, kREALTextEncodingUTF8); });
}

// Raises as far as the host lets it. Each host call is contained on its own:
// a setter that fails still raises the exception without that property, so
// the project always learns that the call failed. Whatever was made is given
// back on every way out.
void Raise(const char* className, const char* message, MessageBuilder buildMessage) noexcept {
  REALstring messageString = buildMessage(message);  // made first, before the instance
  REALobject exception = Contained([&] { return host::PluginNewInstance(className); });
  if (!exception) exception = Contained([&] { return host::PluginNewInstance(kRuntimeExceptionClass); });
  if (exception) {  // else the host can make neither: nothing to raise
    Contained([&] { host::REALSetPropValueString(exception, "Message", messageString); });
    Contained([&] { host::REALSetPropValueInteger(exception, "ErrorNumber", 0); });
    Contained([&] { host::RuntimeRaiseException(exception); });
    Contained([&] { host::REALUnlockObject(exception); });
  }
  if (messageString) Contained([&] { host::REALUnlockString(messageString); });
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

void RaiseHostException(const char* className, const char* message) noexcept {
  Raise(className, message, BuildThroughGuard);
}

void TranslateStdException(const std::exception& exception) noexcept {
  const TranslationRow& row = RowFor(exception);
  Contained([&] { Raise(row.className, ComposeMessage(row.text, exception.what()).c_str(), BuildInsideGuard); },
            // No memory to compose the message: the row's own text needs none.
            [&](const std::exception*) { Raise(row.className, row.text, BuildInsideGuard); });
}

void TranslateUnnamedException() noexcept {
  Raise(kRuntimeExceptionClass, "Sorry, but there was an unnamed C++ Exception.", BuildInsideGuard);
}

}  // namespace dorvane
