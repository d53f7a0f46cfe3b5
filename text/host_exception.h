// Raising host exceptions by class name, and translating native exceptions
// caught by the string conversion's guard into them.
#pragma once

#include <exception>

namespace dorvane {

// Raises an instance of the named host exception class (or RuntimeException
// when the host does not know the name) with Message set from the UTF-8
// message (nil for null or empty) and ErrorNumber 0. A message that the host
// fails to build, by a nil answer or a native exception, leaves Message nil
// and raises nothing else: one raise is one exception. Returns normally; the
// host delivers the exception once control is back in it. Never throws.
void RaiseHostException(const char* className, const char* message) noexcept;

// For the guard of the string conversion; a host build that fails inside
// these leaves their Message nil, as in RaiseHostException.
//
// Raises the host exception that fits a caught native exception of the
// standard family: OutOfMemoryException, OutOfBoundsException,
// IllegalCastException or RuntimeException, with the row's text and the
// exception's own.
void TranslateStdException(const std::exception& exception) noexcept;

// Raises RuntimeException for a caught native exception of any other kind.
void TranslateUnnamedException() noexcept;

}  // namespace dorvane
