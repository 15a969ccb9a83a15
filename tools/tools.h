// The command-line tools, one file each; `args` are the words after the
// tool's name. Each returns the exit status: 0, or 2 for a usage error or
// refused input (with a message on standard error).
#pragma once

#include <span>

// "quenwald bench [DEPTH | fens]": fixed positions searched to a fixed
// depth with fresh tables; the total node count signs the search's behaviour.
int runBench(int argc, const char* const* args);
// The fixed positions, as FEN.
std::span<const char* const> benchPositions();

// "quenwald perft DEPTH [--chess960] [FEN ...] [divide]": counts the leaf
// nodes of the legal move tree, per root move with "divide".
int runPerft(int argc, const char* const* args);

// "quenwald eval [FEN]": the static evaluation of a position term by term.
int runEvalView(int argc, const char* const* args);

// "quenwald book build | import-polyglot | show": makes opening books from
// PGN or a polyglot book, and lists a position's book moves.
int runBookTool(int argc, const char* const* args);

// "quenwald learn show [FILE]": the records of a learning file, oldest first.
int runLearnTool(int argc, const char* const* args);

// "quenwald tb generate NAME... [--dir DIR]" writes distance-to-mate table
// files; "quenwald tb probe FEN [--dir DIR]" reads a position's distance and
// best move from them; "quenwald tb compress FILE... [--keep]" writes each
// file's compressed copy FILE.emd and removes the file unless kept.
int runTbTool(int argc, const char* const* args);

// "quenwald bitbase generate NAME... [--dir DIR] [--tb-dir DIR]" writes the
// win/draw/loss bitbase files NAME.tbe and their list bases.ini from the
// distance-to-mate tables; "quenwald bitbase verify NAME..." checks every
// position of the files against the tables.
int runBitbaseTool(int argc, const char* const* args);
