// Small helpers that the class tests share: comparing member results and
// host options made field by field.
#pragma once

#include <type_traits>
#include <variant>

#include "hostsim/host.h"
#include "hostsim/member_expression.h"

namespace classes_test {

// Nil equals nil; other results compare by type and value.
inline bool SameValue(const hostsim::Value& a, const hostsim::Value& b) {
  if (a.index() != b.index()) return false;
  return std::visit(
      [&](const auto& value) {
        using Type = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Type, hostsim::Nil>) {
          return true;
        } else if constexpr (std::is_same_v<Type, hostsim::ObjectRef>) {
          return value.handle == std::get<Type>(b).handle;
        } else {
          return value == std::get<Type>(b);
        }
      },
      a);
}

// The value as a project writes it, with its type when that is not plain.
inline std::string ValueText(const hostsim::Value& value) {
  static constexpr const char* kTypes[] = {"",         " (Integer)", " (Double)", " (Boolean)",
                                           " (String)", " (object)",  " (String)"};
  return hostsim::LiteralText(value) + kTypes[value.index()];
}

// HostOptions with one change, since a partial designated initialiser warns.
template <typename Change>
hostsim::HostOptions OptionsWith(Change change) {
  hostsim::HostOptions options;
  change(options);
  return options;
}

// The options with the plug-in's lines captured, for a test that reads them.
inline hostsim::HostOptions Capturing(hostsim::HostOptions options) {
  options.captureLog = true;
  return options;
}

}  // namespace classes_test
