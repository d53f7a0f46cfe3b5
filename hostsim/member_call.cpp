// Calls registered members the way the host does: with the declared
// signature, the host object first for instance members, and every string
// and array that changes hands released afterwards. An object result is held
// by the Host until it ends, so the caller can go on using it.
#include <cmath>
#include <cstring>
#include <list>
#include <stdexcept>

#include "hostsim/declaration.h"
#include "hostsim/encodings.h"
#include "hostsim/host.h"
#include "hostsim/member_expression.h"
#include "hostsim/native_call.h"
#include "hostsim/one_line.h"

namespace hostsim {
namespace {

[[noreturn]] void Refuse(const std::string& why) { throw std::invalid_argument(why); }

// Text from the call as an error line echoes it: quoted, one line, cut at 200 bytes.
std::string Quoted(std::string_view text) { return Echo(text); }

// One member of a registered class, of any kind, as the lookup sees it.
struct Member {
  const PropertyView* property = nullptr;
  const MethodView* method = nullptr;
  bool shared = false;
  std::string name;
  std::optional<Declaration> declaration;  // a property's name and type; nullopt when it does not parse
};

// Every member in the order the lookup prefers: properties, methods, shared
// properties, shared methods, each in registration order.
std::vector<Member> MembersOf(const RegisteredClass& registered) {
  std::vector<Member> members;
  auto addProperties = [&](const std::vector<PropertyView>& properties, bool shared) {
    for (const PropertyView& property : properties) {
      members.push_back({&property, nullptr, shared, property.name, Declaration{property.name, {}, property.type}});
    }
  };
  auto addMethods = [&](const std::vector<MethodView>& methods, bool shared) {
    for (const MethodView& method : methods) {
      members.push_back({nullptr, &method, shared, MemberName(method.declaration), ParseDeclaration(method.declaration)});
    }
  };
  addProperties(registered.properties, false);
  addMethods(registered.methods, false);
  addProperties(registered.sharedProperties, true);
  addMethods(registered.sharedMethods, true);
  return members;
}

const RegisteredClass& FindRegistered(const Host& host, std::string_view className) {
  for (const RegisteredClass& registered : host.Classes()) {
    if (EqualsIgnoringCase(registered.name, className)) return registered;
  }
  Refuse("no registered class is named " + Quoted(className));
}

bool ArgumentsFit(const Member& member, std::size_t count) {
  return member.declaration && count >= member.declaration->RequiredCount() &&
         count <= member.declaration->parameters.size();
}

bool Assignable(const Member& member) {
  return member.property != nullptr || (member.method != nullptr && member.method->setterFunction != nullptr);
}

std::string Display(const Member& member) {
  return member.method != nullptr ? member.method->declaration
                                  : member.property->name + " as " + member.property->type;
}

// Finds a member by its full declaration, by "name#N" (the N-th member of
// that name, counted from 1), or by name and argument count; when several
// members share name and count (the Date and DateTime overloads), the first
// wins.
Member FindMember(const RegisteredClass& registered, std::string_view text, std::size_t argumentCount,
                  bool assignment) {
  std::vector<Member> members = MembersOf(registered);
  text = Trim(text);
  std::string owner = registered.name + ".";

  bool fullDeclaration = text.find('(') != std::string_view::npos;
  for (std::size_t i = 0; !fullDeclaration && i + 4 <= text.size(); ++i) {
    fullDeclaration = EqualsIgnoringCase(text.substr(i, 4), " as ");
  }
  if (fullDeclaration) {
    for (const Member& member : members) {
      if (member.method != nullptr && EqualsIgnoringCase(Trim(member.method->declaration), text)) return member;
    }
    Refuse(registered.name + " has no member declared " + Quoted(text));
  }

  std::string_view name = text.substr(0, text.find('#'));
  std::vector<Member> named;
  for (const Member& member : members) {
    if (EqualsIgnoringCase(member.name, name)) named.push_back(member);
  }
  if (named.empty()) Refuse(registered.name + " has no member named " + Quoted(name));

  if (name.size() < text.size()) {
    std::size_t index = std::strtoull(std::string(text.substr(name.size() + 1)).c_str(), nullptr, 10);
    if (index < 1 || index > named.size()) {
      Refuse(registered.name + " has " + std::to_string(named.size()) + " member(s) named " + Quoted(name) +
             "; #" + std::to_string(index) + " is not one of them");
    }
    return named[index - 1];
  }

  for (const Member& member : named) {
    if (assignment ? Assignable(member) : ArgumentsFit(member, argumentCount)) return member;
  }
  if (assignment) Refuse(owner + std::string(name) + " cannot be assigned: " + Display(named.front()));
  std::string declared;
  for (const Member& member : named) declared += (declared.empty() ? "" : "; ") + Display(member);
  Refuse("no " + owner + std::string(name) + " takes " + std::to_string(argumentCount) +
         " argument(s); declared: " + declared);
}

// A stored value takes the size of its C type: 1 for Boolean, 8 for Integer and every handle.
std::size_t StoredSize(std::string_view type) { return NativeTypeOf(type).bytes; }

// The wchar_t encoding of this platform.
constexpr std::uint32_t kWideEncoding = sizeof(wchar_t) == 2 ? kEncodingUTF16 : kEncodingUTF32;

// Values the call made for itself, released on every way out.
struct CallScope {
  Host& host;
  REALobjectHandle instance = nullptr;  // the instance the member runs on
  bool madeInstance = false;            // made for this call, so released with it
  std::vector<REALstringHandle> strings;
  std::list<std::string> texts;           // CString and WString arguments, zero-terminated
  unsigned char* clearedSlot = nullptr;  // a stored string handle written for the call

