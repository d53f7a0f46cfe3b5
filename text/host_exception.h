// Raising host exceptions with a message string already made, and
// translating caught native exceptions into them. The raise by class name
// and message text, whose message is built under the string guard, is in
// text/string_guard.h.
#pragma once

#include <exception>

#include "host/host_types.h"

namespace dorvane {

// Raises an instance of the named host exception class (or RuntimeException
// when the host does not know the name) with Message `message` (may be nil)
// and ErrorNumber 0, then releases the instance and `message`. Every step
// runs whatever an earlier one answered: a setter that fails costs only its
// property, and nothing is raised only when the host can make no instance or
// does not take the raise. Returns normally; the host delivers the exception
// once control is back in it. Never throws.
void RaiseWithMessage(const char* className, REALstring message) noexcept;

// For the string guard, which already stands around these: they build their
// messages without it, and a host build that fails inside them leaves their
// Message nil.
//
// Raises the host exception that fits a caught native exception of the
// standard family: OutOfMemoryException, OutOfBoundsException,
// IllegalCastException or RuntimeException, with the row's text and the
// exception's own.
void TranslateStdException(const std::exception& exception) noexcept;

// Raises RuntimeException for a caught native exception of any other kind.
void TranslateUnnamedException() noexcept;

}  // namespace dorvane
