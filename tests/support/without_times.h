// A hostsim document without the times of its runs ("seconds", wherever it
// stands), which no two runs share: what tests compare of two runs' documents.
#pragma once

#include <nlohmann/json.hpp>

namespace hostsim::support {

inline nlohmann::json WithoutTimes(nlohmann::json document) {
  if (document.is_object()) {
    document.erase("seconds");
    for (auto& [key, value] : document.items()) value = WithoutTimes(value);
  } else if (document.is_array()) {
    for (nlohmann::json& item : document) item = WithoutTimes(item);
  }
  return document;
}

}  // namespace hostsim::support
