// Endgame recognisers: positions whose result the ordinary terms misjudge.
// Each rule is written for a strong and a weak side and tried for both
// colours; verdicts are in White's view.
#include "board/types.h"
#include "egtb/probe.h"
#include "eval/kpk.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "eval/terms.h"

bool bitbaseProbeInEval = false;
uint64_t evalBitbaseHits = 0;

namespace {

constexpr int32_t PawnValue = MaterialValue[Pawn];
constexpr int32_t MinorValue = MaterialValue[Knight];
constexpr int32_t RookValue = MaterialValue[Rook];
constexpr int32_t QueenValue = MaterialValue[Queen];

constexpr int32_t BitbaseWin = 1000;

// Bishop and knight against the bare king: the mating side must bring king
// and pieces up, so their distances count for the bare side.
constexpr int32_t BishopKnightKingsWeight = 8;
constexpr int32_t BishopKnightPiecesWeight = 3;

// Pawnless, both sides with pieces, at most a minor apart.
constexpr int32_t NearlyEqualGap = MinorValue;
// Equal pieces without pawns, more than a minor each: queen against queen,
// rook against rook, rook and knight against rook and bishop. Mostly drawn,
// but a skewer, a fork or a mating net still wins; the search sees those as
// won material or mate, which this rule no longer scales. A fifth, as for
// the endings a minor apart, keeps a preference for the better placed side
// without letting it pass for winning.
constexpr int EqualPiecesScale = 20;
constexpr int BishopsAgainstNoBishopScale = 85;
constexpr int NearlyEqualScale = 20;
constexpr int32_t WeakKingOffEdge = 80;  // for the weak side: it is not yet driven to the edge

// Queen against a pawn on its 7th rank.
constexpr int32_t QueenOnPromotionSquare = 60;
constexpr int32_t QueenKingApproach = 24;  // per square the strong king is nearer
constexpr int QueenPawnDrawDistance = 5;

// Minor and pawn against minor.
constexpr int MinorPawnScaleVsBishop = 50;
constexpr int MinorPawnScaleVsKnight = 70;
constexpr int BlockadedScaleVsBishop = 10;
constexpr int BlockadedScaleVsKnight = 20;

// Rook and pawn against rook.
constexpr int RookPawnBlockadedScale = 30;
constexpr int RookPawnSafeKingDistance = 3;

// A pawn up against a side without pawns.
constexpr int PawnUpScaleVsQueen = 60;
constexpr int PawnUpScale = 30;
constexpr int PawnUpBlockadedScaleVsQueen = 40;
constexpr int PawnUpBlockadedScale = 20;

constexpr int FileA = 0, FileB = 1, FileC = 2, FileF = 5, FileG = 6, FileH = 7;

// The first piece of `kind` in colour's list, or SquareNone.
int squareOf(const Position& pos, int color, int kind) {
  for (const uint8_t* s = pieceList(pos, color) + 1; *s; ++s)
    if (*s != SlotRemoved && kindOf(pos.board[*s]) == kind) return *s;
  return SquareNone;
}

// The weak king stands on a file holding a pawn of `strong` and beyond the
// rearmost of them, seen from strong's side.
bool kingInFront(const PawnEntry& pe, int strong, int king) {
  const int file = fileIndex(king) + 1, rank = rankIndex(king) + 1;
  const int rear = pe.rearmost[strong][file];
  return strong == White ? rear != 9 && rank > rear : rear != 0 && rank < rear;
}

EndingVerdict drawn(EndingRule rule, int& drawFlag) {
  drawFlag = 1;
  return {rule};
}

// ------------------------------------------------------------------ bitbases

EndingVerdict bitbaseVerdict(const Position& pos, const PlyState& ply, int& drawFlag) {
  const int32_t v = probeBitbases(pos, ply);
  if (v == DatabaseNotCovered) return {};
  ++evalBitbaseHits;
  const int32_t white = ply.side == White ? v : -v;
  if (white == 0) return drawn(EndingBitbase, drawFlag);
  EndingVerdict won{EndingBitbase, false, white > 0 ? BitbaseWin : -BitbaseWin};
  won.setsMaterialSum = true;
  return won;
}

// ------------------------------------------------------------------ no pawns

// A bare king against these pieces cannot be mated.
bool cannotMate(const Position& pos, const PlyState& ply, int strong) {
  if (ply.phase[strong] < 2) return true;  // at most one minor
  int knights = 0, others = 0, bishopColours = 0;
  for (const uint8_t* s = pieceList(pos, strong) + 1; *s; ++s) {
    if (*s == SlotRemoved) continue;
    const int kind = kindOf(pos.board[*s]);
    if (kind == Knight)
      ++knights;
    else if (kind == Bishop)
      bishopColours |= 1 << Squares.dark[*s];
    else
      ++others;
  }
  if (others) return false;
  if (!bishopColours) return knights < 3;
  return knights == 0 && bishopColours != 3;
}

EndingVerdict pawnless(const Position& pos, const PlyState& ply, int& drawFlag, int& scale) {
  for (int bare = White; bare <= Black; ++bare) {
    if (ply.material[bare] != 0) continue;
    const int strong = 1 - bare;
    if (cannotMate(pos, ply, strong)) return drawn(EndingNoPawns, drawFlag);
    if (ply.phase[strong] == 2 && pieceCountOf(pos, strong, Bishop) == 1 &&
        pieceCountOf(pos, strong, Knight) == 1) {
      const int k = kingSquare(pos, bare);
      const int32_t v =
          BishopKnightKingsWeight * squareDistance(k, kingSquare(pos, strong)) +
          BishopKnightPiecesWeight * (squareDistance(k, squareOf(pos, strong, Bishop)) +
                                      squareDistance(k, squareOf(pos, strong, Knight)));
      return {EndingBishopKnight, true, bare == White ? v : -v};
    }
    return {};
  }

  const int32_t diff = ply.material[White] - ply.material[Black];
  if (diff == 0) {
    // A single minor against a single minor can never be won.
    if (ply.phase[White] == 1 && ply.phase[Black] == 1) return drawn(EndingNoPawns, drawFlag);
    scale = scaleCombine(scale, EqualPiecesScale);
    return {EndingNoPawns};
  }
  if (diff > NearlyEqualGap || diff < -NearlyEqualGap) return {};
  const int strong = diff > 0 ? White : Black, weak = 1 - strong;
  const int sign = strong == White ? 1 : -1;
  int32_t term = 0;
  if (sign * diff == NearlyEqualGap && pieceCountOf(pos, strong, Bishop) >= 2 &&
      pieceCountOf(pos, weak, Bishop) == 0) {
    scale = scaleCombine(scale, BishopsAgainstNoBishopScale);
  } else {
    term -= diff;
    scale = scaleCombine(scale, NearlyEqualScale);
  }
  if (!onBoardEdge(kingSquare(pos, weak))) term -= sign * WeakKingOffEdge;
  return {EndingNoPawns, false, term};
}

// ----------------------------------------------------- king and pawn vs king

EndingVerdict kingPawnKing(const Position& pos, const PlyState& ply, int& drawFlag) {
  const int strong = ply.material[White] ? White : Black;
  const int32_t v = kpkValue(ply.side, strong, kingSquare(pos, strong), kingSquare(pos, 1 - strong),
                             squareOf(pos, strong, Pawn));
  if (v == 0) return drawn(EndingKpk, drawFlag);
  return {EndingKpk, true, strong == White ? v : -v};
}

// -------------------------------------------------------- queen against pawn

// A rook or bishop pawn on its 7th rank, its king beside it, holds the queen
// off unless the queen's king is near: the rook pawn by stalemate in the
// corner, the bishop pawn by the stalemate when the queen takes it with the
// king in the corner.
EndingVerdict queenAgainstPawn(const EvalInfo& info, int strong, int& drawFlag, int&) {
  const Position& pos = *info.pos;
  const PlyState& ply = *info.ply;
  const int weak = 1 - strong;
  if (ply.material[strong] != QueenValue || pieceCountOf(pos, strong, Queen) != 1 ||
      ply.material[weak] != PawnValue)
    return {};
  const int pawn = squareOf(pos, weak, Pawn);
  const int file = fileIndex(pawn);
  const int promotion = makeSquare(file, weak == White ? 7 : 0);
  const int strongKing = kingSquare(pos, strong), weakKing = kingSquare(pos, weak);
  const int approach = squareDistance(strongKing, promotion);

  const bool rookPawn = file == FileA || file == FileH;
  const bool bishopPawn = file == FileC || file == FileF;
  if (relativeRank(weak, pawn) == 7 && (rookPawn || bishopPawn)) {
    const int corner = makeSquare(file == FileC ? FileA : FileH, rankIndex(promotion));
    const bool supported =
        squareDistance(weakKing, promotion) <= 1 || (bishopPawn && weakKing == corner);
    // A king shut in the corner by its own rook pawn can be mated at once
    // (Ka1, a2: Qc1), so with the queen to move no draw is claimed.
    const bool cornered = rookPawn && weakKing == promotion && ply.side == strong;
    if (supported && !cornered) {
      int far = QueenPawnDrawDistance;
      if (weakKing == promotion && ply.side == strong) ++far;  // the pawn waits for its king
      if (bishopPawn && (file == FileC ? fileIndex(strongKing) <= FileB
                                       : fileIndex(strongKing) >= FileG))
        --far;  // the king comes from the corner's side
      if (approach >= far) return drawn(EndingQueenPawn, drawFlag);
    }
  }
  int32_t v = QueenKingApproach * (8 - approach);
  if (squareOf(pos, strong, Queen) == promotion) v += QueenOnPromotionSquare;
  return {EndingQueenPawn, false, 0, strong == White ? v : -v};
}

// ---------------------------------------------- minor and pawn against minor

EndingVerdict minorPawnAgainstMinor(const EvalInfo& info, int strong, int& drawFlag, int& scale) {
  const Position& pos = *info.pos;
  const PlyState& ply = *info.ply;
  const int weak = 1 - strong;
  if (ply.material[strong] != MinorValue + PawnValue || ply.material[weak] != MinorValue) return {};
  const int weakKing = kingSquare(pos, weak);
  const bool weakBishop = pieceCountOf(pos, weak, Bishop) != 0;
  if (!kingInFront(*info.pawns, strong, weakKing)) {
    const int file = fileIndex(squareOf(pos, strong, Pawn));
    if (file == FileA || file == FileH) return {};
    scale = scaleCombine(scale, weakBishop ? MinorPawnScaleVsBishop : MinorPawnScaleVsKnight);
    return {EndingMinorPawn};
  }
  // A blockading king that the bishop can never check cannot be moved.
  const int bishop = squareOf(pos, strong, Bishop);
  if (bishop && Squares.dark[bishop] != Squares.dark[weakKing])
    return drawn(EndingMinorPawn, drawFlag);
  scale = scaleCombine(scale, weakBishop ? BlockadedScaleVsBishop : BlockadedScaleVsKnight);
  return {EndingMinorPawn};
}

// ------------------------------------------------ rook and pawn against rook

EndingVerdict rookPawnAgainstRook(const EvalInfo& info, int strong, int& drawFlag, int& scale) {
  const Position& pos = *info.pos;
  const PlyState& ply = *info.ply;
  const int weak = 1 - strong;
  if (ply.material[strong] != RookValue + PawnValue || ply.material[weak] != RookValue) return {};
  const int weakKing = kingSquare(pos, weak);
  const int rook = squareOf(pos, weak, Rook);
  if (!kingInFront(*info.pawns, strong, weakKing) ||
      relativeRank(strong, squareOf(pos, strong, Pawn)) >= 6 || relativeRank(strong, rook) == 6)
    return {};
  // On the rook or knight file the attacker has no room on the short side,
  // and with king and rook on one rank there is no skewer along it. A king
  // two steps away could help the rook mate on the edge (Kc7, Ra6 against
  // Ka8, Rh8), so it must stand further off.
  const int file = fileIndex(weakKing);
  if ((file <= FileB || file >= FileG) && rankIndex(weakKing) == rankIndex(rook) &&
      squareDistance(weakKing, kingSquare(pos, strong)) >= RookPawnSafeKingDistance)
    return drawn(EndingRookPawn, drawFlag);
  scale = scaleCombine(scale, RookPawnBlockadedScale);
  return {EndingRookPawn};
}

// -------------------------------------- a pawn up against a side without any

EndingVerdict pawnUp(const EvalInfo& info, int strong, int&, int& scale) {
  const Position& pos = *info.pos;
  const PlyState& ply = *info.ply;
  const int weak = 1 - strong;
  const int32_t ours = ply.material[strong], theirs = ply.material[weak];
  if (ours - theirs != PawnValue || pieceCountOf(pos, weak, Pawn) != 0) return {};
  // Minor or rook and pawn against the same piece have rules of their own.
  if (theirs == MinorValue || theirs == RookValue) return {};
  const bool loneQueen = theirs == QueenValue && pieceCountOf(pos, weak, Queen) == 1;
  const int f = kingInFront(*info.pawns, strong, kingSquare(pos, weak))
                    ? (loneQueen ? PawnUpBlockadedScaleVsQueen : PawnUpBlockadedScale)
                    : (loneQueen ? PawnUpScaleVsQueen : PawnUpScale);
  scale = scaleCombine(scale, f);
  return {EndingPawnUp};
}

// ---------------------------------------------------- wrong rook-pawn bishop

// True when the king, to move and not in check, can step onto a square
// next to the corner (or the corner itself) that nothing guards.
bool reachesCorner(const Position& pos, int strong, int king, int corner) {
  for (int df = -1; df <= 1; ++df)
    for (int dr = -1; dr <= 1; ++dr) {
      const int f = fileIndex(king) + df, r = rankIndex(king) + dr;
      if ((df == 0 && dr == 0) || f < 0 || f > 7 || r < 0 || r > 7) continue;
      const int s = makeSquare(f, r);
      if (squareDistance(s, corner) > 1) continue;
      const int piece = pos.board[s];
      if ((piece == Empty || colorOf(piece) == strong) && attackCount(pos, strong, s) == 0)
        return true;
    }
  return false;
}

// Bishop and rook pawns against the bare king: with the bishop unable to
// reach the promotion square, a king next to that corner always gets into it
// and cannot be driven out.
EndingVerdict wrongBishop(const EvalInfo& info, int strong, int& drawFlag, int&) {
  const Position& pos = *info.pos;
  const PlyState& ply = *info.ply;
  const int weak = 1 - strong;
  const int pawns = pieceCountOf(pos, strong, Pawn);
  if (ply.material[weak] != 0 || ply.phase[strong] != 1 || pieceCountOf(pos, strong, Bishop) != 1 ||
      pawns == 0)
    return {};
  const PawnEntry& pe = *info.pawns;
  int file;
  if (pe.colorFilePawns[strong][FileA + 1] == pawns)
    file = FileA;
  else if (pe.colorFilePawns[strong][FileH + 1] == pawns)
    file = FileH;
  else
    return {};
  const int corner = makeSquare(file, strong == White ? 7 : 0);
  if (Squares.dark[squareOf(pos, strong, Bishop)] == Squares.dark[corner]) return {};
  const int weakKing = kingSquare(pos, weak);
  const int distance = squareDistance(weakKing, corner);
  if (distance <= 1) return drawn(EndingWrongBishop, drawFlag);
  if (distance == 2 && ply.side == weak && !inCheck(ply) &&
      reachesCorner(pos, strong, weakKing, corner))
    return drawn(EndingWrongBishop, drawFlag);
  return {};
}

// The rules for boards with pawns, in the order they are tried.
using Recogniser = EndingVerdict (*)(const EvalInfo&, int strong, int& drawFlag, int& scale);
constexpr Recogniser WithPawns[] = {queenAgainstPawn, minorPawnAgainstMinor, rookPawnAgainstRook,
                                    pawnUp, wrongBishop};

}  // namespace

EndingVerdict recogniseEnding(const EvalInfo& info, int& drawFlag, int& scale) {
  const Position& pos = *info.pos;
  const PlyState& ply = *info.ply;
  if (bitbaseProbeInEval) {
    const EndingVerdict v = bitbaseVerdict(pos, ply, drawFlag);
    if (v.rule) return v;
  }
  if (pos.pieceCount[WPawn] + pos.pieceCount[BPawn] == 0)
    return pawnless(pos, ply, drawFlag, scale);
  if (ply.material[White] + ply.material[Black] == PawnValue)
    return kingPawnKing(pos, ply, drawFlag);
  for (Recogniser rule : WithPawns)
    for (int strong = White; strong <= Black; ++strong) {
      const EndingVerdict v = rule(info, strong, drawFlag, scale);
      if (v.rule) return v;
    }
  return {};
}
