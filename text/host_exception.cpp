// Raising host exceptions by class name, and translating caught native
// exceptions into them; no native exception gets out of either.
#include "text/host_exception.h"

#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "host/host_entries.h"
#include "text/text_encoding.h"
#include "text/unguarded_build.h"

namespace dorvane {

namespace {

constexpr const char kRuntimeExceptionClass[] = "RuntimeException";
constexpr const char kOutOfBoundsExceptionClass[] = "OutOfBoundsException";

// Runs one stretch of host calls; false when a native exception came out.
template <typename Calls>
bool RunContained(Calls&& calls) noexcept {
  try {
    calls();
    return true;
  } catch (...) {
    return false;
  }
}

// Raises as far as the host lets it. Each host call is contained on its own:
// a message that cannot be built still raises the exception, with a nil
// Message, and a setter that fails still raises it without that property,
// so the project always learns that the call failed. Whatever was made is
// given back on every way out.
void RaiseWithEachStepContained(const char* className, const char* message) noexcept {
  REALstring messageString = nullptr;
  RunContained([&] { messageString = CString2RBUnguarded(message, kREALTextEncodingUTF8); });

  REALobject exception = nullptr;
  RunContained([&] { exception = host::PluginNewInstance(className); });
  if (!exception) RunContained([&] { exception = host::PluginNewInstance(kRuntimeExceptionClass); });
  if (exception) {  // else the host can make neither: nothing to raise
    RunContained([&] { host::REALSetPropValueString(exception, "Message", messageString); });
    RunContained([&] { host::REALSetPropValueInteger(exception, "ErrorNumber", 0); });
    RunContained([&] { host::RuntimeRaiseException(exception); });
    RunContained([&] { host::REALUnlockObject(exception); });
  }
  if (messageString) RunContained([&] { host::REALUnlockString(messageString); });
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
  RaiseWithEachStepContained(className, message);
}

void RaiseOutOfBounds(const char* message) noexcept {
  RaiseHostException(kOutOfBoundsExceptionClass, message);
}

void TranslateStdException(const std::exception& exception) noexcept {
  const TranslationRow& row = RowFor(exception);
  try {
    const std::string message = ComposeMessage(row.text, exception.what());
    RaiseWithEachStepContained(row.className, message.c_str());
    return;
  } catch (...) {
    // No memory to compose the message: the row's own text needs none.
  }
  RaiseWithEachStepContained(row.className, row.text);
}

}  // namespace dorvane
