// The anchor library: as empty as a library gets, with one function of a
// member's shape, so the plug-in's load and calls can be set beside it.
#if defined(_WIN32)
#define DORVANE_BENCH_EXPORT extern "C" __declspec(dllexport)
#else
#define DORVANE_BENCH_EXPORT extern "C" __attribute__((visibility("default")))
#endif

DORVANE_BENCH_EXPORT void* EmptyMember(void*) { return nullptr; }
