// Per-piece activity of knights, bishops, rooks and queens, from the owner's
// view. Rules are written for White; relative squares and ranks make them
// hold for Black.
#include <algorithm>
#include <bit>
#include <cstdlib>

#include "board/geometry.h"
#include "eval/king.h"
#include "eval/pawns.h"
#include "eval/root.h"
#include "eval/terms.h"

// Filled by preparePieceWeights from the ending bit of gameStage and read by doubledRooks and
// evaluateRook, so it must be prepared again whenever the stage changes.
PieceWeights pieceWeights;

namespace {

constexpr int32_t KnightLockedCentre = 5;
constexpr int32_t KnightBlocksOwnPawn = -10;  // a pawn stuck behind an advanced knight
constexpr int32_t KnightBlocksC3 = -20;       // Nc3 in front of c2 against d4/d5
constexpr int32_t OutpostSquare = 5;
// Replaces OutpostSquare rather than adding to it; OutpostGuarded is then added on top, so a
// secure outpost earns 15 + 14 = 29, and a guarded but challengeable one earns 5 + 14 = 19.
constexpr int32_t OutpostSecure = 15;         // pawn-guarded, no minor can challenge it
constexpr int32_t OutpostInFront = 5;
constexpr int32_t OutpostGuarded = 14;
// By the rank distance to the enemy king, with the queen still on.
constexpr int32_t KnightKingRanks[8] = {8, 8, 8, 8, 5, 3, 1, 0};

// Pinned to the king with two enemy attackers gives -10 + -6 * 2 = -22. If those attackers
// outnumber the defenders it gives a further -8, for -30. The count includes non-slider attackers.
constexpr int32_t PinnedPiece = -10;
constexpr int32_t PinnedToKingPerAttacker = -6;
constexpr int32_t PinnedOutnumbered = -8;

constexpr int32_t BishopOpenCentre = 6;
constexpr int32_t BishopBlockedPawn = -3;  // per own pawn on its colour, blocked
constexpr int32_t BishopEyesKing = 5;
constexpr int32_t BishopEyesQueenToo = 3;
constexpr int32_t BishopTrapped = -60;
constexpr int32_t BishopTrappedFast = -120;
constexpr int32_t BishopRimBehindPawn = -12;

// Caps only the total of empty squares reached; safe squares are counted uncapped.
constexpr int RookReachCap = 11;
constexpr int32_t RookFewSafe[3] = {-14, -4, -1};  // by safe squares 0..2
constexpr int32_t RookBoxedIn = -8;
constexpr int32_t RookSeventhPasser = 20;
constexpr int32_t QueenOnSeventhWithRook = 18;
constexpr int32_t HalfOpenTargetLoose = 10;
constexpr int32_t HalfOpenTargetGuarded = 4;
constexpr int32_t HalfOpenCentreFiles = 3;
constexpr int32_t HalfOpenWingFiles = 5;
constexpr int32_t OpenFileBase = 20;

constexpr int32_t QueenWingBase = 18;
constexpr int32_t QueenNearKing = 3;
constexpr int QueenReachCap = 19;
constexpr int32_t QueenFewSafe[3] = {-28, -10, -3};
constexpr int32_t QueenHalfOpenFile = 5;
constexpr int32_t QueenOpenFileBase = 16;
constexpr int32_t QueenBlocksOwnPawn = -8;


// a to c, d and e, f to h.
constexpr int wingOf(int sq) { return fileIndex(sq) < 3 ? 0 : fileIndex(sq) < 5 ? 1 : 2; }
// Square offset of one rank toward the enemy, for a board eight squares wide.
constexpr int forward(int color) { return color == White ? 8 : -8; }
constexpr int fileDistance(int a, int b) { return std::abs(fileIndex(a) - fileIndex(b)); }

// relSq is given from color's view; relativeSquare maps it onto the board, so one rule covers both
// sides.
int pieceAt(const Position& pos, int color, int relSq) { return pos.board[relativeSquare(color, relSq)]; }

bool pawnGuarded(const EvalInfo& info, int color, int sq) {
  // Reads the cached pawn entry, so info.pawns must belong to the current pawn structure.
  return (info.pawns->pawnAttacks[color] & squareBit(sq)) != 0;
}

// A piece on sq that an enemy slider pins against a more valuable piece or
// the king; pieces guarded by a pawn are left alone.
int32_t pinTerm(const EvalInfo& info, int color, int sq) {
  const Position& pos = *info.pos;
  const int them = 1 - color;
  // A pawn guard makes any pin harmless enough to ignore.
  if (pawnGuarded(info, color, sq)) return 0;
  const AttackEntry& a = pos.attacks[them][sq];
  for (int i = 0; i < a.count; ++i) {
    const int from = a.attackers[i];
    const int slider = pos.board[from];
    if (!isSlider(slider)) continue;
    // geo.beyond lists the squares past sq, moving away from the attacker, and ends at a zero. The
    // first occupied square decides: an enemy piece or a cheaper own piece ends this attacker's
    // scan, and the own king or a dearer own piece is a pin.
    for (const uint8_t* t = geo.beyond[sq][from]; *t; ++t) {
      const int p = pos.board[*t];
      if (!p) continue;
      if (colorOf(p) != color) break;
      if (kindOf(p) == King) {
        int32_t v = PinnedPiece + PinnedToKingPerAttacker * a.count;
        if (a.count > attackCount(pos, color, sq)) v += PinnedOutnumbered;
        return v;
      }
      if (MaterialValue[p] > MaterialValue[slider]) return PinnedPiece;
      break;
    }
  }
  return 0;
}

bool onSameDiagonal(int a, int b) {
  const int step = geo.lineInfo[a][b];
  // Line steps of ±7 or ±9 are diagonals. Pieces in between are not checked.
  return step == 7 || step == -7 || step == 9 || step == -9;
}

int32_t outpostTerm(const EvalInfo& info, int color, int sq) {
  const Position& pos = *info.pos;
  const int them = 1 - color;
  const bool guarded = pawnGuarded(info, color, sq);
  int32_t v = 0;
  if (info.pawns->outposts[color] & squareBit(sq)) {
    // Unchallenged means the enemy has no knight and no bishop on the square's colour.
    const bool unchallenged = pos.pieceCount[makePiece(them, Knight)] == 0 &&
                              !hasBishopOnColour(pos, them, Squares.dark[sq]);
    v += guarded && unchallenged ? OutpostSecure : OutpostSquare;
  }
  // A square not guarded by a pawn still earns OutpostInFront when an enemy pawn stands directly
  // ahead and blocks it. Example: an unguarded outpost with such a pawn scores 5 + 5 = 10.
  if (guarded)
    v += OutpostGuarded;
  else if (relativeRank(color, sq) < 7 && pos.board[sq + forward(color)] == makePiece(them, Pawn))
    v += OutpostInFront;
  return v;
}

bool inOutpostZone(int color, int sq) {
  const int r = relativeRank(color, sq), f = fileIndex(sq);
  // Relative ranks 4 to 6 on the c- to f-files.
  return r >= 4 && r <= 6 && f >= 2 && f <= 5;
}

// Counts own pawns on the file, enemy pawns on it.
struct FilePawns {
  int own, enemy;
};
FilePawns filePawns(const EvalInfo& info, int color, int sq) {
  // fileIndex is 0-based, while the pawn entry's file arrays are 1-based with empty borders.
  const int f = fileIndex(sq) + 1;
  return {info.pawns->colorFilePawns[color][f], info.pawns->colorFilePawns[1 - color][f]};
}

// The rearmost enemy pawn on the file is guarded by another enemy pawn.
bool rearTargetGuarded(const EvalInfo& info, int color, int sq) {
  const int them = 1 - color;
  const int f = fileIndex(sq) + 1;
  // Only meaningful when the enemy has a pawn on the file; rookFiles checks fp.enemy before
  // calling.
  const int r = info.pawns->rearmost[them][f];  // 1..8
  const int target = makeSquare(f - 1, r - 1);
  return pawnGuarded(info, them, target);
}

// The empty squares a slider reaches before the first piece on each line.
template <int Kind>
uint64_t emptyReach(const Position& pos, int sq) {
  // Removing occupied squares drops the blockers, so only the empty squares up to each first piece
  // count.
  return sliderReachOf<Kind>(sq, pos.occupied) & ~pos.occupied;
}

int32_t rookMobility(const EvalInfo& info, int color, int sq) {
  const uint64_t reach = emptyReach<Rook>(*info.pos, sq);
  const int squares = std::popcount(reach);
  const int safe = std::popcount(reach & ~info.pawns->pawnAttacks[1 - color]);
  // Example: 10 empty squares, 6 of them safe from enemy pawns, give (10 + 12) / 2 - 5 = 6. Two
  // squares, both safe, give (2 + 4) / 2 - 5 = -2, then RookFewSafe[2] adds -1 for -3.
  int32_t v = (std::min(squares, RookReachCap) + 2 * safe) / 2 - 5;
  if (safe < 3) v += RookFewSafe[safe];
  return v;
}

int32_t rookFiles(const EvalInfo& info, int color, int sq) {
  const Position& pos = *info.pos;
  const FilePawns fp = filePawns(info, color, sq);
  // A file with an own pawn earns nothing.
  if (fp.own) return 0;
  const int enemyKing = kingSquare(pos, 1 - color);
  const int dist = fileDistance(sq, enemyKing);
  int32_t v = 0;
  if (fp.enemy) {
    v += rearTargetGuarded(info, color, sq) ? HalfOpenTargetGuarded : HalfOpenTargetLoose;
    // The king-file term grows with the side's phase. Example: phase 20 at file distance 1 gives
    // 20 / 2 - 2 = 8; the open-file branch halves this to 4.
    if (dist <= 1) v += info.ply->phase[color] / 2 - 2 * dist;
    const int f = fileIndex(sq);
    v += f >= 2 && f <= 5 ? HalfOpenCentreFiles : HalfOpenWingFiles;
  } else {
    // The fewer open files on the board, the more this one is worth: with 3 open files the base is
    // 20 - 3 = 17.
    v += OpenFileBase - info.pawns->openFiles;
    // An open file beside the king: the rook's share of the attack.
    if (dist <= 1) v += (info.ply->phase[color] / 2 - 2 * dist) / 2;
  }
  return v;
}

// Another rook of ours on the same line, attacking this one's square.
int32_t doubledRooks(const EvalInfo& info, int color, int sq) {
  const Position& pos = *info.pos;
  const PieceWeights& w = pieceWeights;
  const int rook = makePiece(color, Rook);
  const AttackEntry& a = pos.attacks[color][sq];
  // The first own rook found among the attackers decides the result. If it is not on the same
  // file, a rook attack means it shares the rank.
  for (int i = 0; i < a.count; ++i) {
    const int from = a.attackers[i];
    if (pos.board[from] != rook) continue;
    if (fileIndex(from) == fileIndex(sq)) {
      const FilePawns fp = filePawns(info, color, sq);
      if (fp.own) return 0;
      return fp.enemy ? w.rooksDoubledHalfOpenFile : w.rooksDoubledOpenFile;
    }
    const int r = relativeRank(color, sq);
    if (r == 1) return w.rooksConnectedFirstRank;
    if (r >= 7) return w.rooksDoubledSeventh;
    return 0;
  }
  return 0;
}

bool queenOnRank(const Position& pos, int color, int rank) {
  // Walks the queen list until SlotNone, skipping slots whose piece has been removed.
  for (const uint8_t* s = pos.typeList[makePiece(color, Queen)].slots; *s != SlotNone; ++s) {
    const int sq = pos.listSquares[*s];
    if (sq != SlotRemoved && relativeRank(color, sq) == rank) return true;
  }
  return false;
}

int32_t queenMobility(const Position& pos, int color, int sq) {
  const uint64_t reach = emptyReach<Queen>(pos, sq);
  int safe = 0;
  // A square counts as safe only if no enemy piece at all attacks it, which is stricter than the
  // rook's pawn-only test. The +1 turns a bit index into a square.
  for (uint64_t b = reach; b; b &= b - 1) safe += attackCount(pos, 1 - color, std::countr_zero(b) + 1) == 0;
  // Example: 15 empty squares, 9 of them safe, give (15 + 18) / 3 - 6 = 5.
  int32_t v = (std::min(std::popcount(reach), QueenReachCap) + 2 * safe) / 3 - 6;
  if (safe < 3) v += QueenFewSafe[safe];
  return v;
}

// Trapped after taking a rook pawn: the knight pawn shuts the way back.
int32_t trappedBishop(const Position& pos, int color, int sq) {
  const int enemyPawn = makePiece(1 - color, Pawn);
  const int r = relativeSquare(color, sq);
  const int file = fileIndex(sq);
  const int inward = file < 4 ? 1 : -1;
  // The bishop is on relative a7 or h7 and an enemy pawn on b6 or g6 shuts it in. An enemy pawn
  // also on c7 or f7 takes away the escape and doubles the penalty.
  if (r == makeSquare(0, 6) || r == makeSquare(7, 6)) {
    if (pieceAt(pos, color, makeSquare(file + inward, 5)) == enemyPawn)
      return pieceAt(pos, color, makeSquare(file + 2 * inward, 6)) == enemyPawn ? BishopTrappedFast
                                                                               : BishopTrapped;
  } else if (r == makeSquare(1, 7) || r == makeSquare(6, 7)) {
    // On b8 or g8 between the enemy's a7 and c7, or h7 and f7 pawns.
    if (pieceAt(pos, color, makeSquare(file - 1, 6)) == enemyPawn &&
        pieceAt(pos, color, makeSquare(file + 1, 6)) == enemyPawn)
      return BishopTrapped;
    // b8 and g8 are handled fully here, so the rim test below is skipped for them.
    return 0;
  }
  // On the rim in front of its own knight pawn, with no way back.
  if ((file == 0 || file == 7) && relativeRank(color, sq) >= 3 &&
      pos.board[sq - forward(color) + inward] == makePiece(color, Pawn))
    return BishopRimBehindPawn;
  return 0;
}

}  // namespace

