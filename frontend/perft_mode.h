// `quenwald perft DEPTH [--chess960] [FEN ...] [divide]`: counts the leaf
// nodes of the legal move tree, per root move with "divide".
#pragma once

// args are the words after "perft". Returns the exit status: 0, or 2 for a
// bad depth or FEN (with a message on standard error).
int runPerft(int argc, const char* const* args);
