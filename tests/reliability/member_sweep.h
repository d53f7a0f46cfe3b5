// Every member of every registered class called through hostsim, once with
// nil object arguments on a fresh instance and once with instances of the
// declared classes on an instance whose Handle is set, and every assignable
// member assigned; with the exception each call must raise by the classes'
// rules and the empty result its declared type gives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "hostsim/declaration.h"
#include "hostsim/host.h"

namespace reliability {

// The members that test object arguments for nil: the first nil parameter of
// the list, in declaration order, raises NilObjectException with its message.
struct NilCheck {
  const char* member;
  const char* parameter;
  const char* message;
};
inline constexpr NilCheck kNilChecks[] = {
    {"dateFromComponents",         "components", "components is nil"},
    {"dateTimeFromComponents",     "components", "components is nil"},
    {"dateByAddingComponents",     "components", "components is nil"},
    {"dateByAddingComponents",     "toDate",     "date is nil"},
    {"dateTimeByAddingComponents", "components", "components is nil"},
    {"dateTimeByAddingComponents", "toDate",     "date is nil"},
    {"componentsInTimeZone",       "timezone",   "timezone is nil"},
    {"componentsInTimeZone",       "date",       "date is nil"},
    {"isValidDateInCalendar",      "calendar",   "Calendar is nil"},
};
inline constexpr std::int64_t kSetHandle = 5;

struct ExpectedRaise {
  std::string className;
  std::string message;
};

// One call of the sweep: what was called, what came back, what the classes'
// rules say it raises.
struct SweptCall {
  hostsim::CallOutcome outcome;
  std::optional<ExpectedRaise> rule;
  hostsim::Value expectedResult;
  bool arrayResult = false;  // "string()": the result text says whether an array came
};

inline std::optional<ExpectedRaise> RuleFor(const hostsim::Declaration& declaration, bool shared,
                                            const std::vector<hostsim::Value>& arguments, std::int64_t handle) {
  if (!shared && declaration.name == "Constructor" && handle != 0) {
    return ExpectedRaise{"UnsupportedOperationException", "Constructor called too often. Object is already initialized."};
  }
  for (std::size_t i = 0; i < declaration.parameters.size(); ++i) {
    if (!std::holds_alternative<hostsim::Nil>(arguments[i])) continue;
    for (const NilCheck& check : kNilChecks) {
      if (declaration.name == check.member && declaration.parameters[i].name == check.parameter) {
        return ExpectedRaise{"NilObjectException", check.message};
      }
    }
  }
  return std::nullopt;
}

inline hostsim::Value EmptyResultOf(std::string_view type) {
  switch (hostsim::KindOfType(type)) {
    case hostsim::ValueKind::kInteger: return std::int64_t{0};
    case hostsim::ValueKind::kDouble: return 0.0;
    case hostsim::ValueKind::kBoolean: return false;
    default: return hostsim::Nil{};  // no result, the empty string, nil objects and arrays
  }
}

class MemberSweep {
 public:
  explicit MemberSweep(hostsim::Host& host) : host_(host) {}
  ~MemberSweep() {
    for (hostsim::REALobjectHandle object : arguments_) host_.ReleaseObject(object);
  }
  MemberSweep(const MemberSweep&) = delete;
  MemberSweep& operator=(const MemberSweep&) = delete;

  std::vector<SweptCall> Run() {
    std::vector<SweptCall> calls;
    const std::vector<hostsim::RegisteredClass> classes = host_.Classes();
    for (const hostsim::RegisteredClass& registered : classes) {
      for (bool withInstances : {false, true}) {
        const std::int64_t handle = withInstances ? kSetHandle : 0;
        for (const hostsim::PropertyView& property : registered.properties) {
          CallProperty(calls, registered.name, property, handle, withInstances);
        }
        for (const hostsim::PropertyView& property : registered.sharedProperties) {
          CallProperty(calls, registered.name, property, handle, withInstances);
        }
        for (const hostsim::MethodView& method : registered.methods) {
          CallMethod(calls, registered.name, method, false, handle, withInstances);
        }
        for (const hostsim::MethodView& method : registered.sharedMethods) {
          CallMethod(calls, registered.name, method, true, handle, withInstances);
        }
      }
    }
    return calls;
  }

 private:
  hostsim::Value ArgumentOf(std::string_view type, bool withInstances) {
    switch (hostsim::KindOfType(type)) {
      case hostsim::ValueKind::kInteger: return std::int64_t{3};
      case hostsim::ValueKind::kDouble: return 1.5;
      case hostsim::ValueKind::kBoolean: return true;
      case hostsim::ValueKind::kString: return std::string("Europe/Berlin");
      case hostsim::ValueKind::kObject:
        if (withInstances && host_.FindClass(type) != nullptr) {
          arguments_.push_back(host_.NewInstance(type));  // `new Class`
          return hostsim::ObjectRef{arguments_.back()};
        }
        return hostsim::Nil{};
      default: return hostsim::Nil{};
    }
  }

  void CallProperty(std::vector<SweptCall>& calls, const std::string& className, const hostsim::PropertyView& property,
                    std::int64_t handle, bool withInstances) {
    SweptCall call{host_.Call(className, property.name, {}, handle), std::nullopt, EmptyResultOf(property.type)};
    if (property.getter == hostsim::kStoredValueAccessor) call.expectedResult = handle;  // Handle as stored
    calls.push_back(std::move(call));
    if (property.setter != nullptr) {
      calls.push_back({host_.Assign(className, property.name, ArgumentOf(property.type, withInstances), handle),
                       std::nullopt, hostsim::Nil{}});
    }
  }

  void CallMethod(std::vector<SweptCall>& calls, const std::string& className, const hostsim::MethodView& method,
                  bool shared, std::int64_t handle, bool withInstances) {
    const std::optional<hostsim::Declaration> declaration = hostsim::ParseDeclaration(method.declaration);
    if (!declaration) return;  // the class records' own tests report a declaration the host cannot read
    std::vector<hostsim::Value> arguments;
    for (const hostsim::Parameter& parameter : declaration->parameters) {
      arguments.push_back(ArgumentOf(parameter.type, withInstances));
    }
    SweptCall call{host_.Call(className, method.declaration, arguments, handle),
                   RuleFor(*declaration, shared, arguments, handle), EmptyResultOf(declaration->resultType)};
    call.arrayResult = hostsim::KindOfType(declaration->resultType) == hostsim::ValueKind::kArray;
    calls.push_back(std::move(call));
    if (method.setterFunction != nullptr) {
      calls.push_back({host_.Assign(className, method.declaration, ArgumentOf(declaration->resultType, withInstances),
                                    handle),
                       std::nullopt, hostsim::Nil{}});
    }
  }

  hostsim::Host& host_;
  std::vector<hostsim::REALobjectHandle> arguments_;  // the test's instances passed as arguments
};

}  // namespace reliability
