// The benchmark binary's parts. Every figure is named
// "<kernel>/<input>/<implementation>/<size>", so the summary can set each
// implementation beside the anchors measured for the same input and size.
#pragma once

namespace dorvane::bench {

void RegisterTextKernelBenchmarks();
// Why simdutf is not measured beside the text kernels, or null when it is.
const char* SimdutfAbsence();
void RegisterPluginCallBenchmarks();

}  // namespace dorvane::bench
