// Handing class-definition records to the host.
#pragma once

#include <cstdint>
#include <span>

#include "plugin/class_definition.h"

namespace dorvane {

// One record of the registration sequence, offered by its class. The last
// `rowsNewSince` rows of the table whose count `trimmedCount` names are meant
// only for hosts of `newSince` or later, so an older host is offered the
// table without them.
struct SequenceEntry {
  ClassDefinition* record;
  std::uint64_t ClassDefinition::*trimmedCount = nullptr;  // null: nothing trimmed
  std::uint64_t fullCount = 0;
  std::uint64_t rowsNewSince = 0;
  double newSince = 0.0;
};

// The records in the order the host is given them. Defined with the classes,
// which build on this folder and so cannot be included from it.
std::span<const SequenceEntry* const> RegistrationSequence() noexcept;

// Registers every record of the sequence, in order. The counts and flags
// offered depend only on the host version, however often this runs. A native
// exception from PluginRegisterClass passes through, to REALPluginMain's
// border.
void RunRegistrationSequence();

// Refuses a null record or a plug-in that is not set up, runs the checks,
// adapts the record in place to the host version and hands it to the host.
// A native exception from PluginRegisterClass passes through.
void RegisterClassDefinition(ClassDefinition* record);

// The flag word as the host of hostVersion must see it.
std::uint32_t FlagsForHost(std::uint32_t flags) noexcept;

}  // namespace dorvane