// dark is the 0/1 square-colour index used by Squares.dark.
bool hasBishopOnColour(const Position& pos, int color, int dark) {
  for (const uint8_t* s = pos.typeList[makePiece(color, Bishop)].slots; *s != SlotNone; ++s) {
    const int sq = pos.listSquares[*s];
    if (sq != SlotRemoved && Squares.dark[sq] == dark) return true;
  }
  return false;
}

void preparePieceWeights() {
  // Each pair below gives the ending value first and the middlegame value second.
  const bool ending = gameStage & StageEndingMask;
  PieceWeights& w = pieceWeights;
  w.trappedKnight = ending ? -45 : -30;
  w.rookSeventhKingSeventh = ending ? 5 : 12;
  w.rookSeventhKingEighth = ending ? 24 : 14;
  w.rooksConnectedFirstRank = ending ? 0 : 5;
  w.rooksDoubledSeventh = ending ? 24 : 28;
  w.rooksDoubledOpenFile = ending ? 7 : 10;
  w.rooksDoubledHalfOpenFile = ending ? 5 : 7;
}

int32_t evaluateKnight(const EvalInfo& info, int color, int sq) {
  const Position& pos = *info.pos;
  const int them = 1 - color;
  const int ownPawn = makePiece(color, Pawn);
  int32_t v = 0;
  if (info.pawns->flags & PawnClosedCentre) v += KnightLockedCentre;
  // A knight on relative rank 5 or higher with its own pawn directly behind it.
  if (relativeRank(color, sq) >= 5 && pos.board[sq - forward(color)] == ownPawn)
    v += KnightBlocksOwnPawn;

  // The c3 rule: not in ending mode, the knight on relative c3, own pawns on c2 and d4, an enemy
  // pawn on d5, and the own king on the e- to h-files.
  if (inOutpostZone(color, sq)) {
    v += outpostTerm(info, color, sq);
  } else if (!info.endingMode && relativeSquare(color, sq) == makeSquare(2, 2) &&
             pieceAt(pos, color, makeSquare(2, 1)) == ownPawn &&
             pieceAt(pos, color, makeSquare(3, 3)) == ownPawn &&
             pieceAt(pos, color, makeSquare(3, 4)) == makePiece(them, Pawn) &&
             fileIndex(kingSquare(pos, color)) >= 4) {
    v += KnightBlocksC3;
  }

  const int enemyKing = kingSquare(pos, them);
  // Only while the side keeps a queen and the knight is on the enemy king's wing. The table is
  // indexed by rank distance: 8 on the same rank, 1 at six ranks.
  if (pos.pieceCount[makePiece(color, Queen)] && wingOf(sq) == wingOf(enemyKing))
    v += KnightKingRanks[std::abs(rankIndex(sq) - rankIndex(enemyKing))];
  return v + pinTerm(info, color, sq);
}

