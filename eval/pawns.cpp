#include "eval/pawns.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "eval/bitboards.h"
#include "eval/info.h"
#include "eval/passertables.h"
#include "eval/root.h"
#include "eval/settings.h"
#include "eval/tables.h"

namespace {

// ------------------------------------------------------------------ weights

constexpr int Doubled = -7;          // per pawn of a doubled file
constexpr int DoubledHalfOpen = -2;  // once per file, and again for the enemy's rooks
constexpr int DoubledIsolated = -15;
constexpr int DoubledIsolatedFacing = -5;  // an enemy pawn on the file, none beside it
// Weak pawns: the base penalty by file, then what keeps them from moving.
constexpr int WeakByFile[10] = {0, -3, -6, -8, -10, -10, -8, -6, -3, 0};
constexpr int WeakHemmed = -25;          // enemy pawns further up on both sides
constexpr int WeakFlanked = -12;         // enemy pawns beside it
constexpr int WeakStopped = -2;          // an enemy pawn directly in front
constexpr int WeakStopAttacked = -8;     // per enemy pawn guarding the square in front
constexpr int WeakStopAttackedLow = -2;  // ... while still on its own side
constexpr int WeakStopAttackedRook = -4;
constexpr int WeakStopAttackedRankMax = 3;
constexpr int WeakHalfOpen = -2;
constexpr int WeakHalfOpenRook = -5;
constexpr int BackwardByFile[10] = {0, 0, -3, -4, -4, -4, -4, -3, 0, 0};
constexpr int BackwardRankMax = 4;  // further up a pawn is no longer held back
// By the number of isolated pawns: the pawn score, and the opponent's bishop pair.
constexpr int IsolatedCountTerm[9] = {0, 0, -2, -4, -8, -14, -20, -28, -34};
constexpr int IsolatedPairTerm[9] = {0, -2, -4, -6, -8, -10, -13, -16, -20};
constexpr int RookPawn = -3;  // and the reverse in pawn endings
// By White's pawns minus Black's, -8..8.
constexpr int CountDifference[17] = {-49, -39, -30, -22, -15, -9, -4, 0, 0,
                                     0,   4,   9,   15,  22,  30, 39, 49};
// All pawns within four files and equal counts give drawish chances, by file span.
constexpr int SpanScale[4] = {60, 70, 78, 85};
constexpr int SpanScaleNoPasser = -5;
constexpr int SpanFilesMax = 3;
// Passers.
constexpr int PasserBishopPair = 10;
constexpr int PasserDefendedEnding = 24;
constexpr int PasserDefended = 10;
constexpr int PasserDefendedRankMin = 4;
constexpr int PasserConnectedRankMin = 4;
constexpr int PasserConnectedBehindRankMin = 5;
constexpr int PasserFarRankMin = 6;
constexpr int PasserKeyWeight = 4;  // on top of the weight every pawn has
// The side with the outside passer.
constexpr int Majority = 12;
constexpr int MajorityAgainstNone = 4;  // now, the rest once the pieces are gone
constexpr int MajorityPawnEnding = 45;
constexpr int MajorityPawnEndingPerFile = 4;
// One pawn down with few pawns: for the side behind, by its pawn count 0..2.
constexpr int FewPawns[3] = {34, 34, 17};
constexpr int FewPawnsAgainstPasser[3] = {34, 17, 7};
constexpr int FewPawnsMax = 3;
constexpr int CrowdedWing = -10;  // three pawns on the a- and b-files, or on g and h
constexpr int CrowdedWingPawns = 3;
constexpr int OpenCentrePair = 11;
constexpr int HalfClosedCentrePair = 6;
constexpr int HalfClosedAgainstEngine = 7;
constexpr int ClosedAgainstEngine = 20;
constexpr int LockedWalkRankMax = 6;
// Per node.
constexpr int WeakDefender = 3;
constexpr int WeakAttacker = -10;
constexpr int WeakStopAttacker = -3;
constexpr int BackwardAttacker = -6;
constexpr int Hanging = -5;
// The lone bishop, by own pawns on its colour minus those on the other, -8..8.
constexpr int BishopOwnPawns[17] = {44, 35, 27, 20,  14,  9,   5,   2,  0,
                                    -2, -5, -9, -14, -20, -27, -35, -44};
constexpr int BishopTargets = 2;
constexpr int BishopTargetsAlone = 4;  // the bishop is its side's only piece

// ---------------------------------------------------------------- bitboards

constexpr uint64_t DarkSquares = 0xAA55AA55AA55AA55ull;
constexpr uint64_t Rank1 = 0xFFull;
constexpr uint64_t Rank8 = Rank1 << 56;
constexpr uint64_t WhiteHalf = 0xFFFFFFFFull;
constexpr uint64_t BlackHalf = WhiteHalf << 32;


// Everything reachable from seed by king steps over passable squares.
uint64_t floodFill(uint64_t seed, uint64_t passable) {
  uint64_t region = seed & passable, before;
  do {
    before = region;
    region |= kingSteps(region) & passable;
  } while (region != before);
  return region;
}

// ------------------------------------------------------- rank masks of a file

// One byte per file, bit r-1 for rank r. Ranks are relative: seen from the
// colour evaluated, rank 1 is its own back rank.
constexpr uint8_t rankBit(int r) { return r >= 1 && r <= 8 ? uint8_t(1u << (r - 1)) : 0; }
constexpr uint8_t ranksAbove(int r) { return uint8_t(0xFFu << r); }       // r+1..8
constexpr uint8_t ranksFrom(int r) { return uint8_t(0xFFu << (r - 1)); }  // r..8
constexpr uint8_t ranksUpTo(int r) { return uint8_t((1u << r) - 1); }     // 1..r
constexpr int lowestRank(uint8_t m) { return std::countr_zero(m) + 1; }

constexpr uint8_t mirrorRanks(uint8_t m) {
  m = uint8_t((m & 0xF0) >> 4 | (m & 0x0F) << 4);
  m = uint8_t((m & 0xCC) >> 2 | (m & 0x33) << 2);
  return uint8_t((m & 0xAA) >> 1 | (m & 0x55) << 1);
}
static_assert(mirrorRanks(0x01) == 0x80 && mirrorRanks(0x06) == 0x60);

constexpr int sign(int color) { return color == White ? 1 : -1; }
constexpr int relativeSquare(int color, int file, int rank) {
  return makeSquare(file - 1, color == White ? rank - 1 : 8 - rank);
}
constexpr int squareInFront(int color, int sq) { return color == White ? sq + 8 : sq - 8; }

int8_t clampToInt8(int v) { return int8_t(std::clamp(v, -128, 127)); }

// ------------------------------------------------------------------- builder

// The state of one evaluatePawns call. Sums are White's view.
struct Build {
  PawnEntry& e;
  bool middlegameRoot;
  bool findPassers;
  const BoardTable* rootPawnTable;
  uint64_t pawns[ColorNb] = {};
  uint8_t ranks[ColorNb][10] = {};  // absolute ranks per file
  uint8_t own[ColorNb][10] = {};    // colour c's pawns, seen from c
  uint8_t opp[ColorNb][10] = {};    // the other colour's pawns, seen from c
  int score = 0, ending = 0, correction = 0;
  int rookTerm[ColorNb] = {};  // added when that colour has a rook
  int pairTerm[ColorNb] = {};
  int farthestPasser[ColorNb] = {};               // files from the average, plus one
  int keyWeight = 0, keyFiles = 0, keyRanks = 0;  // ranks centred as 2r - 9
  bool allLocked[ColorNb] = {true, true};

