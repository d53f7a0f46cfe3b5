// The member functions that the tables of all three classes share.
#include "classes/shared_members.h"

#include <cstring>

#include "plugin/class_definition.h"
#include "text/string_guard.h"

namespace dorvane {

namespace {

// Handle is the first word of the instance data, a stored property that only
// the host writes.
std::int64_t StoredHandle(REALobject instance) noexcept {
  std::int64_t handle = 0;
  std::memcpy(&handle, reinterpret_cast<const unsigned char*>(instance) + kInstanceDataOffset,
              sizeof handle);
  return handle;
}

}  // namespace

void NoOperation(REALobject) noexcept {}

void ConstructorGuard(REALobject instance) noexcept {
  if (!instance) return;  // the host always passes its object; a null one has no Handle to read
  if (StoredHandle(instance) == 0) return;
  RaiseHostException("UnsupportedOperationException",
                     "Constructor called too often. Object is already initialized.");
}

std::int64_t ReturnZero() noexcept { return 0; }

bool ReturnFalse() noexcept { return false; }

double ReturnZeroDouble() noexcept { return 0.0; }

}  // namespace dorvane
