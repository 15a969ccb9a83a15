/*
 * Lets a search poll: the front end's handler runs only when input waits.
 */
#include "services/pending.h"

#include "platform/input.h"

void (*pendingCommandHandler)() = nullptr;

bool handlePendingInput() {
  if (!pendingCommandHandler || !inputAvailable()) return false;
  pendingCommandHandler();
  return true;
}
