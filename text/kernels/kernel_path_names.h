// The kernels' paths by name, for tests and the benchmark: each kernel's
// distinct functions from kernel_paths.h, with the name of the row that
// brings each. Not included by the shipped library, so it carries no names.
#pragma once

#include <vector>

#include "kernel_paths.h"

namespace dorvane {

#define DORVANE_PATH_NAME(name, needs, scan, convert) #name,
inline constexpr const char* kKernelPathNames[] = {DORVANE_KERNEL_PATHS(DORVANE_PATH_NAME)};
#undef DORVANE_PATH_NAME

template <class Function>
struct NamedPath {
  const char* name;
  ProcessorNeeds needs;
  Function function;
};

// The rows that bring their own `Function Kernelpath::*field`, best first.
template <class Function>
std::vector<NamedPath<Function>> DistinctPaths(Function KernelPath::*field) {
  std::vector<NamedPath<Function>> paths;
  for (std::size_t row = 0; row < std::size(kKernelPaths); ++row) {
    const Function function = kKernelPaths[row].*field;
    if (row + 1 < std::size(kKernelPaths) && kKernelPaths[row + 1].*field == function) continue;
    paths.push_back({kKernelPathNames[row], kKernelPaths[row].needs, function});
  }
  return paths;
}

inline std::vector<NamedPath<ByteScanFunction>> ByteScanPaths() { return DistinctPaths(&KernelPath::scan); }
inline std::vector<NamedPath<UTF32ToUTF16Function>> UTF32ToUTF16Paths() { return DistinctPaths(&KernelPath::convert); }

}  // namespace dorvane
