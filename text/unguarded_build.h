// CString2RB without the exception guard, for the raise of a host exception.
#pragma once

#include <cstdint>

#include "host/host_types.h"

namespace dorvane {

// As CString2RB, but a native exception from the host passes through to the
// caller (intermediate strings given back first). The raise builds its
// message with it: going through the guard instead would translate a failing
// host build into another raise, which builds another message, without end.
REALstring CString2RBUnguarded(const char* text, std::uint32_t encoding);

}  // namespace dorvane
