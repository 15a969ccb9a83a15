#include "services/startup.h"

#include <cstdlib>
#include <new>
#include <vector>

#include "board/game.h"
#include "board/position.h"
#include "board/setup.h"
#include "book/learning.h"
#include "hash/hashtable.h"
#include "platform/signals.h"
#include "services/control.h"
#include "services/limits.h"

bool initEngine() {
  ignoreBrokenPipe();
  // Without memory for the game history the engine cannot go on: end the
  // way a lost input ends, silently with status 255. Tables that can do
  // with less (the hash) allocate without throwing and never get here.
  std::set_new_handler([] { std::_Exit(255); });
  // Board geometry and key tables are built at compile time. Fresh hash
  // memory is already clear; option defaults are in place statically.
  if (!initHashTables()) return false;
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
}
