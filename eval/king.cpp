#include "eval/king.h"

#include <algorithm>
#include <cstdlib>

#include "board/geometry.h"
#include "eval/info.h"
#include "eval/pawns.h"
#include "eval/style.h"
#include "eval/tables.h"

KingCorrections kingCorrections;

namespace {

// Attacker weight by kind (index kindOf); pawns and the king count as
// attackers but weigh nothing.
constexpr int32_t AttackerWeight[8] = {0, 0, 0, 1, 0, 1, 3, 6};
// By the number of distinct attacking pieces.
constexpr int AttackersCounted = 13;
constexpr int32_t AttackerCountValue[AttackersCounted + 1] = {6,   2,   -3,  -9,  -16, -24,  -33,
                                                              -43, -54, -66, -79, -93, -108, -124};
// By the weighted count of own pawns around the king.
constexpr int ShelterMax = 8;
constexpr int32_t ShelterValue[ShelterMax + 1] = {-50, -35, -25, -12, 0, 0, 0, 0, 0};
// Queen contact by the number of defenders of the square.
constexpr int DefendersCounted = 4;
constexpr int32_t QueenSupported[DefendersCounted + 1] = {-20, -20, -10, -5, -2};
constexpr int32_t QueenAlone[DefendersCounted + 1] = {-5, -5, -4, -2, -2};
// Files 1..8, zero-terminated. The c- and f-files look one file further
// towards their corner than towards the centre.
constexpr int8_t NeighbourFiles[9][4] = {{0},          {2, 3, 0}, {1, 3, 0},
                                         {1, 2, 4, 0}, {3, 5, 0}, {4, 6, 0},
                                         {5, 7, 8, 0}, {6, 8, 0}, {6, 7, 0}};

constexpr int32_t PawnRam = -15;
constexpr int32_t NoEscape = -12;
constexpr int32_t NoEscapeQueenContact = -27;
constexpr int32_t EnemyPawnInFront = 30;
constexpr int32_t LockedWing = 20;
// Below these the attacker is too light for the full computation.
constexpr int PhaseEndingAttack = 2;
constexpr int PhaseEndingQueen = 9;
// The opponent is light enough for the king to become active.
constexpr int ActiveOpponentPiecesMax = 5;
constexpr int PhaseRooksPressure = 7;

// Squares are named as the black king sees them (home rank 8); the white
// king reads them mirrored by rank. `rank` is 1..8.
constexpr int at(int us, char file, int rank) {
  return makeSquare(file - 'a', us == Black ? rank - 1 : 8 - rank);
}
// The rank of sq seen from `us`'s king, named the same way: 8 is home.
constexpr int ruleRank(int us, int sq) {
  return us == Black ? Squares.rank[sq] : 9 - Squares.rank[sq];
}
static_assert(at(White, 'c', 7) == makeSquare(2, 1) && ruleRank(White, at(White, 'g', 8)) == 8);


// The queen of `color` that threatens the king of `us` on k: the nearest,
// ties broken by file and then by rank as `us` sees it. List order would
// differ between a position and its colour-flipped twin.
int attackingQueen(const Position& pos, int color, int us, int k) {
  int best = SquareNone, bestKey = 0;
  for (const uint8_t* slot = pos.typeList[makePiece(color, Queen)].slots; *slot != SlotNone;
       ++slot) {
    const int q = pos.listSquares[*slot];
    if (q == SlotRemoved) continue;
    const int key = (squareDistance(q, k) * 8 + Squares.file[q]) * 16 + ruleRank(us, q);
    if (!best || key < bestKey) best = q, bestKey = key;
  }
  return best;
}

// A rook, bishop or queen of `color` right behind the queen on q, on the line
// from z through q: it backs the queen up although the attack table only
// shows the queen.
bool queenBacked(const Position& pos, int color, int q, int z) {
  const int step = geo.lineInfo[z][q];
  const int along = step == 1 || step == -1 || step == 8 || step == -8 ? Rook : Bishop;
  for (const uint8_t* t = geo.beyond[q][z]; *t; ++t) {
    const int piece = pos.board[*t];
    if (!piece) continue;
    return colorOf(piece) == color && (kindOf(piece) == along || kindOf(piece) == Queen);
  }
  return false;
}

// The attackers of one square join the set of distinct attacking pieces.
struct AttackerSet {
  uint64_t seen = 0;
  int count = 0;
  int32_t weight = 0;
  void join(const Position& pos, const AttackEntry& e) {
    for (int i = 0; i < e.count; ++i) {
      const uint64_t bit = uint64_t(1) << (e.attackers[i] - 1);
      if (seen & bit) continue;
      seen |= bit;
      ++count;
      weight += AttackerWeight[kindOf(pos.board[e.attackers[i]])];
    }
  }
};

int32_t openFilesAt(const PawnEntry& pe, int file) {
  const int c = pe.filePawns[file];
  int32_t v = c == 0 ? -3 : c == 1 ? -2 : 0;
  for (const int8_t* f = NeighbourFiles[file]; *f; ++f) v -= pe.filePawns[*f] < 2;
  return v;
}

// King-table corrections, the uncastled king, locked wings and open files
// for one king, in its owner's view.
int32_t kingBoardTerms(const EvalInfo& info, int us) {
  const Position& pos = *info.pos;
  const PlyState& ply = *info.ply;
  const PawnEntry& pe = *info.pawns;
  const int them = 1 - us;
  const int k = kingSquare(pos, us);
  const int file = Squares.file[k];
  int32_t v = 0;
  if (info.endingByCaptures) v += kingCorrections.ending[us][k];
  if (info.endingMode) return v;

  const bool theirQueen = pos.pieceCount[makePiece(them, Queen)] > 0;
  const int theirPieces = pos.pieceCount[makePiece(them, Knight)] +
                          pos.pieceCount[makePiece(them, Bishop)] +
                          pos.pieceCount[makePiece(them, Rook)];
  if (!theirQueen && theirPieces <= ActiveOpponentPiecesMax)
    v += kingCorrections.active[us][k];
  else if (!(pe.flags & PawnClosedCentre))
    v += kingCorrections.middlegame[us][k];

  // A king that can no longer castle, stuck between its own rooks.
  static constexpr uint32_t Rights[ColorNb] = {CastleWhiteA | CastleWhiteH,
                                               CastleBlackA | CastleBlackH};
  const int rook = makePiece(us, Rook);
  if (pos.pieceCount[rook] == 2 && ply.phase[them] > PhaseRooksPressure &&
      !(ply.flags & Rights[us])) {
    int files[2], n = 0;
    for (const uint8_t* slot = pos.typeList[rook].slots; *slot != SlotNone && n < 2; ++slot)
      if (pos.listSquares[*slot] != SlotRemoved) files[n++] = Squares.file[pos.listSquares[*slot]];
    if (n == 2 && (files[0] - file) * (files[1] - file) < 0)
      v -= (theirQueen ? 4 : 2) * ply.phase[them];
  }

  // The opponent cannot open the king's wing with a pawn exchange.
  const uint16_t lockedH = us == White ? PawnLockedBlackKingside : PawnLockedWhiteKingside;
  const uint16_t lockedA = us == White ? PawnLockedBlackQueenside : PawnLockedWhiteQueenside;
  if ((file >= 7 && (pe.flags & lockedH)) || (file <= 2 && (pe.flags & lockedA))) v += LockedWing;

  v += openFilesAt(pe, file) * ply.phase[them];
  return v;
}

}  // namespace

