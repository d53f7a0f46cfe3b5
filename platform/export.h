// Marks the one function that the library exports to the host.
#pragma once

#if defined(_WIN32)
#define DORVANE_EXPORT __declspec(dllexport)
#else
#define DORVANE_EXPORT __attribute__((visibility("default")))
#endif