  explicit CallScope(Host& owner) : host(owner) {}
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;
  ~CallScope() {
    if (clearedSlot != nullptr) std::memset(clearedSlot, 0, sizeof(void*));
    for (REALstringHandle string : strings) host.ReleaseString(string);
    if (madeInstance) host.ReleaseObject(instance);
  }
};

// Whether an object of `className` may stand where `type` is declared, as
// the host's type check decides: the class itself or a registered class it
// derives from; Object and Variant take any object.
bool IsA(const Host& host, std::string className, std::string_view type) {
  if (EqualsIgnoringCase(Trim(type), "Object") || EqualsIgnoringCase(Trim(type), "Variant")) return true;
  for (std::size_t depth = 0; depth <= host.Classes().size(); ++depth) {  // a cycle of superclasses ends too
    if (EqualsIgnoringCase(className, Trim(type))) return true;
    const RegisteredClass* registered = host.FindClass(className);
    if (registered == nullptr || !registered->superclassName) return false;
    className = *registered->superclassName;
  }
  return false;
}

// Whether `value` fits the integer type: Integer and Int64 take any, the
// others their range (UInt64 those from 0).
bool FitsInteger(NativeType type, std::int64_t value) {
  if (type.bytes >= 8) return type.isSigned || value >= 0;
  int bits = 8 * type.bytes;
  if (type.isSigned) return value >= -(std::int64_t{1} << (bits - 1)) && value < (std::int64_t{1} << (bits - 1));
  return value >= 0 && value < (std::int64_t{1} << bits);
}

// Text in zero-terminated form for a CString or WString, kept for the call.
void* PointedTextOf(CallScope& scope, PointedText text, const std::string& utf8) {
  std::string bytes = utf8;
  if (text == PointedText::kWide) bytes = ConvertBytes(utf8, kEncodingUTF8, kWideEncoding).value_or("");
  bytes.append(text == PointedText::kWide ? sizeof(wchar_t) : 1, '\0');
  scope.texts.push_back(std::move(bytes));
  return scope.texts.back().data();
}

NativeValue ToNative(Host& host, CallScope& scope, const Value& value, const std::string& type,
                     const std::string& what) {
  NativeType native = NativeTypeOf(type);
  auto mismatch = [&]() -> NativeValue {
    Refuse(what + " is declared " + type + " and cannot take " + LiteralText(value));
  };
  switch (native.kind) {
    case ValueKind::kInteger:
      if (native.currency) {  // an integer counts ten-thousandths, a decimal is the amount
        if (const auto* real = std::get_if<double>(&value)) {
          double count = std::round(*real * 10000.0);
          if (!(std::fabs(count) < 9.2e18)) return mismatch();
          return {.integer = static_cast<std::int64_t>(count)};
        }
      }
      if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        if (!FitsInteger(native, *integer)) Refuse(what + " is declared " + type + " and " +
                                                   LiteralText(value) + " is outside its range");
        return {.integer = *integer};
      }
      return mismatch();
    case ValueKind::kSingle:
      if (const auto* real = std::get_if<double>(&value)) return {.single = static_cast<float>(*real)};
      if (const auto* integer = std::get_if<std::int64_t>(&value)) return {.single = static_cast<float>(*integer)};
      return mismatch();
    case ValueKind::kPointer:
      if (std::holds_alternative<Nil>(value)) return {.pointer = nullptr};
      if (native.text == PointedText::kNone) {
        if (const auto* address = std::get_if<std::int64_t>(&value)) return {.integer = *address};
        return mismatch();
      }
      if (const auto* text = std::get_if<std::string>(&value)) return {.pointer = PointedTextOf(scope, native.text, *text)};
      return mismatch();
    case ValueKind::kDouble:
      if (const auto* real = std::get_if<double>(&value)) return {.real = *real};
      if (const auto* integer = std::get_if<std::int64_t>(&value)) return {.real = static_cast<double>(*integer)};
      return mismatch();
    case ValueKind::kBoolean:
      if (const auto* flag = std::get_if<bool>(&value)) return {.flag = static_cast<std::uint8_t>(*flag ? 1 : 0)};
      return mismatch();
    case ValueKind::kString:
      if (std::holds_alternative<Nil>(value)) return {.pointer = nullptr};
      if (const auto* bytes = std::get_if<std::string>(&value)) {
        REALstringHandle string = host.NewString(*bytes, kEncodingUTF8);
        scope.strings.push_back(string);
        return {.pointer = string};
      }
      if (const auto* text = std::get_if<EncodedText>(&value)) {
        REALstringHandle string = host.NewString(text->bytes, text->encoding);
        scope.strings.push_back(string);
        return {.pointer = string};
      }
      return mismatch();
    case ValueKind::kObject:
      if (std::holds_alternative<Nil>(value)) return {.pointer = nullptr};
      if (const auto* object = std::get_if<ObjectRef>(&value)) {
        std::optional<ObjectInfo> info = host.Object(object->handle);
        if (info && !IsA(host, info->className, type)) {
          Refuse(what + " is declared " + type + " and cannot take an object of class " + info->className);
        }
        return {.pointer = object->handle};
      }
      return mismatch();
    case ValueKind::kArray:
      if (std::holds_alternative<Nil>(value)) return {.pointer = nullptr};
      return mismatch();
    case ValueKind::kNone: break;
  }
  return mismatch();
}

std::string ElementTypeName(std::int32_t elementType) {
  if (elementType == 3) return "String";  // the one code the plug-in's arrays use
  return "element type " + std::to_string(elementType);
}

std::string HandleText(const void* handle) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%p", handle);
  return buffer;
}

