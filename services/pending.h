// Command lines that arrive while a search runs. The search polls here;
// the front end, which owns the command loop, fills in the handler.
#pragma once

// Reads one waiting line and handles it. Null when no front end reads
// input (bench, in-process tests): the search then never reads input.
extern void (*pendingCommandHandler)();  // pending.cpp

// Handles a command line when one is waiting; false when none is, or when
// there is no handler.
bool handlePendingInput();
