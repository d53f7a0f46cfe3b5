// How GoogleTest shows hostsim's records in failure messages.
#pragma once

#include <ostream>

#include "hostsim/vocabulary.h"

namespace hostsim {

inline void PrintTo(const HostCall& call, std::ostream* out) {
  *out << call.entry << "(";
  for (std::size_t i = 0; i < call.arguments.size(); ++i) *out << (i ? ", " : "") << call.arguments[i];
  *out << ")";
}

inline void PrintTo(const RaisedException& raised, std::ostream* out) {
  *out << raised.className << " Message=" << (raised.message ? "\"" + *raised.message + "\"" : "nil")
       << " ErrorNumber=" << (raised.errorNumber ? std::to_string(*raised.errorNumber) : "unset");
}

}  // namespace hostsim