// Currency as the host writes it: the amount with four decimals.
std::string CurrencyText(std::int64_t count) {
  std::uint64_t magnitude = count < 0 ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, "%04u", static_cast<unsigned>(magnitude % 10000));
  return (count < 0 ? "-" : "") + std::to_string(magnitude / 10000) + "." + fraction;
}

// Zero-terminated text a CString or WString result points at, as UTF-8.
std::string PointedTextAt(const void* pointer, PointedText text) {
  if (text == PointedText::kNarrow) return static_cast<const char*>(pointer);
  const auto* wide = static_cast<const wchar_t*>(pointer);
  std::size_t length = 0;
  while (wide[length] != 0) ++length;
  std::string bytes(reinterpret_cast<const char*>(wide), length * sizeof(wchar_t));
  return ConvertBytes(bytes, kWideEncoding, kEncodingUTF8).value_or(bytes);
}

}  // namespace

std::int64_t WidenedInteger(NativeType type, std::int64_t value) {
  if (type.bytes >= 8) return value;
  int unused = 64 - 8 * type.bytes;
  auto bits = static_cast<std::uint64_t>(value) << unused;
  return type.isSigned ? static_cast<std::int64_t>(bits) >> unused : static_cast<std::int64_t>(bits >> unused);
}

namespace {

// Turns what a member handed back into a value and its text. Strings and
// arrays a member returns are released here, objects are left to the caller
// (Host::Call holds them); `owned` false is for values read from an object's
// own storage.
void TakeResult(Host& host, CallOutcome& outcome, NativeType type, NativeValue native, bool owned) {
  switch (type.kind) {
    case ValueKind::kNone:
      outcome.result = Nil{};
      return;
    case ValueKind::kInteger:
      outcome.result = WidenedInteger(type, native.integer);
      if (type.currency) {
        outcome.resultText = CurrencyText(native.integer);
        return;
      }
      break;
    case ValueKind::kSingle:
      outcome.result = static_cast<double>(native.single);
      break;
    case ValueKind::kPointer:
      if (type.text == PointedText::kNone || native.pointer == nullptr) {
        outcome.result = native.pointer == nullptr ? Value{Nil{}} : Value{native.integer};
        if (native.pointer != nullptr) {
          outcome.resultText = HandleText(native.pointer);
          return;
        }
        break;
      }
      outcome.result = PointedTextAt(native.pointer, type.text);
      break;
    case ValueKind::kDouble:
      outcome.result = native.real;
      break;
    case ValueKind::kBoolean:
      outcome.result = native.flag != 0;
      break;
    case ValueKind::kString: {
      auto* string = static_cast<REALstringHandle>(native.pointer);
      if (string == nullptr) {
        outcome.result = Nil{};
        outcome.resultText = "\"\"";  // a nil string is the empty string
        return;
      }
      std::optional<std::string> text = host.StringAsUTF8(string);
      if (!text) {
        outcome.result = Nil{};
        outcome.resultText = "unknown string handle " + HandleText(string);
        return;
      }
      outcome.result = *text;
      if (owned) host.ReleaseString(string);
      break;
    }
    case ValueKind::kObject: {
      auto* object = static_cast<REALobjectHandle>(native.pointer);
      outcome.result = object == nullptr ? Value{Nil{}} : Value{ObjectRef{object}};
      if (object == nullptr) break;
      std::optional<ObjectInfo> info = host.Object(object);
      if (!info) {
        outcome.resultText = "unknown object handle " + HandleText(object);
        return;
      }
      outcome.resultText = "a " + info->className + " object";
      return;
    }
    case ValueKind::kArray: {
      auto* array = static_cast<REALarrayHandle>(native.pointer);
      outcome.result = Nil{};
      if (array == nullptr) break;
      std::optional<ArrayInfo> info = host.Array(array);
      if (!info) {
        outcome.resultText = "unknown array handle " + HandleText(array);
        return;
      }
      outcome.resultText = std::string(info->upperBound < 0 ? "an empty" : "an") + " array of " +
                           ElementTypeName(info->elementType) + ", upper bound " + std::to_string(info->upperBound);
      if (owned) host.ReleaseArray(array);
      return;
    }
  }
  outcome.resultText = LiteralText(outcome.result);
}

// The instance data of an instance: it begins at the word Handle() names.
unsigned char* StoredSlot(Host& host, REALobjectHandle instance, const RegisteredClass& registered,
                          const PropertyView& property) {
  std::size_t size = StoredSize(property.type);
  if (property.param < 0 || static_cast<std::uint64_t>(property.param) + size > registered.dataSize) {
    Refuse(registered.name + "." + property.name + " is stored at offset " + std::to_string(property.param) +
           ", outside the " + std::to_string(registered.dataSize) + " bytes of instance data");
  }
  return reinterpret_cast<unsigned char*>(&host.Handle(instance)) + property.param;
}

// The instance an instance member runs on: the caller's, or a new one, with
// Handle set first when given.
void TakeInstance(Host& host, CallScope& scope, const RegisteredClass& registered,
                  std::optional<std::int64_t> handle, REALobjectHandle given) {
  if (given != nullptr) {
    std::optional<ObjectInfo> info = host.Object(given);
    if (!info) Refuse("the instance " + HandleText(given) + " is not an object hostsim holds");
    if (!IsA(host, info->className, registered.name)) {
      Refuse("the instance is of class " + info->className + ", not " + registered.name);
    }
    scope.instance = given;
  } else {
    scope.instance = host.NewInstance(registered.name);
    if (scope.instance == nullptr) Refuse("the host could not make an instance of " + registered.name);
    scope.madeInstance = true;
  }
  if (handle) {
    if (registered.dataSize < sizeof(std::int64_t)) {
      Refuse(registered.name + " has no room for Handle in its " + std::to_string(registered.dataSize) +
             " bytes of instance data");
    }
    host.Handle(scope.instance) = *handle;
  }
}

std::string ClassOf(const Host& host, REALobjectHandle instance) {
  std::optional<ObjectInfo> info = instance != nullptr ? host.Object(instance) : std::nullopt;
  if (!info) Refuse("the instance " + HandleText(instance) + " is not an object hostsim holds");
  return info->className;
}

}  // namespace

