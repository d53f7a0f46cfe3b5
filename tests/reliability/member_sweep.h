// Every member of every registered class called through hostsim, once with
// nil object arguments on a fresh instance and once with instances of the
// declared classes on an instance whose Handle is set, and every assignable
// member assigned; with the exception each call must raise by the classes'
// rules and the empty result its declared type gives. The cases can be made
// one by one (MemberCases, CallMember) or all called at once (MemberSweep).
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

// One call of the sweep before it is made: the member, how its object
// arguments come (nil, or new instances of the declared classes), the Handle
// of the instance, and what the classes' rules say it gives.
struct MemberCase {
  std::string className;
  std::string member;  // a property's name or a method's declaration
  bool assign = false;
  std::vector<std::string> argumentTypes;  // declared types; for an assignment, the value's
  bool withInstances = false;
  std::int64_t handle = 0;
  std::optional<ExpectedRaise> rule;
  hostsim::Value expectedResult;
  bool arrayResult = false;  // "string()": the result text says whether an array came

  // "NSCalendarZVK.dateFromComponents(nil)", "NSTimeZoneZVK.Handle = Integer [Handle 5]".
  std::string Name() const {
    std::string name = className + "." + member.substr(0, member.find_first_of(" ("));
    if (assign) name += " = ";
    for (std::size_t i = 0; i < argumentTypes.size(); ++i) {
      if (!assign) name += i == 0 ? "(" : ", ";
      name += ArgumentIsObject(argumentTypes[i]) ? (withInstances ? "new " + argumentTypes[i] : "nil")
                                                 : argumentTypes[i];
    }
    if (!assign && !argumentTypes.empty()) name += ")";
    if (handle != 0) name += " [Handle " + std::to_string(handle) + "]";
    return name;
  }

  static bool ArgumentIsObject(std::string_view type) {
    return hostsim::KindOfType(type) == hostsim::ValueKind::kObject;
  }
};

// The value passed for a declared type: an instance of a registered class is
// made (and noted in `instances`) when the case asks for instances; every
// other object is nil.
inline hostsim::Value ArgumentOf(hostsim::Host& host, std::string_view type, bool withInstances,
                                 std::vector<hostsim::REALobjectHandle>& instances) {
  switch (hostsim::KindOfType(type)) {
    case hostsim::ValueKind::kInteger: return std::int64_t{3};
    case hostsim::ValueKind::kDouble: return 1.5;
    case hostsim::ValueKind::kBoolean: return true;
    case hostsim::ValueKind::kString: return std::string("Europe/Berlin");
    case hostsim::ValueKind::kObject:
      if (withInstances && host.FindClass(type) != nullptr) {
        instances.push_back(host.NewInstance(type));  // `new Class`
        return hostsim::ObjectRef{instances.back()};
      }
      return hostsim::Nil{};
    default: return hostsim::Nil{};
  }
}

// Calls the case's member; the instances made as arguments are left in
// `instances` for the caller to give back.
inline hostsim::CallOutcome CallMember(hostsim::Host& host, const MemberCase& c,
                                       std::vector<hostsim::REALobjectHandle>& instances) {
  std::vector<hostsim::Value> arguments;
  for (const std::string& type : c.argumentTypes) arguments.push_back(ArgumentOf(host, type, c.withInstances, instances));
  if (c.assign) return host.Assign(c.className, c.member, arguments.front(), c.handle);
  return host.Call(c.className, c.member, arguments, c.handle);
}

// Every member of every registered class, once with nil object arguments on
// an instance whose Handle is 0 and once with instances on one whose Handle
// is set, and every assignable member assigned.
inline std::vector<MemberCase> MemberCases(const hostsim::Host& host) {
  std::vector<MemberCase> cases;
  for (const hostsim::RegisteredClass& registered : host.Classes()) {
    for (bool withInstances : {false, true}) {
      const std::int64_t handle = withInstances ? kSetHandle : 0;
      auto addProperty = [&](const hostsim::PropertyView& property) {
        MemberCase read{registered.name, property.name, false, {}, withInstances, handle, std::nullopt,
                        EmptyResultOf(property.type)};
        if (property.getter == hostsim::kStoredValueAccessor) read.expectedResult = handle;  // Handle as stored
        cases.push_back(read);
        if (property.setter != nullptr) {
          cases.push_back({registered.name, property.name, true, {property.type}, withInstances, handle, std::nullopt,
                           hostsim::Nil{}});
        }
      };
      auto addMethod = [&](const hostsim::MethodView& method, bool shared) {
        const std::optional<hostsim::Declaration> declaration = hostsim::ParseDeclaration(method.declaration);
        if (!declaration) return;  // the class records' own tests report a declaration the host cannot read
        MemberCase call{registered.name, method.declaration, false, {}, withInstances, handle, std::nullopt,
                        EmptyResultOf(declaration->resultType)};
        std::vector<hostsim::Value> pattern;  // nil where the call passes nil
        for (const hostsim::Parameter& parameter : declaration->parameters) {
          call.argumentTypes.push_back(parameter.type);
          const bool instance = withInstances && host.FindClass(parameter.type) != nullptr;
          pattern.push_back(MemberCase::ArgumentIsObject(parameter.type) && !instance
                                ? hostsim::Value{hostsim::Nil{}}
                                : hostsim::Value{std::int64_t{1}});
        }
        call.rule = RuleFor(*declaration, shared, pattern, handle);
        call.arrayResult = hostsim::KindOfType(declaration->resultType) == hostsim::ValueKind::kArray;
        cases.push_back(call);
        if (method.setterFunction != nullptr) {
          cases.push_back({registered.name, method.declaration, true, {declaration->resultType}, withInstances, handle,
                           std::nullopt, hostsim::Nil{}});
        }
      };
      for (const hostsim::PropertyView& property : registered.properties) addProperty(property);
      for (const hostsim::PropertyView& property : registered.sharedProperties) addProperty(property);
      for (const hostsim::MethodView& method : registered.methods) addMethod(method, false);
      for (const hostsim::MethodView& method : registered.sharedMethods) addMethod(method, true);
    }
  }
  return cases;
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
    for (const MemberCase& c : MemberCases(host_)) {
      SweptCall call{CallMember(host_, c, arguments_), c.rule, c.expectedResult, c.arrayResult};
      calls.push_back(std::move(call));
    }
    return calls;
  }

 private:
  hostsim::Host& host_;
  std::vector<hostsim::REALobjectHandle> arguments_;  // the test's instances passed as arguments
};

}  // namespace reliability
