// Storage of the process-wide start-up values.
#include "plugin/plugin_state.h"

namespace dorvane {

constinit double hostVersion = 0.0;
constinit std::int32_t sdkLevel = 0;
constinit const char* gpartname = nullptr;
constinit bool debugEnabled = false;

}  // namespace dorvane