CallOutcome Host::CallOn(REALobjectHandle instance, std::string_view member, const std::vector<Value>& arguments) {
  return CallMember(ClassOf(*this, instance), member, arguments, std::nullopt, instance);
}

CallOutcome Host::AssignOn(REALobjectHandle instance, std::string_view member, const Value& value) {
  return AssignMember(ClassOf(*this, instance), member, value, std::nullopt, instance);
}

CallOutcome Host::Call(std::string_view className, std::string_view member, const std::vector<Value>& arguments,
                       std::optional<std::int64_t> handle) {
  return CallMember(className, member, arguments, handle, nullptr);
}

CallOutcome Host::Assign(std::string_view className, std::string_view member, const Value& value,
                         std::optional<std::int64_t> handle) {
  return AssignMember(className, member, value, handle, nullptr);
}

CallOutcome Host::CallMember(std::string_view className, std::string_view member, const std::vector<Value>& arguments,
                             std::optional<std::int64_t> handle, REALobjectHandle instance) {
  const RegisteredClass& registered = FindRegistered(*this, className);
  Member found = FindMember(registered, member, arguments.size(), false);
  std::string owner = registered.name + "." + found.name;
  if (!found.declaration) Refuse("the declaration " + Quoted(found.method->declaration) + " does not parse");
  const Declaration& declaration = *found.declaration;
  if (!ArgumentsFit(found, arguments.size())) {
    Refuse(Display(found) + " takes " + std::to_string(declaration.RequiredCount()) + " to " +
           std::to_string(declaration.parameters.size()) + " argument(s), not " + std::to_string(arguments.size()));
  }
  void* function = found.property != nullptr ? found.property->getter : found.method->function;
  if (function == nullptr) Refuse(owner + " has no " + (found.property != nullptr ? "getter" : "function"));

  CallOutcome outcome;
  outcome.resultType = declaration.resultType;
  outcome.call = registered.name + "." + std::string(Trim(member));
  if (!arguments.empty()) {
    std::string list;
    for (const Value& argument : arguments) list += (list.empty() ? "" : ", ") + LiteralText(argument);
    outcome.call += "(" + list + ")";
  }

  std::size_t before = RaisedCount();
  CallScope scope(*this);
  if (!found.shared) TakeInstance(*this, scope, registered, handle, instance);
  NativeType resultType = NativeTypeOf(declaration.resultType);

  if (found.property != nullptr && function == kStoredValueAccessor) {
    if (found.shared) Refuse(owner + " is a shared property stored in instance data");
    unsigned char* slot = StoredSlot(*this, scope.instance, registered, *found.property);
    NativeValue stored{.integer = 0};
    std::memcpy(&stored, slot, resultType.bytes);
    TakeResult(*this, outcome, resultType, stored, false);
  } else {
    NativeCall call;
    if (!found.shared) call.AddPointer(scope.instance);
    if (found.property != nullptr) {
      call.AddInteger(found.property->param);
    } else {
      for (std::size_t i = 0; i < declaration.parameters.size(); ++i) {
        const Parameter& parameter = declaration.parameters[i];
        Value value;
        if (i < arguments.size()) {
          value = arguments[i];
        } else {
          std::optional<Literal> fallback = ParseLiteral(*parameter.defaultValue);
          const Value* literal = fallback ? std::get_if<Value>(&*fallback) : nullptr;
          if (literal == nullptr) Refuse("the default of " + parameter.name + " in " + Display(found) + " is not a literal");
          value = *literal;
        }
        std::string what = "argument " + std::to_string(i + 1) + " (" + parameter.name + ") of " + owner;
        call.Add(NativeTypeOf(parameter.type), ToNative(*this, scope, value, parameter.type, what));
      }
    }
    TakeResult(*this, outcome, resultType, Invoke(function, resultType, call), true);
    if (const auto* object = std::get_if<ObjectRef>(&outcome.result)) HoldResult(object->handle);
  }
  outcome.raised = RaisedOnThisThreadSince(before);  // a member raises on the caller's thread
  return outcome;
}

