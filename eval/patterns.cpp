// Plans read from the root position: the pawn and piece set-ups a side
// starts the search with, and what becomes of them at the nodes. Both sides
// get the same patterns, so the evaluation stays colour-symmetric; under
// Prefer Open Positions the engine's own pawn table leans towards the
// c-pawn break.
#include <initializer_list>

#include "eval/pawns.h"
#include "eval/root.h"
#include "eval/settings.h"
#include "eval/terms.h"

uint8_t rootPatterns[ColorNb];

namespace {

constexpr int32_t HPawnFifth = 10;    // the storm is under way
constexpr int32_t HPawnSixth = 20;
constexpr int32_t HFileOpened = 30;   // the rook is on an open file at the castled king
constexpr int32_t FianchettoLost = -12;
constexpr int32_t OpenPositionCPawn = -6;  // c2 and c3 under Prefer Open Positions

constexpr int at(const char* name) { return makeSquare(name[0] - 'a', name[1] - '1'); }

// Squares are named from `view`'s side of the board, pieces are any colour.
bool pieceOn(const Position& pos, int view, int piece, const char* square) {
  return pos.board[relativeSquare(view, at(square))] == piece;
}
bool has(const Position& pos, int color, int kind, const char* square) {
  return pieceOn(pos, color, makePiece(color, kind), square);
}
bool anyOn(const Position& pos, int view, int piece, std::initializer_list<const char*> squares) {
  for (const char* s : squares)
    if (pieceOn(pos, view, piece, s)) return true;
  return false;
}

bool heavyOnHFile(const Position& pos, int color) {
  for (int r = 0; r < 8; ++r) {
    const int p = pos.board[makeSquare(7, r)];
    if (p == makePiece(color, Rook) || p == makePiece(color, Queen)) return true;
  }
  return false;
}

uint8_t patternsOf(const Position& pos, int c) {
  const int them = 1 - c;
  uint8_t bits = 0;
  // Against a king castled short behind g7 and h7, with our own king
  // elsewhere: the h-pawn and the rook behind it are the attack.
  const int theirKing = makePiece(them, King), theirPawn = makePiece(them, Pawn);
  if (anyOn(pos, c, theirKing, {"g8", "h8"}) && pieceOn(pos, c, theirPawn, "g7") &&
      pieceOn(pos, c, theirPawn, "h7") &&
      !anyOn(pos, c, makePiece(c, King), {"f1", "g1", "h1", "f2", "g2", "h2"}) &&
      anyOn(pos, c, makePiece(c, Pawn), {"h2", "h3", "h4"}) && heavyOnHFile(pos, c))
    bits |= PatternHFileAttack;
  if (anyOn(pos, c, makePiece(c, King), {"g1", "h1"}) && has(pos, c, Pawn, "g3") &&
      has(pos, c, Bishop, "g2"))
    bits |= PatternFianchettoShort;
  if (anyOn(pos, c, makePiece(c, King), {"a1", "b1", "c1"}) && has(pos, c, Pawn, "b3") &&
      has(pos, c, Bishop, "b2"))
    bits |= PatternFianchettoLong;
  return bits;
}

int32_t hFileAttack(const EvalInfo& info, int c) {
  const Position& pos = *info.pos;
  if (!heavyOnHFile(pos, c)) return 0;
  if (!anyOn(pos, c, makePiece(1 - c, King), {"g8", "h8"})) return 0;
  if (has(pos, c, Pawn, "h6")) return HPawnSixth;
  if (has(pos, c, Pawn, "h5")) return HPawnFifth;
  if (info.pawns->filePawns[8] == 0) {
    info.ply->evalWarning = 1;  // the king stands on an open file's edge: look for checks
    return HFileOpened;
  }
  return 0;
}

// The fianchetto bishop is gone and the holes around the king remain.
int32_t fianchettoLost(const Position& pos, int c, const char* king1, const char* king2,
                       const char* king3, const char* pawn, const char* bishop) {
  if (!anyOn(pos, c, makePiece(c, King), {king1, king2, king3}) || !has(pos, c, Pawn, pawn))
    return 0;
  const int dark = Squares.dark[relativeSquare(c, at(bishop))];
  return hasBishopOnColour(pos, c, dark) ? 0 : FianchettoLost;
}

}  // namespace

void prepareRootPatterns(const Position& pos) {
  for (int c = White; c <= Black; ++c) rootPatterns[c] = patternsOf(pos, c);

  const EvalSettings& o = evalSettings;
  const int us = o.engineSide;
  // Queen's-pawn structures: the c-pawn's break is what opens them.
  if (o.preferOpenPositions && !(gameStage & StageEndingMask) && has(pos, us, Pawn, "d4") &&
      pieceOn(pos, us, makePiece(1 - us, Pawn), "d5") &&
      anyOn(pos, us, makePiece(us, Pawn), {"c2", "c3"}))
    for (const char* s : {"c2", "c3"}) pieceSquare[makePiece(us, Pawn)][relativeSquare(us, at(s))] += OpenPositionCPawn;
}

int32_t evaluateRootPatterns(const EvalInfo& info) {
  if (info.endingMode) return 0;
  const Position& pos = *info.pos;
  int32_t v = 0;
  for (int c = White; c <= Black; ++c) {
    const uint8_t bits = rootPatterns[c];
    if (!bits) continue;
    int32_t own = 0;
    if (bits & PatternHFileAttack) own += hFileAttack(info, c);
    if (bits & PatternFianchettoShort) own += fianchettoLost(pos, c, "g1", "h1", "h2", "g3", "g2");
    if (bits & PatternFianchettoLong) own += fianchettoLost(pos, c, "a1", "b1", "c1", "b3", "b2");
    v += c == White ? own : -own;
  }
  return v;
}
