// The do-nothing host's entries, one per row of the host's entry list.
#include "bench/do_nothing_host.h"

#include <cstring>
#include <iterator>

#include "host/host_entry_list.h"
#include "hostsim/vocabulary.h"

namespace dorvane::bench {

namespace {

using namespace hostsim::entry_types;

double CurrentHostVersion() { return hostsim::kCurrentHostVersion; }
void IgnoreLevel(std::int32_t) {}

// A ring of the latest records: a start-up registers three.
const hostsim::RawClass* gKeptRecords[8];
unsigned gNextRecord = 0;
// The record is read as the host reads it, as hostsim does.
void KeepRecord(ClassRecord* record) {
  gKeptRecords[gNextRecord++ % std::size(gKeptRecords)] = reinterpret_cast<const hostsim::RawClass*>(record);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define DORVANE_DO_NOTHING_ENTRY(name, result, parameters) \
  result DoNothing##name parameters { return result(); }
DORVANE_HOST_BOUND_ENTRIES(DORVANE_DO_NOTHING_ENTRY)
#undef DORVANE_DO_NOTHING_ENTRY
#pragma GCC diagnostic pop

struct Entry {
  const char* name;
  void* function;
};

#define DORVANE_DO_NOTHING_ROW(name, result, parameters) {#name, reinterpret_cast<void*>(&DoNothing##name)},
const Entry kEntries[] = {
    {"REALGetRBVersion", reinterpret_cast<void*>(&CurrentHostVersion)},
    {"RegisterPluginVersion", reinterpret_cast<void*>(&IgnoreLevel)},
    {"PluginRegisterClass", reinterpret_cast<void*>(&KeepRecord)},  // ahead of its do-nothing row
    DORVANE_HOST_BOUND_ENTRIES(DORVANE_DO_NOTHING_ROW)};
#undef DORVANE_DO_NOTHING_ROW

}  // namespace

void* DoNothingResolve(const char* entryName) {
  for (const Entry& entry : kEntries) {
    if (std::strcmp(entry.name, entryName) == 0) return entry.function;
  }
  return nullptr;
}

const hostsim::RawClass* DoNothingRegisteredClass(std::string_view name) {
  for (unsigned back = 1; back <= std::size(gKeptRecords); ++back) {
    const hostsim::RawClass* record = gKeptRecords[(gNextRecord - back) % std::size(gKeptRecords)];
    if (record && record->name == name) return record;
  }
  return nullptr;
}

}  // namespace dorvane::bench