int32_t evaluateBishop(const EvalInfo& info, int color, int sq) {
  const Position& pos = *info.pos;
  const PawnEntry& pe = *info.pawns;
  const int them = 1 - color;
  int32_t v = 0;
  if (pe.flags & PawnOpenCentre) v += BishopOpenCentre;
  // -3 for each own blocked pawn on the bishop's square colour.
  v += BishopBlockedPawn * pe.blocked[color][Squares.dark[sq]];

  // Onlythe line is tested, so pieces between the bishop and the king are ignored.
  if (!info.endingMode && onSameDiagonal(sq, kingSquare(pos, them))) {
    v += BishopEyesKing;
    for (const uint8_t* s = pos.typeList[makePiece(them, Queen)].slots; *s != SlotNone; ++s) {
      const int q = pos.listSquares[*s];
      if (q != SlotRemoved && onSameDiagonal(sq, q)) {
        v += BishopEyesQueenToo;
        break;
      }
    }
  }

  v += trappedBishop(pos, color, sq);
  return v + pinTerm(info, color, sq);
}

int32_t evaluateRook(const EvalInfo& info, int color, int sq) {
  const Position& pos = *info.pos;
  const PieceWeights& w = pieceWeights;
  const int them = 1 - color;
  int32_t v = rookMobility(info, color, sq);

  const int file = fileIndex(sq);
  // The edge of the board counts as an occupied neighbour.
  const bool leftBusy = file == 0 || pos.board[sq - 1];
  const bool rightBusy = file == 7 || pos.board[sq + 1];
  if (leftBusy && rightBusy) v += RookBoxedIn;

  if (relativeRank(color, sq) == 7) {
    const int kingRank = relativeRank(color, kingSquare(pos, them));
    if (kingRank >= 7) {
      v += kingRank == 7 ? w.rookSeventhKingSeventh : w.rookSeventhKingEighth;
      // With bit s-1 for square s, these are the bits of the seventh and second ranks.
      constexpr uint64_t Rank7 = 0xFFull << 48, Rank2 = 0xFFull << 8;
      if (info.pawns->passed[color] & (color == White ? Rank7 : Rank2)) v += RookSeventhPasser;
      if (queenOnRank(pos, color, 7)) v += QueenOnSeventhWithRook;
    }
  }
  // Only a side with two or more rooks can have a partner rook.
  if (pos.pieceCount[makePiece(color, Rook)] >= 2) v += doubledRooks(info, color, sq);
  if (!info.endingMode) v += rookFiles(info, color, sq);
  return v + pinTerm(info, color, sq);
}

