#include "board/makemove.h"

#include <cassert>

#include "board/attacks.h"
#include "board/game.h"
#include "board/geometry.h"
#include "board/validate.h"
#include "board/zobrist.h"

// The full from-scratch comparison is too slow for every build with
// assertions; QUENWALD_CHECKS turns it on after every make and unmake.
#ifdef QUENWALD_CHECKS
#define ASSERT_CONSISTENT(pos, ps) assert(positionIsConsistent(pos, ps))
#else
#define ASSERT_CONSISTENT(pos, ps) ((void)0)
#endif

namespace {

inline void xorPiece(uint32_t* key, int piece, int sq) {
  key[0] ^= zobristKey(0, piece, sq);
  key[1] ^= zobristKey(1, piece, sq);
}

inline void xorKeys(uint32_t* key, uint32_t* pawnKey, int piece, int sq) {
  if (!key) return;
  xorPiece(key, piece, sq);
  if (kindOf(piece) == Pawn) xorPiece(pawnKey, piece, sq);
}

inline void pushTypeSlot(TypeList& tl, uint8_t slot) {
  assert(tl.count < TypeListMax);
  tl.slots[tl.count++] = slot;
  tl.slots[tl.count] = SlotNone;
}

inline void popTypeSlot(TypeList& tl) { tl.slots[--tl.count] = SlotNone; }

// A simple move of p from f to t, capturing c and promoting to q when not
// 0. Keys are updated when key is given. Returns the number of opponent
// attackers of the mover's king afterwards.
int movePiece(Position& pos, int p, int f, int t, int c, int q, uint32_t* key,
              uint32_t* pawnKey) {
  const int us = colorOf(p);
  // 1-2. Lift the piece.
  removePieceAttacks(pos, p, f);
  xorKeys(key, pawnKey, p, f);
  extendSlidersThrough(pos, f);
  pos.board[f] = 0;
  pos.occupied ^= squareBit(f);

  // 3. The victim, or the newly blocked rays.
  if (c) {
    removePieceAttacks(pos, c, t);
    xorKeys(key, pawnKey, c, t);
    --pos.pieceCount[c];
    assert(pos.capturedTop < CapturedStackSize);
    uint8_t slot = pos.squareSlot[t];
    pos.capturedSlots[pos.capturedTop++] = slot;
    pos.listSquares[slot] = SlotRemoved;
  } else {
    cutSlidersThrough(pos, t);
  }

  // 4. Put down the arriving piece.
  uint8_t slot = pos.squareSlot[f];
  int arriving = p;
  if (q) {
    arriving = q;
    --pos.pieceCount[p];
    ++pos.pieceCount[q];
    pushTypeSlot(pos.typeList[q], slot);
  }
  pos.squareSlot[t] = slot;
  pos.listSquares[slot] = uint8_t(t);
  pos.board[t] = uint8_t(arriving);
  pos.occupied |= squareBit(t);
  xorKeys(key, pawnKey, arriving, t);
  addPieceAttacks(pos, arriving, t);

  // 5.
  return pos.attacks[1 - us][kingSquare(pos, us)].count;
}

// The exact inverse of movePiece (keys are left alone: the parent record
// still holds them).
void unmovePiece(Position& pos, int p, int f, int t, int c, int q) {
  const int arriving = q ? q : p;
  removePieceAttacks(pos, arriving, t);

  // The origin is occupied again before t is emptied, so that a slider
  // whose ray runs from t on to f stops at f.
  uint8_t slot = pos.squareSlot[t];
  pos.squareSlot[f] = slot;
  pos.listSquares[slot] = uint8_t(f);
  if (q) {
    popTypeSlot(pos.typeList[q]);
    --pos.pieceCount[q];
    ++pos.pieceCount[p];
  }
  cutSlidersThrough(pos, f);
  pos.board[f] = uint8_t(p);
  pos.occupied |= squareBit(f);

  if (c) {
    uint8_t cslot = pos.capturedSlots[--pos.capturedTop];
    pos.listSquares[cslot] = uint8_t(t);
    pos.squareSlot[t] = cslot;
    ++pos.pieceCount[c];
    pos.board[t] = uint8_t(c);
    addPieceAttacks(pos, c, t);
  } else {
    pos.board[t] = 0;
    pos.occupied ^= squareBit(t);
    extendSlidersThrough(pos, t);
  }
  addPieceAttacks(pos, p, f);
}

// King and rook of a castling in one update; its inverse is the same call
// with origins and targets swapped. Either piece may stay on its square or
// land on the other's origin (Chess960).
void moveTwoPieces(Position& pos, int king, int kf, int kt, int rook, int rf, int rt,
                   uint32_t* key) {
  removePieceAttacks(pos, king, kf);
  removePieceAttacks(pos, rook, rf);
  uint8_t kingSlot = pos.squareSlot[kf], rookSlot = pos.squareSlot[rf];
  extendSlidersThrough(pos, kf);
  pos.board[kf] = 0;
  pos.occupied &= ~squareBit(kf);
  extendSlidersThrough(pos, rf);
  pos.board[rf] = 0;
  pos.occupied &= ~squareBit(rf);
  cutSlidersThrough(pos, kt);
  pos.board[kt] = uint8_t(king);
  pos.occupied |= squareBit(kt);
  cutSlidersThrough(pos, rt);
  pos.board[rt] = uint8_t(rook);
  pos.occupied |= squareBit(rt);
  pos.squareSlot[kt] = kingSlot;
  pos.squareSlot[rt] = rookSlot;
  pos.listSquares[kingSlot] = uint8_t(kt);
  pos.listSquares[rookSlot] = uint8_t(rt);
  addPieceAttacks(pos, king, kt);
  addPieceAttacks(pos, rook, rt);
  if (key) {
    xorPiece(key, king, kf);
    xorPiece(key, king, kt);
    xorPiece(key, rook, rf);
    xorPiece(key, rook, rt);
  }
}

inline int castlingIndex(Move m) { return 2 * moveColor(m) + (moveTo(m) < moveFrom(m)); }

}  // namespace

