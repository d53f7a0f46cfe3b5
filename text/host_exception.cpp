// Host exceptions (placeholder until the string conversion lands).
#include "text/host_exception.h"

namespace dorvane {

void RaiseHostException(const char*, const char*) noexcept {}
void RaiseOutOfBounds(const char* message) noexcept { RaiseHostException("OutOfBoundsException", message); }
void TranslateStdException(const std::exception&) noexcept {}

}  // namespace dorvane
