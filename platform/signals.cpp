/*
 * SIGPIPE is ignored process-wide, so a write to a closed pipe returns an error instead.
 */
#include "platform/signals.h"

#include <csignal>

void ignoreBrokenPipe() { std::signal(SIGPIPE, SIG_IGN); }
