#include "services/startup.h"

#include <cstdlib>
#include <new>
#include <string_view>
#include <vector>

#include "board/game.h"
#include "board/position.h"
#include "board/setup.h"
#include "book/learning.h"
#include "egtb/tablebase.h"
#include "eval/kpk.h"
#include "hash/hashtable.h"
#include "platform/signals.h"
#include "services/control.h"
#include "services/limits.h"
#include "services/options.h"

namespace {

// The engine holds one initialisation of the tables at a time.
bool tablebasesOpen = false;

}  // namespace

bool initEngine() {
  ignoreBrokenPipe();
  // Without memory for the game history the engine cannot go on: end the
  // way a lost input ends, silently with status 255. Tables that can do
  // with less (the hash) allocate without throwing and never get here.
  std::set_new_handler([] { std::_Exit(255); });
  // Board geometry and key tables are built at compile time. Fresh hash
  // memory is already clear; option defaults are in place statically. The
  // king-and-pawn table is solved now rather than in the first search.
  if (!initHashTables()) return false;
  initKpk();
  setStartPosition();
  newGame();
  loadSearchBoard(position);
  calibrateSpeed();
  trimLearningFile();
  searchControl.searchState = SearchIdle;
  return true;
}

void shutdownEngine() {
  std::vector<GameEntry>().swap(game.history);
  std::vector<uint32_t>().swap(game.keyHistory);
  freeHashTables();
  if (tablebasesOpen) TBExit();
  tablebasesOpen = false;
}

std::string applyTablebaseSettings() {
  if (!tablebasesDirty) return {};
  tablebasesDirty = 0;
  if (tablebasesOpen) TBExit();
  tablebasesOpen = false;
  if (engineOptions.tablebasePath[0] == 0) return {};
  tablebasesOpen = true;
  TBInitExtern(engineOptions.tablebasePath, engineOptions.tablebaseCacheMB * 1024);
  std::string report = tbFoundSummary();
  // Both texts name the tables; the second need not say so again.
  std::string_view skipped = tbSkippedSummary();
  if (skipped.starts_with("tablebases: ")) skipped.remove_prefix(12);
  if (!skipped.empty()) report.append("; ").append(skipped);
  return report;
}
