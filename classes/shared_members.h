// The member functions that the tables of all three classes share.
//
// Each behaviour is one function whose address every row with that behaviour
// holds. The host calls a member through the result type its declaration
// states, so the three constant results are three functions, one per type.
// The host passes the instance and the declared arguments; a function that
// has no use for them declares fewer parameters, which the C calling
// convention allows.
#pragma once

#include <cstdint>

#include "host/host_types.h"

namespace dorvane {

// Constructors, destructors, every "Print" and every setter: nothing to do.
void NoOperation(REALobject instance) noexcept;

// Every "Constructor" declaration: raises UnsupportedOperationException when
// the instance's stored Handle is already set. Never writes Handle.
void ConstructorGuard(REALobject instance) noexcept;

// 0 for an Integer, the empty string for a String, nil for an object.
std::int64_t ReturnZero() noexcept;

// False for a Boolean.
bool ReturnFalse() noexcept;

// 0.0 for a Double, returned as a real floating-point value.
double ReturnZeroDouble() noexcept;

}  // namespace dorvane
