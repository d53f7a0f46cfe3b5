// Member calls through libffi, for any signature the declarations give.
#include <ffi.h>

#include <cstring>
#include <stdexcept>

#include "hostsim/host_state.h"
#include "hostsim/native_call.h"

namespace hostsim {

namespace {

ffi_type* FfiTypeOf(NativeType type) {
  switch (type.kind) {
    case ValueKind::kNone: return &ffi_type_void;
    case ValueKind::kInteger:
      switch (type.bytes) {
        case 1: return type.isSigned ? &ffi_type_sint8 : &ffi_type_uint8;
        case 2: return type.isSigned ? &ffi_type_sint16 : &ffi_type_uint16;
        case 4: return type.isSigned ? &ffi_type_sint32 : &ffi_type_uint32;
        default: return type.isSigned ? &ffi_type_sint64 : &ffi_type_uint64;
      }
    case ValueKind::kDouble: return &ffi_type_double;
    case ValueKind::kSingle: return &ffi_type_float;
    case ValueKind::kBoolean: return &ffi_type_uint8;
    case ValueKind::kString:
    case ValueKind::kObject:
    case ValueKind::kArray:
    case ValueKind::kPointer: return &ffi_type_pointer;
  }
  return &ffi_type_void;
}

}  // namespace

NativeValue Invoke(void* function, NativeType resultType, NativeCall& call) {
  std::vector<ffi_type*> types;
  for (NativeType type : call.types) types.push_back(FfiTypeOf(type));
  ffi_cif cif;
  if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(types.size()), FfiTypeOf(resultType),
                   types.data()) != FFI_OK) {
    throw std::invalid_argument("libffi cannot prepare the call");
  }
  // libffi reads each argument from its address at the type's size: the low
  // bytes of the union on these little-endian targets.
  std::vector<void*> addresses;
  for (NativeValue& value : call.values) addresses.push_back(&value);
  alignas(16) unsigned char storage[16] = {};  // libffi widens small results to a full ffi_arg
  try {
    ffi_call(&cif, reinterpret_cast<void (*)()>(function), storage, addresses.data());
  } catch (...) {
    RethrowAsEscaped();
  }
  NativeValue result{.integer = 0};
  switch (resultType.kind) {
    case ValueKind::kNone: break;
    case ValueKind::kBoolean:
    case ValueKind::kInteger: {
      ffi_arg widened = 0;
      std::memcpy(&widened, storage, sizeof widened);
      if (resultType.kind == ValueKind::kBoolean) {
        result.flag = static_cast<std::uint8_t>(widened & 0xFF);
      } else {
        result.integer = WidenedInteger(resultType, static_cast<std::int64_t>(widened));
      }
      break;
    }
    case ValueKind::kSingle: std::memcpy(&result.single, storage, sizeof result.single); break;
    default: std::memcpy(&result, storage, sizeof result); break;
  }
  return result;
}

}  // namespace hostsim
