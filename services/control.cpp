/*
 * Holds the search flags, starting idle, and the engine's side.
 */
#include "services/control.h"

SearchControl searchControl = {0, SearchIdle, 0, 0};
int32_t engineSide = 0;
