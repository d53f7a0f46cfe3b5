// hostsim's entry list and the plug-in's are kept apart (a plug-in author's
// tests see only hostsim's), so this proves they agree: the same entries in
// the same order, each with the very same function type.
#include <gtest/gtest.h>

#include <array>
#include <string_view>
#include <type_traits>

#include "host/host_entry_list.h"
#include "host/host_types.h"
#include "hostsim/entry_list.h"

namespace {

namespace plugin_side {
using ClassRecord = ::REALclassData;
using ::REALarray;
using ::REALobject;
using ::REALstring;
using dorvane::HostFlag;
#define PLUGIN_SIDE_TYPE(name, result, parameters) using name = result parameters;
DORVANE_HOST_ENTRIES(PLUGIN_SIDE_TYPE)
#undef PLUGIN_SIDE_TYPE
inline constexpr std::array kNames = {
#define PLUGIN_SIDE_NAME(name, result, parameters) std::string_view{#name},
    DORVANE_HOST_ENTRIES(PLUGIN_SIDE_NAME)
#undef PLUGIN_SIDE_NAME
};
}  // namespace plugin_side

namespace hostsim_side {
using namespace hostsim::entry_types;
#define HOSTSIM_SIDE_TYPE(name, result, parameters) using name = result parameters;
HOSTSIM_HOST_ENTRIES(HOSTSIM_SIDE_TYPE)
#undef HOSTSIM_SIDE_TYPE
inline constexpr std::array kNames = {
#define HOSTSIM_SIDE_NAME(name, result, parameters) std::string_view{#name},
    HOSTSIM_HOST_ENTRIES(HOSTSIM_SIDE_NAME)
#undef HOSTSIM_SIDE_NAME
};
}  // namespace hostsim_side

// A row whose signature differs on the two sides does not compile.
#define SAME_FUNCTION_TYPE(name, result, parameters)                          \
  static_assert(std::is_same_v<plugin_side::name, hostsim_side::name>,        \
                #name ": the plug-in and hostsim declare different signatures");
HOSTSIM_HOST_ENTRIES(SAME_FUNCTION_TYPE)
#undef SAME_FUNCTION_TYPE

TEST(EntryList, NamesTheSameEntriesInTheSameOrderOnBothSides) {
  ASSERT_EQ(plugin_side::kNames.size(), hostsim_side::kNames.size());
  for (std::size_t i = 0; i < hostsim_side::kNames.size(); ++i) {
    EXPECT_EQ(plugin_side::kNames[i], hostsim_side::kNames[i]) << "row " << i;
  }
}

}  // namespace
