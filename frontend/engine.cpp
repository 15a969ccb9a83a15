#include "frontend/engine.h"

#include <cstdlib>
#include <new>
#include <vector>

#include "board/game.h"
#include "board/position.h"
#include "board/setup.h"
#include "frontend/commands.h"
#include "frontend/control.h"
#include "frontend/limits.h"
#include "frontend/output.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/signals.h"
#include "search/hashtable.h"

namespace {

// How long the loop naps when a polled input has nothing waiting.
constexpr int IdleSleepMs = 10;

}  // namespace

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
  searchControl.searchState = SearchIdle;
  return true;
}

void shutdownEngine() {
  std::vector<GameEntry>().swap(game.history);
  std::vector<uint32_t>().swap(game.keyHistory);
  freeHashTables();
}

int runEngine() {
  // Without the hash tables there is no engine: end at once, silently.
  if (!initEngine()) return 0;
  // A pipe or a file is polled, so the loop only reads when a line is there;
  // a terminal is read directly, the way a person types.
  bool pollBeforeRead = !inputIsTerminal();
  searchControl.quitRequested = 0;
  while (!searchControl.quitRequested) {
    if (!pollBeforeRead)
      handleCommand();
    else if (inputAvailable() > 0)
      handleCommand();
    else
      sleepMs(IdleSleepMs);
  }
  if (searchControl.debugMode) infoString("ready!");
  shutdownEngine();
  return 0;
}
