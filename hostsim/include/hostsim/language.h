// hostsim's headers are C++20: a consumer compiled as anything older gets
// this one line instead of errors from deep inside them.
#pragma once

#if defined(_MSVC_LANG) ? _MSVC_LANG < 202002L : __cplusplus < 202002L
#error "hostsim needs C++20: compile with -std=c++20 (CMake: link hostsim::core, which asks for it)"
#endif