  // A table value that the root stage splits: the middlegame part now and the
  // rest when captures make the node an ending.
  void addStaged(int s, int mg, int eg) {
    if (middlegameRoot)
      score += s * mg, correction += s * (eg - mg);
    else
      score += s * eg;
  }
  void addKeyWeight(int weight, int sq) {
    keyWeight += weight;
    keyFiles += weight * (fileIndex(sq) + 1);
    keyRanks += weight * (2 * rankIndex(sq) - 7);
  }
};

void countPawns(const Position& pos, Build& b) {
  PawnEntry& e = b.e;
  int fileSum = 0;
  for (int c = White; c <= Black; ++c) {
    for (const uint8_t* s = pieceList(pos, c) + 1; *s; ++s) {
      if (*s == SlotRemoved || pos.board[*s] != makePiece(c, Pawn)) continue;
      const int f = Squares.file[*s];
      b.pawns[c] |= squareBit(*s);
      b.ranks[c][f] |= rankBit(Squares.rank[*s]);
      ++e.filePawns[f];
      ++e.colorFilePawns[c][f];
      ++e.count[c];
      fileSum += f;
    }
  }
  const uint64_t blocked[ColorNb] = {b.pawns[White] & (b.pawns[Black] >> 8),
                                     b.pawns[Black] & (b.pawns[White] << 8)};
  for (int c = White; c <= Black; ++c) {
    e.onColour[c][0] = int8_t(std::popcount(b.pawns[c] & ~DarkSquares));
    e.onColour[c][1] = int8_t(std::popcount(b.pawns[c] & DarkSquares));
    e.blocked[c][0] = int8_t(std::popcount(blocked[c] & ~DarkSquares));
    e.blocked[c][1] = int8_t(std::popcount(blocked[c] & DarkSquares));
    e.pawnAttacks[c] = pawnAttacksOf(c, b.pawns[c]);
  }
  for (int f = 0; f < 10; ++f) {
    const uint8_t w = b.ranks[White][f], k = b.ranks[Black][f];
    e.rearmost[White][f] = int8_t(w ? lowestRank(w) : 9);
    e.rearmost[Black][f] = int8_t(std::bit_width(k));
    b.own[White][f] = w, b.opp[White][f] = k;
    b.own[Black][f] = mirrorRanks(k), b.opp[Black][f] = mirrorRanks(w);
  }
  const int total = e.count[White] + e.count[Black];
  e.averageFile = int8_t(total ? fileSum / total : 0);
}

void scorePasser(Build& b, int c, int sq, int f, int r) {
  PawnEntry& e = b.e;
  const int s = sign(c);
  const uint8_t* own = b.own[c];
  const uint8_t* opp = b.opp[c];
  const PassedTables& t = passedTables;
  e.passed[c] |= squareBit(sq);
  if (r >= PasserFarRankMin) e.flags |= c == White ? PawnWhitePasserFar : PawnBlackPasserFar;
  b.addStaged(s, t.passedMg[r - 1], t.passedEg[r - 1]);
  b.pairTerm[c] += s * PasserBishopPair;
  b.farthestPasser[c] = std::max(b.farthestPasser[c], std::abs(f - e.averageFile) + 1);
  b.addKeyWeight(PasserKeyWeight, sq);
  b.addKeyWeight(1, relativeSquare(c, f, 8));

  if (r >= PasserDefendedRankMin && ((own[f - 1] | own[f + 1]) & rankBit(r - 1))) {
    b.ending += s * PasserDefendedEnding;
    if (b.middlegameRoot)
      b.correction += s * PasserDefended;
    else
      b.score += s * PasserDefended;
  }

  // Connected: only the neighbour on the h-side is looked at, so that a pair
  // counts once.
  if (r < PasserConnectedRankMin || f == 8) return;
  const uint8_t right = own[f + 1], beyond = opp[f + 2];
  if ((right & rankBit(r)) && !(beyond & ranksAbove(r))) {
    b.addStaged(s, t.connectedMg[r - 1], t.connectedEg[r - 1]);
  } else if ((right & rankBit(r + 1)) && !(beyond & ranksAbove(r + 1))) {
    b.addStaged(s, t.connectedMg[r - 1] / 2, t.connectedEg[r - 1] / 2);
  } else if ((right & rankBit(r - 1)) && r >= PasserConnectedBehindRankMin &&
             !((opp[f + 1] | beyond) & ranksFrom(r))) {
    b.addStaged(s, t.connectedMg[r - 2] / 2, t.connectedEg[r - 2] / 2);
  }
}

// Doubled pawns are scored once per file, at the rearmost of them.
void scoreDoubled(Build& b, int c, int f) {
  const uint8_t* own = b.own[c];
  const uint8_t* opp = b.opp[c];
  const int s = sign(c);
  int v = Doubled * b.e.colorFilePawns[c][f];
  if (!opp[f]) {
    v += DoubledHalfOpen;
    b.rookTerm[1 - c] += s * DoubledHalfOpen;
  }
  if (!(own[f - 1] | own[f + 1])) {
    v += DoubledIsolated;
    if (opp[f] && !(opp[f - 1] | opp[f + 1])) v += DoubledIsolatedFacing;
  }
  b.score += s * v;
}

void scoreWeak(Build& b, int c, int f, int r) {
  const uint8_t* opp = b.opp[c];
  const int s = sign(c);
  int v = WeakByFile[f];
  // The board edge counts as a side that is shut.
  const bool leftAhead = f == 1 || (opp[f - 1] & ranksAbove(r));
  const bool rightAhead = f == 8 || (opp[f + 1] & ranksAbove(r));
  const bool leftBeside = f == 1 || (opp[f - 1] & ranksFrom(r));
  const bool rightBeside = f == 8 || (opp[f + 1] & ranksFrom(r));
  if (leftAhead && rightAhead)
    v += WeakHemmed;
  else if (leftBeside && rightBeside)
    v += WeakFlanked;

  if (opp[f] & rankBit(r + 1)) {
    v += WeakStopped;
  } else {
    const int guards = bool(opp[f - 1] & rankBit(r + 2)) + bool(opp[f + 1] & rankBit(r + 2));
    v += WeakStopAttacked * guards;
    if (guards && r <= WeakStopAttackedRankMax) {
      v += WeakStopAttackedLow;
      if (!opp[f]) b.rookTerm[1 - c] += s * WeakStopAttackedRook;
    }
  }
  if (!opp[f]) {
    v += WeakHalfOpen;
    b.rookTerm[1 - c] += s * WeakHalfOpenRook;
  }
  b.score += s * v;
}

void scorePawn(Build& b, int c, int sq) {
  PawnEntry& e = b.e;
  const int s = sign(c);
  const int f = Squares.file[sq], r = relativeRank(c, sq);
  const uint8_t* own = b.own[c];
  const uint8_t* opp = b.opp[c];

  b.correction += s * (tableValue(pawnEndingTable, c, sq) - tableValue(*b.rootPawnTable, c, sq));
  b.addKeyWeight(1, sq);

  // A pawn with another of its own in front is not the passer of its file.
  const bool passed =
      b.findPassers && !((opp[f - 1] | opp[f] | opp[f + 1] | own[f]) & ranksAbove(r));
  if (passed)
    scorePasser(b, c, sq, f, r);
  else
    ++e.nonPassedOnColour[c][Squares.dark[sq]];

  if (e.colorFilePawns[c][f] >= 2 && r == lowestRank(own[f])) scoreDoubled(b, c, f);

  // Weak: no pawn of its own can ever defend it (the neighbours are all
  // further up), and it is isolated or open to the enemy's rooks.
  // Backward: the same pawn on a closed file in its own half, while the
  // enemy pawns of the neighbouring files, if any, stand two or more ranks
  // further up.
  const uint8_t neighbours = own[f - 1] | own[f + 1];
  const bool unsupported = !(neighbours & ranksUpTo(r));
  if (unsupported && (!neighbours || !opp[f])) {
    e.weak[c] |= squareBit(sq);
    scoreWeak(b, c, f, r);
  } else if (unsupported && r <= BackwardRankMax &&
             !((opp[f - 1] | opp[f + 1]) & ranksUpTo(r + 1))) {
    e.backward[c] |= squareBit(sq);
    b.score += s * BackwardByFile[f];
  }

  // Locked: it can neither move nor capture.
  const bool blocked = (b.pawns[White] | b.pawns[Black]) & squareBit(squareInFront(c, sq));
  if (!blocked || ((opp[f - 1] | opp[f + 1]) & rankBit(r + 1))) b.allLocked[c] = false;
}

void scoreFileCounts(Build& b) {
  PawnEntry& e = b.e;
  for (int c = White; c <= Black; ++c) {
    int isolated = 0;
    for (int f = 1; f <= 8; ++f)
      if (!(b.own[c][f - 1] | b.own[c][f + 1])) isolated += e.colorFilePawns[c][f];
    e.isolatedCount[c] = int8_t(isolated);
    const int n = std::min(isolated, 8);
    b.score += sign(c) * IsolatedCountTerm[n];
    b.pairTerm[1 - c] += sign(c) * IsolatedPairTerm[n];
  }
  for (int f = 1; f <= 8; ++f) e.openFiles = int8_t(e.openFiles + (e.filePawns[f] == 0));

  for (int c = White; c <= Black; ++c) {
    const int edge = e.colorFilePawns[c][1] + e.colorFilePawns[c][8];
    b.score += sign(c) * RookPawn * edge;
    b.ending -= sign(c) * RookPawn * edge;
  }
  const int diff = std::clamp(e.count[White] - e.count[Black], -8, 8);
  b.score += CountDifference[diff + 8];
}

// The mean rank, rounded to the nearest rank with ties towards the middle
// and no answer for the middle itself: rounded alike from both sides, the
// key square stays the mirror image when the colours are exchanged.
int keyRank(int centredSum, int weight) {
  if (centredSum == 0) return 0;
  const int odd = 2 * ((std::abs(centredSum) + 2 * weight - 1) / (2 * weight)) - 1;
  return centredSum > 0 ? (9 + odd) / 2 : (9 - odd) / 2;
}

void scoreKeySquareAndSpan(Build& b) {
  PawnEntry& e = b.e;
  if (b.keyWeight) {
    const int rank = keyRank(b.keyRanks, b.keyWeight);
    if (rank) e.keySquare = int8_t(makeSquare(b.keyFiles / b.keyWeight - 1, rank - 1));
  }
  int low = 0, high = 0;
  for (int f = 8; f >= 1; --f)
    if (e.filePawns[f]) low = f;
  for (int f = 1; f <= 8; ++f)
    if (e.filePawns[f]) high = f;
  const int total = e.count[White] + e.count[Black];
  if (total >= 2 && high - low <= SpanFilesMax && std::abs(e.count[White] - e.count[Black]) <= 1) {
    const bool passers = e.passed[White] | e.passed[Black];
    e.spanScale = int8_t(SpanScale[high - low] + (passers ? 0 : SpanScaleNoPasser));
  }
}

void scoreMajority(Build& b) {
  const PawnEntry& e = b.e;
  if (e.count[White] < 2 || e.count[Black] < 2) return;
  const int diff = b.farthestPasser[White] - b.farthestPasser[Black];
  if (!diff) return;
  const int c = diff > 0 ? White : Black, s = sign(c);
  if (!b.middlegameRoot) {
    b.score += s * Majority;
  } else if (!b.farthestPasser[1 - c]) {
    b.score += s * MajorityAgainstNone;
    b.correction += s * (Majority - MajorityAgainstNone);
  } else {
    b.correction += s * Majority;
  }
  b.ending += s * (MajorityPawnEnding + MajorityPawnEndingPerFile * std::abs(diff));
}

// One pawn down with very few pawns: the extra pawn is worth less, unless
// the side ahead has a passer.
void scoreFewPawns(Build& b) {
  PawnEntry& e = b.e;
  const int w = e.count[White], k = e.count[Black];
  const int fewer = std::min(w, k);
  if (std::max(w, k) != fewer + 1 || fewer + 1 > FewPawnsMax) return;
  const int ahead = w > k ? White : Black;
  const int v = e.passed[ahead] ? FewPawnsAgainstPasser[fewer] : FewPawns[fewer];
  e.fewPawnsTerm = int8_t(-sign(ahead) * v);
}

void markOutposts(Build& b) {
  for (int c = White; c <= Black; ++c) {
    const uint8_t* opp = b.opp[c];
    for (int r = 4; r <= 6; ++r)
      for (int f = 3; f <= 6; ++f)
        if (!((opp[f - 1] | opp[f + 1]) & ranksAbove(r)))
          b.e.outposts[c] |= squareBit(relativeSquare(c, f, r));
  }
}

// Walks the rearmost pawn of `file` up to rank 6: true when it meets an enemy
// pawn to capture before an enemy pawn blocks it. startOnly is a neighbouring
// file looked at from the starting square only.
bool canExchange(const Build& b, int c, int file, int side, int startOnly) {
  const uint8_t* opp = b.opp[c];
  const int start = lowestRank(b.own[c][file]);
  for (int r = start; r <= LockedWalkRankMax; ++r) {
    uint8_t targets = opp[side];
    if (r == start) targets |= opp[startOnly];
    if (targets & rankBit(r + 1)) return true;
    if (opp[file] & rankBit(r + 1)) return false;
  }
  return false;
}

// A wing is locked for a colour when it has pawns on both of the wing's files
// (a and b, or h and g), the enemy has a pawn on one of them, and no pawn
// exchange can open them.
bool lockedWing(const Build& b, int c, int edge, int inner, int beyond) {
  const uint8_t* own = b.own[c];
  const uint8_t* opp = b.opp[c];
  return own[edge] && own[inner] && (opp[edge] | opp[inner]) &&
         !canExchange(b, c, edge, inner, 0) && !canExchange(b, c, inner, edge, beyond);
}

void scoreWings(Build& b) {
  PawnEntry& e = b.e;
  static constexpr uint16_t Queenside[ColorNb] = {PawnLockedWhiteQueenside,
                                                  PawnLockedBlackQueenside};
  static constexpr uint16_t Kingside[ColorNb] = {PawnLockedWhiteKingside, PawnLockedBlackKingside};
  for (int c = White; c <= Black; ++c) {
    if (lockedWing(b, c, 1, 2, 3)) e.flags |= Queenside[c];
    if (lockedWing(b, c, 8, 7, 6)) e.flags |= Kingside[c];
    const int8_t* n = e.colorFilePawns[c];
    if (n[1] + n[2] >= CrowdedWingPawns) b.score += sign(c) * CrowdedWing;
    if (n[7] + n[8] >= CrowdedWingPawns) b.score += sign(c) * CrowdedWing;
  }
}

enum class Centre { Open, HalfClosed, Closed };

Centre classifyCentre(const Build& b) {
  const int8_t* n = b.e.filePawns;
  // Files c..f where a white pawn on ranks 2..6 meets a black pawn head on.
  constexpr uint8_t Ranks2to6 = 0x3E;
  int rams = 0, ramsDE = 0;
  for (int f = 3; f <= 6; ++f) {
    if (!(b.ranks[White][f] & (b.ranks[Black][f] >> 1) & Ranks2to6)) continue;
    ++rams;
    if (f == 4 || f == 5) ++ramsDE;
  }
  const int de = n[4] + n[5], ce = n[3] + de, df = de + n[6];
  const auto eitherHalf = [&] { return ramsDE ? Centre::HalfClosed : Centre::Open; };
  if (rams >= 2 && ce >= 4 && df >= 4) return Centre::Closed;
  if (de <= 1) return Centre::Open;
  if (de == 2) return rams >= 1 && ce >= 4 && df >= 4 ? Centre::HalfClosed : Centre::Open;
  if (de == 3 && rams == 0) return ce >= 5 && df >= 5 ? Centre::HalfClosed : Centre::Open;
  if (ce <= 3 || df <= 3) return eitherHalf();
  if (ce >= 5 && df >= 5) return Centre::Closed;
  if (rams >= 2) return Centre::Closed;
  if (rams == 1 && ((ce == 4 && df >= 5) || (df == 4 && ce >= 5))) return Centre::HalfClosed;
  return eitherHalf();
}

void scoreCentre(Build& b) {
  PawnEntry& e = b.e;
  const EvalSettings& o = evalSettings;
  const int againstEngine = o.preferOpenPositions ? -sign(o.engineSide) : 0;
  switch (classifyCentre(b)) {
    case Centre::Open:
      e.flags |= PawnOpenCentre;
      b.pairTerm[White] += OpenCentrePair;
      b.pairTerm[Black] -= OpenCentrePair;
      break;
    case Centre::HalfClosed:
      b.pairTerm[White] += HalfClosedCentrePair;
      b.pairTerm[Black] -= HalfClosedCentrePair;
      b.score += againstEngine * HalfClosedAgainstEngine;
      break;
    case Centre::Closed:
      e.flags |= PawnClosedCentre;
      b.score += againstEngine * ClosedAgainstEngine;
      break;
  }
}

// Each side's region is what a king can reach from its own back rank without
// stepping on its own pawns or on squares the enemy pawns guard. It is seeded
// from the back rank rather than the king, because the entry is shared by
// every position with these pawns. The chain keeps the kings apart when no
// pawn can move or capture, no passer can break out, and neither region
// reaches the other half of the board.
void markFortress(Build& b) {
  PawnEntry& e = b.e;
  static constexpr uint64_t Home[ColorNb] = {Rank1, Rank8};
  for (int c = White; c <= Black; ++c)
    e.kingRegion[c] = floodFill(Home[c], ~(b.pawns[c] | e.pawnAttacks[1 - c]));
  if (e.count[White] && e.count[Black] && b.allLocked[White] && b.allLocked[Black] &&
      !(e.passed[White] | e.passed[Black]) && !(e.kingRegion[White] & BlackHalf) &&
      !(e.kingRegion[Black] & WhiteHalf))
    e.flags |= PawnFortress;
}

// ---------------------------------------------------------------- the table

// A valid entry's stamp is pawnStamp's low half with this bit added, so that
// a zeroed entry never passes for the entry of any position.
constexpr uint32_t StampValid = 1u << 16;
uint32_t currentStamp() { return (pawnStamp & 0xFFFF) | StampValid; }

// The table before the first setPawnHashSize, and after a failed allocation.
PawnEntry fallbackTable[PawnHashMinEntries];
std::unique_ptr<PawnEntry[]> ownedTable;
PawnEntry* pawnHash = fallbackTable;
uint32_t pawnMask = PawnHashMinEntries - 1;

PawnEntry& slotOf(const PlyState& ply) { return pawnHash[ply.pawnKey[0] & pawnMask]; }
bool isValid(const PawnEntry& e, const PlyState& ply) {
  return e.key == ply.pawnKey[1] && e.stamp == currentStamp();
}

}  // namespace

