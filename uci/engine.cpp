#include "uci/engine.h"

#include "platform/clock.h"
#include "platform/input.h"
#include "services/control.h"
#include "services/output.h"
#include "services/pending.h"
#include "services/startup.h"
#include "uci/commands.h"

namespace {

// How long the loop naps when a polled input has nothing waiting.
constexpr int IdleSleepMs = 10;

}  // namespace

int runEngine() {
  // Without the hash tables there is no engine: end at once, silently.
  if (!initEngine()) return 0;
  // The search hands lines that arrive while it thinks to the same handler.
  pendingCommandHandler = handleCommand;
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
