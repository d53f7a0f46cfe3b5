// hostsim's headers are C++20: a consumer compiled as anything older gets
// this one line instead of errors from deep inside them, because each public
// header keeps its content behind HOSTSIM_LANGUAGE_OK.
#pragma once

#if defined(_MSVC_LANG) ? _MSVC_LANG >= 202002L : __cplusplus >= 202002L
#define HOSTSIM_LANGUAGE_OK 1
#else
#define HOSTSIM_LANGUAGE_OK 0
#error "hostsim needs C++20: compile with -std=c++20 (CMake: link hostsim::core, which asks for it)"
#endif