CallOutcome Host::AssignMember(std::string_view className, std::string_view member, const Value& value,
                               std::optional<std::int64_t> handle, REALobjectHandle instance) {
  const RegisteredClass& registered = FindRegistered(*this, className);
  Member found = FindMember(registered, member, 0, true);
  std::string owner = registered.name + "." + found.name;
  if (!Assignable(found)) Refuse(owner + " cannot be assigned: " + Display(found));
  if (!found.declaration) Refuse("the declaration " + Quoted(found.method->declaration) + " does not parse");
  const std::string& type = found.declaration->resultType;
  if (type.empty()) Refuse(owner + " has no type to assign");

  CallOutcome outcome;
  outcome.call = registered.name + "." + std::string(Trim(member)) + " = " + LiteralText(value);

  void* setter = found.property != nullptr ? found.property->setter : found.method->setterFunction;
  if (setter == nullptr) Refuse(owner + " is read-only");

  std::size_t before = RaisedCount();
  CallScope scope(*this);
  if (!found.shared) TakeInstance(*this, scope, registered, handle, instance);
  NativeValue native = ToNative(*this, scope, value, type, "the value of " + owner);

  if (found.property != nullptr && setter == kStoredValueAccessor) {
    if (found.shared) Refuse(owner + " is a shared property stored in instance data");
    unsigned char* slot = StoredSlot(*this, scope.instance, registered, *found.property);
    std::memcpy(slot, &native, StoredSize(type));
    if (KindOfType(type) == ValueKind::kString) scope.clearedSlot = slot;  // the string goes with the call
  } else {
    NativeCall call;
    if (!found.shared) call.AddPointer(scope.instance);
    if (found.property != nullptr) call.AddInteger(found.property->param);
    call.Add(NativeTypeOf(type), native);
    Invoke(setter, NativeType{}, call);
  }
  outcome.raised = RaisedOnThisThreadSince(before);  // a member raises on the caller's thread
  return outcome;
}