uint32_t childIndexKey(const PlyState& parent, Move m) {
  const int p = movingPiece(m), t = moveTo(m), q = movePromotion(m);
  return parent.key[0] ^ zobristKey(0, p, moveFrom(m)) ^ zobristKey(0, q ? q : p, t) ^
         zobristKey(0, moveCaptured(m), t);
}

PlyState* makeMove(Position& pos, PlyState& parent) {
  assert(parent.plyIndex + 1 < MaxPly);
  PlyState& child = (&parent)[1];
  const Move m = parent.move;
  const int us = parent.side, them = 1 - us;
  const int p = movingPiece(m), f = moveFrom(m), t = moveTo(m), c = moveCaptured(m),
            q = movePromotion(m);

  // 1. What the child inherits.
  child.key[0] = parent.key[0], child.key[1] = parent.key[1];
  child.pawnKey[0] = parent.pawnKey[0], child.pawnKey[1] = parent.pawnKey[1];
  child.pieceTotal = parent.pieceTotal;
  child.materialSignature[0] = parent.materialSignature[0];
  child.materialSignature[1] = parent.materialSignature[1];
  child.checksReceived[0] = parent.checksReceived[0];
  child.checksReceived[1] = parent.checksReceived[1];
  child.capturedKinds = parent.capturedKinds;
  child.movesGenerated = 0;
  child.movesTried = 0;
  child.evalWarning = 0;

  int landing = t;   // where the moving piece ends
  int victimSq = t;  // where the captured piece stood
  if (m & MoveNull) {
    // 2. Null move: the board stays.
    child.flags = parent.flags & CastleAll;
    child.material[0] = parent.material[0], child.material[1] = parent.material[1];
    child.phase[0] = parent.phase[0], child.phase[1] = parent.phase[1];
    child.pstScore = -parent.pstScore;
  } else {
    if (m & MoveEnPassant) {
      // 3. Two simple moves through the victim's square.
      victimSq = squareBehind(us, t);
      movePiece(pos, p, f, victimSq, c, 0, child.key, child.pawnKey);
      if (movePiece(pos, p, victimSq, t, 0, 0, child.key, child.pawnKey)) {
        unmovePiece(pos, p, victimSq, t, 0, 0);
        unmovePiece(pos, p, f, victimSq, c, 0);
        return nullptr;
      }
    } else if (m & MoveCastling) {
      // 4. Castling: path and attacked squares first, then both pieces.
      const int i = castlingIndex(m);
      for (const uint8_t* s = castling.mustBeEmpty[i]; *s; ++s)
        if (pos.board[*s]) return nullptr;
      for (const uint8_t* s = castling.mustNotBeAttacked[i]; *s; ++s)
        if (pos.attacks[them][*s].count) return nullptr;
      const Move km = castling.kingMove[i], rm = castling.rookMove[i];
      landing = moveTo(km);
      moveTwoPieces(pos, p, f, landing, movingPiece(rm), moveFrom(rm), moveTo(rm), child.key);
      if (pos.attacks[them][landing].count) {
        moveTwoPieces(pos, p, landing, f, movingPiece(rm), moveTo(rm), moveFrom(rm), nullptr);
        return nullptr;
      }
    } else if (movePiece(pos, p, f, t, c, q, child.key, child.pawnKey)) {
      // 5. A simple move that leaves the king attacked.
      unmovePiece(pos, p, f, t, c, q);
      return nullptr;
    }

    // 6. Flags: check, castling rights, en-passant target.
    uint32_t flags = 0;
    if (pos.attacks[us][kingSquare(pos, them)].count) {
      flags = FlagInCheck;
      ++child.checksReceived[them];
    }
    if (parent.flags & CastleAll) flags |= updateCastlingRights(parent.flags & CastleAll, f, t);
    if (m & MoveDoubleStep) flags |= uint32_t(squareBehind(us, t));
    child.flags = flags;

    // 7. Material and phase.
    child.material[us] = parent.material[us];
    child.phase[us] = parent.phase[us];
    child.material[them] = parent.material[them] - MaterialValue[c];
    child.phase[them] = int16_t(parent.phase[them] - PhaseWeight[c]);
    if (q) {
      child.material[us] += MaterialValue[q] - MaterialValue[p];
      child.phase[us] = int16_t(child.phase[us] + PhaseWeight[q]);
      child.materialSignature[us] += signatureOf(q, t) - SignatureValue[p];
    }

    // 8. Piece-square score, counted for the mover, then turned around.
    int32_t pst = parent.pstScore - pieceSquare[p][f] + pieceSquare[q ? q : p][landing];
    if (c) {
      pst += pieceSquare[c][victimSq];
      --child.pieceTotal;
      child.materialSignature[them] -= signatureOf(c, victimSq);
      child.capturedKinds |= CapturedKindBit[c];
    }
    if (m & MoveCastling) {
      const Move rm = castling.rookMove[castlingIndex(m)];
      pst += pieceSquare[movingPiece(rm)][moveTo(rm)] - pieceSquare[movingPiece(rm)][moveFrom(rm)];
    }
    child.pstScore = -pst;
  }

  // 9. Repetition stack.
  assert(pos.repetitionTop + 1 < pos.repetition + RepetitionSize);
  *++pos.repetitionTop = child.key[1];
  child.repetitionBase = isReversible(m) ? parent.repetitionBase : pos.repetitionTop;

  // 10. Fresh move lists and search fields.
  child.quietBegin = child.quietEnd = parent.quietEnd;
  child.tacticalBegin = child.tacticalEnd = parent.tacticalEnd;
  child.generated = 0;
  child.hanging = 0;
  child.stage = 0;
  child.reduced = 0;
  child.pickMove = 0;
  child.threatMove = 0;
  ASSERT_CONSISTENT(pos, child);
  return &child;
}

void unmakeMove(Position& pos, PlyState& parent) {
  const Move m = parent.move;
  --pos.repetitionTop;
  const int p = movingPiece(m), f = moveFrom(m), t = moveTo(m), c = moveCaptured(m),
            q = movePromotion(m);
  if (m & MoveNull) {
  } else if (m & MoveEnPassant) {
    const int e = squareBehind(parent.side, t);
    unmovePiece(pos, p, e, t, 0, 0);
    unmovePiece(pos, p, f, e, c, 0);
  } else if (m & MoveCastling) {
    const int i = castlingIndex(m);
    const Move km = castling.kingMove[i], rm = castling.rookMove[i];
    moveTwoPieces(pos, p, moveTo(km), f, movingPiece(rm), moveTo(rm), moveFrom(rm), nullptr);
  } else {
    unmovePiece(pos, p, f, t, c, q);
  }
  ASSERT_CONSISTENT(pos, parent);
}
