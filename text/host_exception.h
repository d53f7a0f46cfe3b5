// Raising host exceptions by class name, and translating native exceptions
// caught by the string conversion's guard into them.
#pragma once

#include <exception>

namespace dorvane {

// Raises an instance of the named host exception class (or RuntimeException
// when the host does not know the name) with Message set from the UTF-8
// message (nil for null or empty) and ErrorNumber 0. The message is built
// through CString2RB's guard, so a host build that throws raises its own
// translation first and leaves this Message nil. Returns normally; the host
// delivers the exception once control is back in it. Never throws.
void RaiseHostException(const char* className, const char* message) noexcept;

// For the guard of the string conversion, which already stands around these:
// they build their messages without it, and a host build that fails inside
// them leaves their Message nil.
//
// Raises the host exception that fits a caught native exception of the
// standard family: OutOfMemoryException, OutOfBoundsException,
// IllegalCastException or RuntimeException, with the row's text and the
// exception's own.
void TranslateStdException(const std::exception& exception) noexcept;

// Raises RuntimeException for a caught native exception of any other kind.
void TranslateUnnamedException() noexcept;

}  // namespace dorvane
