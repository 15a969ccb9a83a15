// The options that switch selective devices off: with the option set a
// search never uses the device, while the default search of the same
// position does.
#include <gtest/gtest.h>

#include "search/searchvars.h"
#include "search_fixture.h"
#include "services/options.h"

namespace {

using SearchSwitches = SearchTest;

const char* const Middlegame = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 3 8";

TEST_F(SearchSwitches, EachOptionSwitchesItsDevicesOff) {
  struct Row {
    const char* setting;
    void (*set)(EngineOptions&);
    uint64_t SearchVars::*device;
    const char* deviceName;
    bool used;
  };
  auto defaults = [](EngineOptions&) {};
  auto noPruning = [](EngineOptions& o) { o.forwardPruning = 0; };
  auto solid = [](EngineOptions& o) { o.styleFlagA = o.styleFlagB = o.styleFlagC = 0; };
  auto normal = [](EngineOptions& o) { o.styleFlagA = 0, o.styleFlagB = 1, o.styleFlagC = 0; };
  const Row rows[] = {
      {"defaults", defaults, &SearchVars::moveCountPrunes, "move count", true},
      {"defaults", defaults, &SearchVars::reductions, "reductions", true},
      {"Forward Pruning 0", noPruning, &SearchVars::moveCountPrunes, "move count", false},
      {"Forward Pruning 0", noPruning, &SearchVars::reductions, "reductions", true},
      {"Style Solid", solid, &SearchVars::reductions, "reductions", false},
      {"Style Solid", solid, &SearchVars::moveCountPrunes, "move count", false},
      {"Style Normal", normal, &SearchVars::reductions, "reductions", false},
      {"Style Normal", normal, &SearchVars::moveCountPrunes, "move count", false},
  };
  for (const Row& r : rows) {
    engineOptions = defaultOptions();
    engineOptions.positionLearning = 0;
    r.set(engineOptions);
    searchFen(Middlegame, 8);
    if (r.used)
      EXPECT_GT(sv.*r.device, 0u) << r.setting << ": " << r.deviceName;
    else
      EXPECT_EQ(sv.*r.device, 0u) << r.setting << ": " << r.deviceName;
  }
}

}  // namespace
