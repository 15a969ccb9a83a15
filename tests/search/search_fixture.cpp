/*
 * SearchTest gives each search test the same starting global state and a way to run a search.
 * SetUp clears the pending-command handler, mutes output, loads default options with position
 * learning off, puts the control state at idle with empty limits, and builds the hash tables.
 * TearDown unmutes output, frees the tables and clears chess960. searchFen sets up a position and
 * then runs searchPrepared on it, a fixed-depth think whose root score rootScore reads back.
 */
#include "search_fixture.h"

#include "board/game.h"
#include "board/setup.h"
#include "board_fixture.h"
#include "hash/hashtable.h"
#include "search/think.h"
#include "services/control.h"
#include "services/limits.h"
#include "services/options.h"
#include "services/output.h"
#include "services/pending.h"

void SearchTest::SetUp() {
  pendingCommandHandler = nullptr;
  setOutputMuted(true);
  engineOptions = defaultOptions();
  engineOptions.positionLearning = 0;  // the test folder's learning file must not steer searches
  searchControl = SearchControl{0, SearchIdle, 0, 0};
  searchLimits = SearchLimits{};
  ASSERT_TRUE(initHashTables());
}

void SearchTest::TearDown() {
  setOutputMuted(false);
  freeHashTables();
  chess960 = 0;
}

Move SearchTest::searchFen(const std::string& fen, int depth, bool is960) {
  setupFenOnly(fen, is960);
  return searchPrepared(depth);
}

void SearchTest::setupFenOnly(const std::string& fen, bool is960) { setupFen(fen, is960); }

Move SearchTest::searchPrepared(int depth) {
  setLevel(LevelDepth, depth);
  engineSide = sideToMove();
  // The state is thinking only for the length of think and goes back to idle afterwards, which is
  // how SetUp leaves it, so the next test or search starts idle.
  searchControl.searchState = SearchThinking;
  const Move m = think(position);
  searchControl.searchState = SearchIdle;
  return m;
}

int32_t SearchTest::rootScore() const { return position.ply[0].score; }
