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
    bool moveCountUsed, reductionsUsed;
  };
  const Row rows[] = {
      {"defaults", [](EngineOptions&) {}, true, true},
      {"Forward Pruning 0", [](EngineOptions& o) { o.forwardPruning = 0; }, false, true},
      {"Style Solid", [](EngineOptions& o) { o.styleFlagA = o.styleFlagB = o.styleFlagC = 0; },
       false, false},
      {"Style Normal",
       [](EngineOptions& o) { o.styleFlagA = 0, o.styleFlagB = 1, o.styleFlagC = 0; }, false,
       false},
  };
  for (const Row& r : rows) {
    engineOptions = defaultOptions();
    engineOptions.positionLearning = 0;
    r.set(engineOptions);
    searchFen(Middlegame, 8);
    EXPECT_EQ(sv.moveCountPrunes > 0, r.moveCountUsed) << r.setting << ": move count";
    EXPECT_EQ(sv.reductions > 0, r.reductionsUsed) << r.setting << ": reductions";
  }
}

}  // namespace