int32_t evaluateQueen(const EvalInfo& info, int color, int sq) {
  const Position& pos = *info.pos;
  const int them = 1 - color;
  const int enemyKing = kingSquare(pos, them);
  int32_t v = 0;
  // Example: on the enemy king's wing, two ranks away, this gives 18 - 2 * 2 = 14.
  if (!kingCorrections.sameWing && wingOf(sq) == wingOf(enemyKing))
    v += QueenWingBase - 2 * std::abs(rankIndex(sq) - rankIndex(enemyKing));
  if (squareDistance(sq, enemyKing) <= 2) v += QueenNearKing;
  v += queenMobility(pos, color, sq);

  const FilePawns fp = filePawns(info, color, sq);
  if (!fp.own) {
    // A fully open file pays only when the enemy has no rook. With 3 open files the bonus is 16 -
    // 6 = 10.
    if (fp.enemy)
      v += QueenHalfOpenFile;
    else if (!pos.pieceCount[makePiece(them, Rook)])
      v += QueenOpenFileBase - 2 * info.pawns->openFiles;
  }
  // Out in front of its own pawn, which can no longer advance.
  if (relativeRank(color, sq) >= 4 && pos.board[sq - forward(color)] == makePiece(color, Pawn))
    v += QueenBlocksOwnPawn;
  return v;
}
