// The game as the front end set it up: board, history of moves and keys,
// castling geometry; and the operations of the "position" command.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/types.h"

// ------------------------------------------------------------------ records

// One entry per game ply; entry 0 describes the set-up position.
struct GameEntry {
  uint8_t side;
  uint16_t flags;  // en-passant target and castling rights, never in-check
  Move move;       // the move that led here; 0 in entry 0
};
static_assert(sizeof(GameEntry) == 8);

// Castling squares and the tables derived from them, indexed by the castling
// index (0 white h-side, 1 white a-side, 2 black h-side, 3 black a-side).
struct CastlingGeometry {
  uint8_t kingSquare[ColorNb];
  uint8_t rookA[ColorNb];
  uint8_t rookH[ColorNb];
  Move kingMove[CastlingNb];
  Move rookMove[CastlingNb];
  uint8_t mustBeEmpty[CastlingNb][8];       // zero-terminated
  uint8_t mustNotBeAttacked[CastlingNb][8]; // zero-terminated
};

struct GameRecord {
  uint8_t board[SquareNb];  // entry 0 is OffBoard
  uint8_t setupSide;
  uint16_t setupFlags;
  std::vector<GameEntry> history;  // history[current] is the current position
  int current;
  // Key 1 of every position of the game, after three zero entries.
  std::vector<uint32_t> keyHistory;
  int gameCounter;
};

// ------------------------------------------------------------------ globals

extern GameRecord game;             // game.cpp
extern CastlingGeometry castling;   // game.cpp
extern int chess960;                // game.cpp; the UCI_Chess960 option

// --------------------------------------------------------------- operations

void setStartPosition();
// 1 = accepted, 0 = rejected. The text is the FEN words each followed by a blank.
int parseFen(const char* text);
void newGame();
// Sets the game up from FEN text (the FEN words, each followed by a blank)
// and starts a new game from it. A text that the reader rejects, or a board
// that the search cannot work on, leaves the previous game in place: false.
bool setGameFromFen(const std::string& text);
void applyGameMove(Move m);
// The rights that remain after a move from `from` to `to`.
uint32_t updateCastlingRights(uint32_t rights, int from, int to);

// A board the search can work on: exactly one king per side, no pawn on the
// first or last rank, at most 16 pieces per side, the side not to move not
// in check. Checked on the game board before a set-up position is accepted.
bool isSearchableSetup();

inline const GameEntry& currentEntry() { return game.history[game.current]; }
inline int sideToMove() { return currentEntry().side; }
