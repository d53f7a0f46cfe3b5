// Member calls through libffi, for any signature the declarations give.
#include <ffi.h>

#include <cstring>
#include <stdexcept>

#include "hostsim/host_state.h"
#include "hostsim/native_call.h"

namespace hostsim {

namespace {

ffi_type* FfiTypeOf(ValueKind kind) {
  switch (kind) {
    case ValueKind::kNone: return &ffi_type_void;
    case ValueKind::kInteger: return &ffi_type_sint64;
    case ValueKind::kDouble: return &ffi_type_double;
    case ValueKind::kBoolean: return &ffi_type_uint8;
    case ValueKind::kString:
    case ValueKind::kObject:
    case ValueKind::kArray: return &ffi_type_pointer;
  }
  return &ffi_type_void;
}

}  // namespace

NativeValue Invoke(void* function, ValueKind resultKind, NativeCall& call) {
  std::vector<ffi_type*> types;
  for (ValueKind kind : call.kinds) types.push_back(FfiTypeOf(kind));
  ffi_cif cif;
  if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(types.size()), FfiTypeOf(resultKind), types.data()) !=
      FFI_OK) {
    throw std::invalid_argument("libffi cannot prepare the call");
  }
  std::vector<void*> addresses;
  for (NativeValue& value : call.values) addresses.push_back(&value);
  alignas(16) unsigned char storage[16] = {};  // libffi widens small results to a full ffi_arg
  try {
    ffi_call(&cif, reinterpret_cast<void (*)()>(function), storage, addresses.data());
  } catch (...) {
    RethrowAsEscaped();
  }
  NativeValue result{.integer = 0};
  if (resultKind == ValueKind::kBoolean) {
    ffi_arg widened = 0;
    std::memcpy(&widened, storage, sizeof widened);
    result.flag = static_cast<std::uint8_t>(widened & 0xFF);
  } else if (resultKind != ValueKind::kNone) {
    std::memcpy(&result, storage, sizeof result);
  }
  return result;
}

}  // namespace hostsim