std::optional<CallOutcome> Host::CallExpression(std::string_view expression, std::string& error,
                                                std::optional<std::int64_t> handle) {
  return RunExpression(expression, error, handle, nullptr);
}

std::optional<CallOutcome> Host::CallExpressionOn(REALobjectHandle instance, std::string_view expression,
                                                  std::string& error) {
  return RunExpression(expression, error, std::nullopt, instance);
}

std::optional<CallOutcome> Host::RunExpression(std::string_view expression, std::string& error,
                                               std::optional<std::int64_t> handle, REALobjectHandle instance) {
  std::optional<CallExpressionParts> parts = ParseCallExpression(expression, error);
  if (!parts) return std::nullopt;

  struct MadeInstances {
    Host& host;
    std::vector<REALobjectHandle> objects;
    ~MadeInstances() {
      for (REALobjectHandle object : objects) host.ReleaseObject(object);
    }
  } made{*this, {}};

  try {
    FindRegistered(*this, parts->className);
    auto toValue = [&](const Literal& literal) -> Value {
      if (const auto* value = std::get_if<Value>(&literal)) return *value;
      const std::string& className = std::get<NewInstanceOf>(literal).className;
      std::string hostName = className;  // one of the host's own value classes, by its own spelling
      bool hostClass = false;
      for (std::string_view name : kHostValueClasses) {
        if (EqualsIgnoringCase(name, className)) {
          hostName = std::string(name);
          hostClass = true;
        }
      }
      REALobjectHandle object = NewInstance(hostClass ? hostName : FindRegistered(*this, className).name);
      if (object == nullptr) Refuse("the host could not make an instance of " + className);
      made.objects.push_back(object);
      return ObjectRef{object};
    };
    CallOutcome outcome;
    if (parts->assignedValue) {
      outcome = AssignMember(parts->className, parts->member, toValue(*parts->assignedValue), handle, instance);
    } else {
      std::vector<Value> arguments;
      for (const Literal& literal : parts->arguments) arguments.push_back(toValue(literal));
      outcome = CallMember(parts->className, parts->member, arguments, handle, instance);
    }
    outcome.call = std::string(Trim(expression));
    return outcome;
  } catch (const std::exception& failure) {
    error = failure.what();
    return std::nullopt;
  }
}

std::string CallOutcome::Describe() const {
  std::string line = call + " -> ";
  if (resultType.empty()) {
    line += "done";
  } else {
    line += resultText + " (" + resultType + ")";
  }
  for (const RaisedException& exception : raised) {
    line += ", raised " + exception.className;
    line += exception.message ? " " + LiteralText(Value{*exception.message}) : " without message";
    if (exception.errorNumber) line += " ErrorNumber " + std::to_string(*exception.errorNumber);
  }
  return line;
}

}  // namespace hostsim
