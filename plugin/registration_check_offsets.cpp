// The offset check: a stored value must end inside the instance data.
#include "plugin/registration_check_offsets.h"

#include "plugin/log.h"
#include "plugin/registration_check_limits.h"

namespace dorvane {

void CheckStoredOffsets(const ClassDefinition& record) noexcept {
  // Every announced entry is read, as the flag rewrite right after reads it;
  // a count that is not positive as a signed number is skipped by both.
  if (!record.properties || static_cast<std::int64_t>(record.propertyCount) <= 0) return;
  const auto dataSize = static_cast<std::int64_t>(record.dataSize);
  for (std::uint64_t index = 0; index < record.propertyCount; ++index) {
    const PropertyDefinition& property = record.properties[index];
    if (!property.getter.IsStoredValue() && !property.setter.IsStoredValue()) continue;
    const std::int64_t offset = LogNumber(static_cast<std::uint64_t>(property.param));
    if (offset + kStoredValueBytes > dataSize) {
      DebugLog("Error: Offset for variable too big: %s.%s %d %d", LogText(record.name),
               LogText(property.name), static_cast<int>(offset), LogNumber(record.dataSize));
    }
  }
}

}  // namespace dorvane
