// The processors a cgroup's CPU quota stands for, read from its text: Linux
// cgroup v2's cpu.max ("150000 100000": 1.5 processors' time per period) or
// v1's cpu.cfs_quota_us and cpu.cfs_period_us.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace hostsim::cli {

// Whole processors, rounded up (a quota of 1.5 lets two children make
// progress); nullopt for no quota ("max", a negative v1 quota) or a text that
// is neither.
std::optional<std::size_t> ProcessorsOfQuota(std::string_view quota, std::string_view period);

// The same from cpu.max's one line, "QUOTA PERIOD".
std::optional<std::size_t> ProcessorsOfCpuMax(std::string_view cpuMax);

}  // namespace hostsim::cli
