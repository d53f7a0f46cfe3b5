// The console-safe checks: a console-safe member in a class with other flag
// bits is written out with the class name and the member.
#include "plugin/registration_check_console_safe.h"

#include <cstring>

#include "plugin/log.h"
#include "plugin/registration_check_limits.h"

namespace dorvane {

namespace {

// 0x8, 0x100, 0x200 and kFlagIOSOnly each keep a member from counting as
// console-safe.
constexpr std::uint32_t kMemberConsoleSafeMask = 0x70C;

// The one shared property that may be console-safe in any class.
constexpr const char kExemptSharedProperty[] = "Debugging";

const char* MemberText(const MethodDefinition& entry) noexcept { return entry.declaration; }
const char* MemberText(const PropertyDefinition& entry) noexcept { return entry.name; }

template <typename Entry>
void ReportConsoleSafe(const char* message, const char* className, const Entry* table,
                       std::uint64_t count, const char* exemptName = nullptr) noexcept {
  // Every announced entry is read, as the flag rewrite right after reads it;
  // a count that is not positive as a signed number is skipped by both.
  if (!table || static_cast<std::int64_t>(count) <= 0) return;
  for (std::uint64_t index = 0; index < count; ++index) {
    if ((table[index].flags & kMemberConsoleSafeMask) != kFlagConsoleSafe) continue;
    const char* text = MemberText(table[index]);
    if (exemptName && text && std::strcmp(text, exemptName) == 0) continue;
    DebugMessage(message, className, text);
  }
}

}  // namespace

void CheckConsoleSafeMembers(const ClassDefinition& record) noexcept {
  if ((record.flags & ~kFlagConsoleSafe) == 0) return;
  ReportConsoleSafe("Console-safe method in console-unsafe class: ", record.name, record.methods,
                    record.methodCount);
  ReportConsoleSafe("Console-safe shared method in console-unsafe class: ", record.name,
                    record.sharedMethods, record.sharedMethodCount);
  ReportConsoleSafe("Console-safe property in console-unsafe class: ", record.name, record.properties,
                    record.propertyCount);
  ReportConsoleSafe("Console-safe shared property in console-unsafe class: ", record.name,
                    record.sharedProperties, record.sharedPropertyCount, kExemptSharedProperty);
}

}  // namespace dorvane