void setPawnHashSize(int entries) {
  int n = PawnHashMinEntries;
  while (n < PawnHashMaxEntries && n <= entries / 2) n *= 2;
  if (n != int(pawnMask + 1)) {
    ownedTable.reset();
    pawnHash = fallbackTable;
    pawnMask = PawnHashMinEntries - 1;
    if (n > PawnHashMinEntries) {
      if (PawnEntry* p = new (std::nothrow) PawnEntry[n]) {
        ownedTable.reset(p);
        pawnHash = p;
        pawnMask = uint32_t(n - 1);
      }
    }
  }
  clearPawnHash();
}

int pawnHashSize() { return int(pawnMask + 1); }

void clearPawnHash() { std::memset(pawnHash, 0, sizeof(PawnEntry) * (pawnMask + 1)); }

const PawnEntry& probePawnHash(const Position& pos, const PlyState& ply) {
  PawnEntry& e = slotOf(ply);
  if (!isValid(e, ply)) evaluatePawns(pos, ply, e);
  return e;
}

const PawnEntry* findPawnEntry(const PlyState& ply) {
  const PawnEntry& e = slotOf(ply);
  return isValid(e, ply) ? &e : nullptr;
}

void evaluatePawns(const Position& pos, const PlyState& ply, PawnEntry& entry) {
  // 1. Counts.
  std::memset(&entry, 0, sizeof entry);
  entry.key = PawnKeyBuilding;
  Build b{entry, (gameStage & StageMiddlegame) != 0, !(gameStage & StageOpening),
          (gameStage & StageEndingMask) ? &pawnEndingTable : &pawnTable};
  countPawns(pos, b);

  // 2. Every pawn, White's first.
  for (int c = White; c <= Black; ++c)
    for (const uint8_t* s = pieceList(pos, c) + 1; *s; ++s)
      if (*s != SlotRemoved && pos.board[*s] == makePiece(c, Pawn)) scorePawn(b, c, *s);

  // 3-5. Isolated counts, open files, rook pawns, the pawn-count difference.
  scoreFileCounts(b);
  // 6-8.
  scoreKeySquareAndSpan(b);
  scoreMajority(b);
  scoreFewPawns(b);
  // 9-11.
  markOutposts(b);
  scoreWings(b);
  scoreCentre(b);
  // 12.
  markFortress(b);

  entry.pawnScore = int16_t(b.score);
  entry.pawnEndingScore = int16_t(b.ending);
  entry.endingCorrection = int16_t(b.correction);
  entry.rookTermWhite = clampToInt8(b.rookTerm[White]);
  entry.rookTermBlack = clampToInt8(b.rookTerm[Black]);
  entry.bishopPairTermWhite = clampToInt8(b.pairTerm[White]);
  entry.bishopPairTermBlack = clampToInt8(b.pairTerm[Black]);
  // 13. The key last: until here the entry matches no position.
  entry.stamp = currentStamp();
  entry.key = ply.pawnKey[1];
}

