// Raising host exceptions by class name, and translating native exceptions
// of the standard family into them.
#pragma once

#include <exception>

namespace dorvane {

// Raises an instance of the named host exception class (or RuntimeException
// when the host does not know the name) with Message set from the UTF-8
// message (nil for null or empty) and ErrorNumber 0. Returns normally; the
// host delivers the exception once control is back in it. Never throws.
void RaiseHostException(const char* className, const char* message) noexcept;

// RaiseHostException("OutOfBoundsException", message).
void RaiseOutOfBounds(const char* message) noexcept;

// Raises the host exception that fits a caught native exception.
void TranslateStdException(const std::exception& exception) noexcept;

}  // namespace dorvane
