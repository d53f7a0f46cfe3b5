// The plug-in author's guide gives every record field at its offset; this
// reads the guide's tables and holds each row to hostsim's own layouts (whose
// static assertions hold them to the host's), so neither can drift alone.
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>

#include "hostsim/records.h"

namespace hostsim {
namespace {

using Layout = std::map<std::string, std::size_t>;  // field -> offset

#define FIELD(record, field) {#field, offsetof(record, field)}

const std::map<std::string, std::pair<std::size_t, Layout>>& Expected() {
  static const std::map<std::string, std::pair<std::size_t, Layout>> expected = {
      {"ClassDefinition",
       {sizeof(RawClass),
        {FIELD(RawClass, version), FIELD(RawClass, name), FIELD(RawClass, superclassName), FIELD(RawClass, dataSize),
         FIELD(RawClass, forSystemUse), FIELD(RawClass, constructor), FIELD(RawClass, destructor),
         FIELD(RawClass, properties), FIELD(RawClass, propertyCount), FIELD(RawClass, methods),
         FIELD(RawClass, methodCount), FIELD(RawClass, events), FIELD(RawClass, eventCount),
         FIELD(RawClass, eventInstances), FIELD(RawClass, eventInstanceCount), FIELD(RawClass, interfaces),
         FIELD(RawClass, attributes), FIELD(RawClass, attributeCount), FIELD(RawClass, constants),
         FIELD(RawClass, constantCount), FIELD(RawClass, flags), FIELD(RawClass, sharedProperties),
         FIELD(RawClass, sharedPropertyCount), FIELD(RawClass, sharedMethods), FIELD(RawClass, sharedMethodCount),
         FIELD(RawClass, delegates), FIELD(RawClass, delegateCount), FIELD(RawClass, enums),
         FIELD(RawClass, enumCount)}}},
      {"PropertyDefinition",
       {sizeof(RawProperty),
        {FIELD(RawProperty, group), FIELD(RawProperty, name), FIELD(RawProperty, type), FIELD(RawProperty, flags),
         FIELD(RawProperty, getter), FIELD(RawProperty, setter), FIELD(RawProperty, param),
         FIELD(RawProperty, editor), FIELD(RawProperty, enumCount), FIELD(RawProperty, enums),
         FIELD(RawProperty, attributeCount), FIELD(RawProperty, attributes)}}},
      {"MethodDefinition",
       {sizeof(RawMethod),
        {FIELD(RawMethod, function), FIELD(RawMethod, setterFunction), FIELD(RawMethod, declaration),
         FIELD(RawMethod, flags), FIELD(RawMethod, attributeCount), FIELD(RawMethod, attributes)}}},
      {"ConstantDefinition",
       {sizeof(RawConstant),
        {FIELD(RawConstant, declaration), FIELD(RawConstant, reserved1), FIELD(RawConstant, reserved2),
         FIELD(RawConstant, attributeCount), FIELD(RawConstant, attributes)}}},
      {"EventDefinition",
       {sizeof(RawEvent),
        {FIELD(RawEvent, declaration), FIELD(RawEvent, reserved), FIELD(RawEvent, attributeCount),
         FIELD(RawEvent, attributes)}}},
      {"DelegateDefinition",
       {sizeof(RawDelegate),
        {FIELD(RawDelegate, declaration), FIELD(RawDelegate, flags), FIELD(RawDelegate, attributeCount),
         FIELD(RawDelegate, attributes)}}},
      {"AttributePair", {sizeof(RawAttributePair), {FIELD(RawAttributePair, name), FIELD(RawAttributePair, value)}}},
  };
  return expected;
}

#undef FIELD

struct GuideTable {
  std::size_t size = 0;
  Layout rows;
};

// Every "### `Record` (N bytes)" heading and the "| offset | `field` |" rows below it.
std::map<std::string, GuideTable> ReadGuide() {
  std::ifstream file(PLUGIN_AUTHORS_GUIDE);
  std::map<std::string, GuideTable> tables;
  const std::regex heading("^### `([A-Za-z]+)` \\(([0-9]+) bytes\\)$");
  const std::regex row("^\\| ([0-9]+) \\| `([A-Za-z0-9]+)` \\|");
  GuideTable* current = nullptr;
  for (std::string line; std::getline(file, line);) {
    std::smatch found;
    if (std::regex_match(line, found, heading)) {
      current = &tables[found[1]];
      current->size = std::stoul(found[2]);
    } else if (line.starts_with("#")) {
      current = nullptr;
    } else if (current && std::regex_search(line, found, row)) {
      current->rows[found[2]] = std::stoul(found[1]);
    }
  }
  return tables;
}

TEST(GuideLayout, GivesEveryFieldOfEveryRecordAtHostsimsOffset) {
  std::map<std::string, GuideTable> guide = ReadGuide();
  ASSERT_FALSE(guide.empty()) << "no record tables in " << PLUGIN_AUTHORS_GUIDE;
  for (const auto& [record, expected] : Expected()) {
    SCOPED_TRACE(record);
    auto table = guide.find(record);
    ASSERT_NE(table, guide.end()) << "the guide has no table of " << record;
    EXPECT_EQ(table->second.size, expected.first);
    EXPECT_EQ(table->second.rows, expected.second);
  }
  EXPECT_EQ(guide.size(), Expected().size());
}

}  // namespace
}  // namespace hostsim
