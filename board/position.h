// The search board: piece lists, type lists, the incremental attack table,
// the per-ply records and the move-list buffers. One static instance.
#pragma once

#include <cstdint>

#include "board/types.h"

// ---------------------------------------------------------------- constants

constexpr int MaxPly = 100;            // ply records; record 0 is the root
constexpr int ListSize = 17;           // king, up to 15 pieces, terminating 0
constexpr uint8_t SlotRemoved = 99;    // a captured piece's list byte
constexpr uint8_t SlotNone = 255;      // ends a type list
constexpr int AttackersMax = 16;       // one per direction plus eight knights
constexpr int TypeListMax = 15;        // every non-king slot of one colour
constexpr int CapturedStackSize = 32;  // at most 30 pieces can ever be taken
// Keys from the last irreversible move: up to 101 from the game, one per ply.
constexpr int RepetitionSize = 101 + MaxPly + 1;
// Pseudo-legal moves of one ply stay well below this, sentinels included.
constexpr int MovesPerPly = 384;
constexpr int MoveBufferSize = MaxPly * MovesPerPly;
constexpr int HistoryIndexNb = 8256;   // from + 128 * to
constexpr int32_t ScoreSentinel = 2147483647;

// ------------------------------------------------------------------ records

// Pieces of one colour attacking one square.
struct AttackEntry {
  int32_t count;
  int32_t sliderCount;
  uint8_t attackers[AttackersMax];  // squares, in no order
};

// The slots (indices into Position::listSquares) of every piece of one code.
// A captured piece's slot stays and reads SlotRemoved.
struct TypeList {
  uint8_t slots[TypeListMax + 1];  // SlotNone after the last
  int32_t count;
};

struct MoveEntry {
  Move move;
  int32_t score;
};

// Bits of PlyState::generated.
constexpr uint8_t GeneratedTactical = 1;
constexpr uint8_t GeneratedQuiet = 2;

struct PlyState {
  uint8_t side;
  uint8_t hanging;           // set by the search
  uint8_t evalWarning;       // set by the evaluation, cleared by make
  uint8_t plyIndex;
  uint8_t checksReceived[ColorNb];
  uint8_t pieceTotal;        // kings included
  uint8_t generated;         // GeneratedTactical | GeneratedQuiet
  int16_t phase[ColorNb];
  uint8_t stage;             // move picker stage
  uint8_t capturedKinds;
  uint16_t movesGenerated;
  uint8_t movesTried;
  uint8_t reduced;
  uint32_t flags;            // en-passant target, castling rights, in check
  uint32_t key[2];
  uint32_t pawnKey[2];
  const uint32_t* repetitionBase;  // oldest key that can still repeat
  MoveEntry* quietBegin;
  MoveEntry* quietEnd;
  MoveEntry* tacticalBegin;
  MoveEntry* tacticalEnd;
  Move move;                 // the move to make from this ply
  Move bestMove;
  Move hashMove;
  Move hashMove2;
  Move pickMove;
  Move threatMove;
  int32_t score;
  int32_t material[ColorNb];
  int32_t materialSignature[ColorNb];
  int32_t pstScore;          // side to move's view
};

struct Position {
  uint8_t board[SquareNb];        // entry 0 is OffBoard
  uint64_t occupied;              // the occupied squares of board, bit s - 1
  uint8_t squareSlot[SquareNb];   // index into listSquares; valid when occupied
  // Piece lists: colour c at [c * ListSize]; king first, then pawns, knights,
  // bishops, rooks, queens, then 0. SlotRemoved marks captured pieces.
  uint8_t listSquares[ColorNb * ListSize];
  int32_t listCode[ColorNb * ListSize];  // code at each slot as built
  uint8_t pieceCount[PieceNb];
  TypeList typeList[PieceNb];     // knights, bishops, rooks and queens only
  AttackEntry attacks[ColorNb][SquareNb];

  uint8_t capturedSlots[CapturedStackSize];
  int capturedTop;                // number of slots on the stack
  uint32_t repetition[RepetitionSize];
  uint32_t* repetitionTop;        // the newest key

  int32_t history[ColorNb][HistoryIndexNb];
  Move killers[MaxPly][2];        // the newest first

  PlyState ply[MaxPly];
  MoveEntry quietMoves[MoveBufferSize];
  MoveEntry tacticalMoves[MoveBufferSize];
};

// ------------------------------------------------------------------ globals

extern Position position;  // setup.cpp
// Piece-square values by code and square, filled by the evaluation and
// read by make to keep PlyState::pstScore.
extern int32_t pieceSquare[PieceNb][SquareNb];  // setup.cpp

// ------------------------------------------------------------- accessors

inline uint8_t* pieceList(Position& pos, int color) { return pos.listSquares + color * ListSize; }
inline const uint8_t* pieceList(const Position& pos, int color) {
  return pos.listSquares + color * ListSize;
}
inline int kingSquare(const Position& pos, int color) { return pos.listSquares[color * ListSize]; }
inline int pieceCountOf(const Position& pos, int color, int kind) {
  return pos.pieceCount[makePiece(color, kind)];
}
inline bool inCheck(const PlyState& ps) { return (ps.flags & FlagInCheck) != 0; }
inline int epSquare(uint32_t flags) { return int(flags & FlagEpMask); }
// How many pieces of colour c attack square s.
inline int attackCount(const Position& pos, int color, int sq) {
  return pos.attacks[color][sq].count;
}