void prepareKingSafety(const Position& pos, const PlyState&) {
  KingCorrections& kc = kingCorrections;
  for (int c = White; c <= Black; ++c) {
    const int32_t* inUse = pieceSquare[makePiece(c, King)];
    kc.active[c][0] = kc.middlegame[c][0] = kc.ending[c][0] = 0;
    for (int s = 1; s < SquareNb; ++s) {
      kc.active[c][s] = tableValue(kingActiveTable, c, s) - inUse[s];
      kc.middlegame[c][s] = tableValue(kingSternTable, c, s) - tableValue(kingOpeningTable, c, s);
      kc.ending[c][s] = tableValue(kingEndingTable, c, s) - inUse[s];
    }
  }
  const int wf = Squares.file[kingSquare(pos, White)];
  const int bf = Squares.file[kingSquare(pos, Black)];
  kc.sameWing = (wf <= 3 && bf <= 3) || (wf >= 6 && bf >= 6);
}

// Inside the zone, "front" is the rank next to the king on the attacker's
// side (below the black king, above the white one): its squares carry the
// defence and the unblocked-attack terms and count twice in the pawn
// shelter, own pawns beside the king once, those behind it not at all.
int32_t kingSafety(const EvalInfo& info, int us) {
  const Position& pos = *info.pos;
  PlyState& ply = *info.ply;
  const PawnEntry& pe = *info.pawns;
  const int them = 1 - us;
  const int k = kingSquare(pos, us);
  const int q = attackingQueen(pos, them, us, k);
  const int32_t phi = ply.phase[them];
  const int ownPawn = makePiece(us, Pawn), theirPawn = makePiece(them, Pawn);
  const int file = Squares.file[k], rank = ruleRank(us, k);
  const bool homeWing = rank == 8 && (file <= 3 || file >= 6);
  const char wingFile = file <= 3 ? 'a' : 'f';
  const AttackEntry* ours = pos.attacks[us];
  const AttackEntry* theirs = pos.attacks[them];

  // An enemy pawn rammed into the shelter.
  int32_t v = 0;
  if (homeWing)
    for (char f = wingFile; f < wingFile + 3; ++f)
      if (pos.board[at(us, f, 6)] == theirPawn && pos.board[at(us, f, 7)] == ownPawn) {
        v = PawnRam;
        break;
      }

  const uint8_t* zone = geo.stepTargets[StepKing][k];
  // The pawn shelter: 2 in front of the king, 1 beside it.
  auto shelterWeight = [&](int z) {
    if (pos.board[z] != ownPawn) return 0;
    const int r = ruleRank(us, z);
    return r < rank ? 2 : r == rank ? 1 : 0;
  };

  // Endings: only the attack counts, or the shelter against a queen.
  if (info.endingMode && (!q || phi < PhaseEndingQueen)) {
    if (!q && phi < PhaseEndingAttack) return v;
    int n = 0, x = 0, p = 0;
    for (const uint8_t* z = zone; *z; ++z) {
      n += theirs[*z].count;
      x += theirs[*z].count > ours[*z].count;
      p += shelterWeight(*z);
    }
    if (!q) return onBoardEdge(k) ? v - (6 * n + 20 * x) * phi / 10 : v - (n + x) * phi / 2;
    return v + (ShelterValue[p] - 21 * x - 6 * n) * phi / 10;
  }

  // The full computation, one walk over the zone.
  int32_t defence = 0, attacks = 0;
  int x = 0, p = 0;
  bool escape = false, queenContact = false;
  AttackerSet set;
  for (const uint8_t* zp = zone; *zp; ++zp) {
    const int z = *zp;
    const int piece = pos.board[z];
    const bool ownPiece = piece && colorOf(piece) == us;
    const bool front = ruleRank(us, z) < rank;
    const AttackEntry& att = theirs[z];
    const int defenders = ours[z].count;
    p += shelterWeight(z);
    if (front) defence += defenders - 1 + (ownPiece && kindOf(piece) != Pawn);
    if (!att.count) {
      escape |= !ownPiece;
      continue;
    }
    attacks += att.count + (front && kindOf(piece) != Pawn);
    x += att.count > defenders;
    set.join(pos, att);
    if (!q) continue;
    bool byQueen = false;
    for (int i = 0; i < att.count; ++i) byQueen |= att.attackers[i] == q;
    if (!byQueen) continue;
    const int d = defenders < DefendersCounted ? defenders : DefendersCounted;
    if (att.count == 1 && !queenBacked(pos, them, q, z)) {
      v += QueenAlone[d];
    } else {
      v += QueenSupported[d];
      queenContact = true;
      if (styleValues.comboKingMarks && ply.side == them && defenders <= 1) ply.evalWarning = 1;
    }
  }

  // Nowhere to go, worse with a supported queen next to the king.
  if (!escape) v += queenContact ? NoEscapeQueenContact : NoEscape;

  // Pawn storm squares in front of the castled king.
  int32_t storm6 = 0, storm5 = 0;
  if (homeWing)
    for (char f = wingFile; f < wingFile + 3; ++f) {
      const AttackEntry& e6 = theirs[at(us, f, 6)];
      const AttackEntry& e5 = theirs[at(us, f, 5)];
      storm6 += e6.count;
      storm5 += e5.count;
      set.join(pos, e6);
      set.join(pos, e5);
    }

  // The attack value, weighted by the centre; unweighted it also makes a
  // weak shelter cost more under attack.
  const int32_t attack =
      AttackerCountValue[set.count < AttackersCounted ? set.count : AttackersCounted] - set.weight;
  v += (pe.flags & PawnClosedCentre) ? attack
       : (pe.flags & PawnOpenCentre) ? attack / 2
                                     : 2 * attack / 3;

  // Attack, defence and shelter grow with the attacker's material.
  const int32_t shelter = ShelterValue[p];
  v += ((-3 * attacks - 2 * storm6 + defence) * 2 - 4 - (attack + 10) * shelter / 64 - 21 * x -
        storm5 + shelter) *
       phi / 10;

  // An enemy pawn right in front of the king also shields it.
  if (pos.board[geo.behind[us][k]] == theirPawn) v += EnemyPawnInFront;

  // The pawns of the king's wing and the files enemy rooks could open.
  const bool theirRooks = pos.pieceCount[makePiece(them, Rook)] > 0;
  const int theirKingFile = Squares.file[kingSquare(pos, them)];
  const int queenFile = Squares.file[q];
  auto own = [&](char f, int r) { return pos.board[at(us, f, r)] == ownPawn; };
  auto ownOnFile = [&](int f) { return pe.colorFilePawns[us][f] > 0; };
  auto theirsOnFile = [&](int f) { return pe.colorFilePawns[them][f] > 0; };
  if (file <= 4) {
    if (q && file <= 3 && rank >= 7) {
      if (theirKingFile <= 5) {
        v += own('a', 7) ? 20 : own('a', 6) ? 8 : 0;
        v += own('b', 7) ? 14 : 0;
      } else {
        v += theirsOnFile(1) ? 3 : 0;
        v += own('a', 7) ? 26 : 0;
        v += own('b', 7) ? 21 : 0;
      }
    }
    if (!theirsOnFile(2)) v -= phi;
    if (q && theirRooks) {
      if (!kingCorrections.sameWing) {
        if (!ownOnFile(2)) v -= 15;
        if (!ownOnFile(1)) v -= theirsOnFile(1) ? 15 : 30;
      } else if (!ownOnFile(1) && !theirsOnFile(1) && queenFile <= 2) {
        v -= 20;
      }
    }
  } else {
    // With an enemy pawn on e5 only the g-pawn's value changes; with the
    // enemy king on the far wing the h-pawn's terms change too.
    if (q && file >= 6 && rank >= 7) {
      const bool farKing = theirKingFile <= 3;
      if (pos.board[at(us, 'e', 5)] == theirPawn || farKing)
        v += own('g', 7) ? 21 : 0;
      else
        v += own('g', 7) ? 14 : 0;
      if (farKing) {
        v += theirsOnFile(8) ? 3 : 0;
        v += own('h', 7) ? 26 : 0;
      } else {
        v += own('h', 7) ? 20 : own('h', 6) ? 8 : 0;
      }
    }
    if (theirRooks) {
      if (!kingCorrections.sameWing) {
        if (!ownOnFile(7)) v -= 15;
        if (!ownOnFile(8)) v -= theirsOnFile(8) ? 15 : 30;
      } else if (!ownOnFile(8) && !theirsOnFile(8) && queenFile >= 7) {
        v -= 20;
      }
    }
    if (!theirsOnFile(7)) v -= phi;
  }
  return v;
}

int32_t evaluateKings(const EvalInfo& info, KingTerms& terms) {
  terms.white = kingSafety(info, White);
  terms.black = kingSafety(info, Black);
  terms.board = kingBoardTerms(info, White) - kingBoardTerms(info, Black);
  return terms.white - terms.black + terms.board;
}
