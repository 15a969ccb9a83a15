// `quenwald eval [FEN]`: prints the static evaluation of a position term by
// term. A debugging aid, not part of the UCI loop.
#pragma once

// args are the words after "eval". Returns 0, or 2 for a refused FEN.
int runEvalView(int argc, const char* const* args);
