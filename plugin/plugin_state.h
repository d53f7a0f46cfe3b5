// The process-wide values that REALPluginMain settles and everything else
// reads. Written only while REALPluginMain runs, before the host can call any
// member; only read afterwards, from any thread.
#pragma once

#include <cstdint>

namespace dorvane {

extern double hostVersion;       // year and release in one number; 0.0 until the host answers
extern std::int32_t sdkLevel;    // the interface level reported to the host
extern const char* gpartname;    // the plug-in's name once the start-up has run
extern bool debugEnabled;        // ZVKDEBUG asked for the debugging lines

// Host versions at which the interface changed. Comparisons are plain double
// comparisons, so a not-a-number version is neither below nor at least any.
inline constexpr double kHostConsoleSafeIfSupported = 2010.029;
inline constexpr double kHostStringsWithEncoding = 2012.0;
inline constexpr double kHostUTF32Strings = 2013.0;
inline constexpr double kHostDateTimeMembers = 2019.02;
inline constexpr double kHostConsoleSafeFlags = 2020.02;

inline bool HostIsAtLeast(double version) noexcept { return hostVersion >= version; }
inline bool HostIsBelow(double version) noexcept { return hostVersion < version; }

}  // namespace dorvane
