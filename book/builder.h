// Book records from PGN games: every game's opening moves are replayed,
// counted per position with the mover's results, filtered and weighted.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "book/book.h"

// ------------------------------------------------------------------ records

struct BuildOptions {
  int maxPlies = 30;  // plies from each game's start that enter the book
  int minGames = 2;   // games a move needs in its position to be kept
};

struct BuildSummary {
  uint64_t gamesRead = 0;
  uint64_t gamesSkipped = 0;  // broken, bad set-up, or stopped at a move
  std::map<std::string, uint64_t> skipReasons;  // "illegal move", "bad FEN", ...
  std::vector<std::string> skipExamples;        // the first few, "game 12: illegal move Nf9"
  uint64_t positions = 0;  // positions with at least one record
  uint64_t records = 0;
};

// One move's games in one position, from the mover's side. A game without
// a result ("*") counts as a draw: it shows the move is played without
// telling how it fares.
struct MoveTally {
  uint32_t wins = 0, draws = 0, losses = 0;
};

constexpr size_t BuildSkipExamplesMax = 10;

// ---------------------------------------------------------------- functions

// A move stays when it was played in at least minGames games (1 at least)
// and its losses are at most twice its wins plus its draws: a win offsets
// two losses, a draw one, and a move with losses left over is no book move.
bool keepBookMove(const MoveTally& t, int minGames);
// The weight of a kept move: its points (a win 1, a draw 1/2; that is
// games times score share) against the best move of the position, scaled
// to 1..BookWeightMax and rounded; the best gets BookWeightMax.
int bookMoveWeight(const MoveTally& t, const MoveTally& best);

// Reads every game of the files, replays up to maxPlies plies of each and
// appends the records of the kept moves to `out`, unsorted (writeBookFile
// sorts). A game is skipped when broken, of another variant, with a FEN
// tag the board refuses, or at a move that is illegal, unknown or
// ambiguous (its moves before that still count). Each game counts once
// per position and move. `summary` starts afresh. `progress`, when given,
// hears of the bytes read so far, the bytes of all regular files (pipes
// have no size) and the games read, every so many games and at the end.
// False with a message only when a file cannot be opened. Uses the search
// board; the game record and the Chess960 switch are restored.
bool buildBookRecords(const std::vector<std::string>& pgnPaths, const BuildOptions& options,
                      std::vector<BookRecord>& out, BuildSummary& summary, std::string& error,
                      void (*progress)(uint64_t bytesDone, uint64_t bytesTotal,
                                       uint64_t games) = nullptr);