int32_t evaluatePawnTerms(const EvalInfo& info, int color, int sq) {
  const Position& pos = *info.pos;
  const int them = 1 - color;
  const int attackers = attackCount(pos, them, sq);
  if (!attackers) return 0;
  const PawnEntry& e = *info.pawns;
  const int defenders = attackCount(pos, color, sq);
  int32_t v = 0;
  if (e.weak[color] & squareBit(sq)) {
    v += WeakDefender * defenders + WeakAttacker * attackers;
    v += WeakStopAttacker * attackCount(pos, them, squareInFront(color, sq));
  }
  if (e.backward[color] & squareBit(sq)) v += BackwardAttacker * attackers;
  if (!defenders) v += Hanging;
  return v;
}

int32_t evaluateBishopColour(const EvalInfo& info, int color) {
  const Position& pos = *info.pos;
  const PawnEntry& e = *info.pawns;
  const int them = 1 - color;
  int bishop = SquareNone;
  for (const uint8_t* slot = pos.typeList[makePiece(color, Bishop)].slots; *slot != SlotNone;
       ++slot)
    if (pos.listSquares[*slot] != SlotRemoved) {
      bishop = pos.listSquares[*slot];
      break;
    }
  if (bishop == SquareNone) return 0;
  const int on = Squares.dark[bishop], off = 1 - on;
  const int own =
      std::clamp(e.nonPassedOnColour[color][on] - e.nonPassedOnColour[color][off], -8, 8);
  int32_t v = BishopOwnPawns[own + 8];
  if (!pos.pieceCount[makePiece(color, Knight)] && !pos.pieceCount[makePiece(them, Bishop)]) {
    const int targets = e.nonPassedOnColour[them][on] - e.nonPassedOnColour[them][off];
    v += targets * (info.ply->phase[color] == 1 ? BishopTargetsAlone : BishopTargets);
  }
  return v;
}
