// A plug-in that crashes at the start-up of hosts older than 2013.0, so that
// a matrix or lint over it has versions that failed beside versions that
// loaded. Elsewhere it registers one class whose property and method share
// the name Value.
#include <csignal>
#include <cstdint>

#include "hostsim/records.h"

namespace {

std::int64_t Value(void*, std::int64_t) { return 0; }

hostsim::RawProperty gProperty;  // filled in at start-up: all other fields stay zero
hostsim::RawMethod gMethod;
hostsim::RawClass gClass;

void FillRecords() {
  gProperty.name = "Value";
  gProperty.type = "Integer";
  gProperty.getter = hostsim::kStoredValueAccessor;
  gMethod.function = reinterpret_cast<void*>(&Value);
  gMethod.declaration = "Value(x as Integer) as Integer";
  gClass.version = 15;
  gClass.name = "SharedNameClass";
  gClass.dataSize = 8;
  gClass.properties = &gProperty;
  gClass.propertyCount = 1;
  gClass.methods = &gMethod;
  gClass.methodCount = 1;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void REALPluginMain(void* (*resolver)(const char*)) {
  if (resolver == nullptr) return;
  double version = 0;
  if (auto hostVersion = reinterpret_cast<double (*)()>(resolver("REALGetRBVersion"))) version = hostVersion();
  if (version < 2013.0) std::raise(SIGSEGV);
  FillRecords();
  if (auto registerClass = reinterpret_cast<void (*)(hostsim::RawClass*)>(resolver("PluginRegisterClass"))) {
    registerClass(&gClass);
  }
}
