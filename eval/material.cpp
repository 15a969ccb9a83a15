/*
 * Computes and caches the material part of the evaluation: a score in White's view, a scale
 * percentage and flags, all fixed by the two sides' piece counts. probeMaterial decodes each
 * side's packed material signature and checks it against the ply's material and phase. If the
 * reading matches, it uses the hashed materialTable slot, refilling it on a key mismatch.
 * Otherwise it counts pieces on the board and fills a single static entry that stays out of the
 * table. Entries also depend on bishopPairValue and rootPawnCount, so refreshMaterialTable must
 * run after either changes, before any probe.
 */
#include "eval/material.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "board/zobrist.h"
#include "eval/root.h"

// Each slot is chosen by materialIndex, and its key holds the full materialKey, so two material
// sets that share a slot overwrite each other rather than mix.
MaterialEntry materialTable[MaterialTableSize];

namespace {

// Imbalance weights, for the side named by each rule.
constexpr int ImbalanceClamp = 325;      // material difference the table looks at
constexpr int StartingPhase = 37;        // both phase counts of the start position + 1
constexpr int ImbalanceDivisor = 150;
constexpr int PairNoMinorsBonus = 10;    // opponent has neither knights nor bishops
constexpr int PairKnightsOnlyBonus = 5;  // opponent has knights but no bishops
constexpr int PairFewerPawnsBonus = 5;   // both sides lost pawns since the root
constexpr int PiecesAgainstPawns = 50;
constexpr int MinorAhead = 50;
constexpr int MinorsAheadThree = 100;
constexpr int PawnlessBishopsVsKnights = -30;
constexpr int PawnlessMinorAhead = -200;
constexpr int PawnlessMinorAheadScale = 25;
constexpr int PawnlessMinorWithMajors = -50;
constexpr int QueenAndKnight = 5;
constexpr int BishopAndRook = 3;
constexpr int TwoRooksAgainstQueen = 40;
constexpr int ExchangeAhead = 30;
constexpr int TwoMinorsAhead = 65;
constexpr int TwoMinorsAheadWithPair = 72;
constexpr int TwoMinorsAndRookAhead = 10;
constexpr int LoneQueenAgainstRookMinor = -30;
constexpr int LoneQueenAgainstTwoRooksMinor = -20;
constexpr int FewPieces = -10;
// Specific endings, indexed by the defender's pawns (1, 2, 3 or more).
constexpr int RookMinorVsRookValue[3] = {-250, -150, -100};
constexpr int RookMinorVsRookScale[3] = {25, 30, 35};
constexpr int MinorVsPawnsOffset[3] = {375, 350, 325};
constexpr int MinorVsPawnsScale[3] = {50, 75, 90};
constexpr int RookVsMinorPawnValue[2] = {-100, 50};
constexpr int RookVsMinorPawnScale[2] = {50, 65};
constexpr int TwoKnightsScale = 20;

// t(k): a side with pieces and few pawns has fewer ways to win.
constexpr int PawnCountTerm[3] = {-40, -20, -10};
// With 0 pawns this gives -40, with 1 -20, with 2 -10, and with 3 or more 0; pawns come from a
// 4-bit field, so the index is never negative.
int pawnCountTerm(int pawns) { return pawns < 3 ? PawnCountTerm[pawns] : 0; }

// Scale by phase for opposite-coloured bishops, by the pawn-count difference 0..4.
constexpr int OppositeBishopsAlone[5] = {45, 50, 60, 75, 85};
constexpr int OppositeBishopsQuiet[5] = {90, 92, 92, 95, 98};
constexpr int OppositeBishopsActive[5] = {66, 72, 82, 90, 95};
constexpr int OppositeBishopsPawnsAtMostOne = 5;

// Material values that name specific endings.
constexpr int RookValue = 541, MinorValue = 325, PawnValue = 100;

struct SideCounts {
  int pawns, knights, bishops, lightBishops, rooks, queens, minors, pieces;
};

// Signature fields: pawns 4 bits, knights 2, light bishop 1, dark bishop 1,
// rooks 2, queens the rest.
SideCounts countsOf(int32_t sig) {
  SideCounts c{};
  c.pawns = sig & 15;
  c.knights = (sig >> 4) & 3;
  c.lightBishops = (sig >> 6) & 1;
  c.bishops = c.lightBishops + ((sig >> 7) & 1);
  c.rooks = (sig >> 8) & 3;
  c.queens = sig >> 10;
  c.minors = c.knights + c.bishops;
  c.pieces = c.minors + c.rooks + c.queens;
  return c;
}

// The signature's fields overflow with two bishops on one square colour,
// four knights or four rooks (promotions, or a set-up position): two light
// bishops read as one dark one. Every overflow loses material in the naive
// reading, so a reading that matches the ply's material and phase is exact.
bool signatureExact(const SideCounts& c, int32_t material, int phase) {
  // Phase weights a minor 1, a rook 3 and a queen 6. An overflowed field reads as less material
  // than ply.material holds, for example 325 short when one minor is lost, so this sum check fails
  // and the slow path is taken.
  return c.pawns * PawnValue + c.minors * MinorValue + c.rooks * RookValue +
                 c.queens * MaterialValue[Queen] ==
             material &&
         c.minors + 3 * c.rooks + 6 * c.queens == phase;
}

// Counts read from the board itself, for material the signature cannot hold.
SideCounts countsOnBoard(const Position& pos, int color) {
  // Bishops are counted from the piece list, from its second entry on, so that each bishop's
  // square colour can be read from Squares.dark; the other kinds come straight from pieceCount.
  SideCounts c{};
  c.pawns = pos.pieceCount[makePiece(color, Pawn)];
  c.knights = pos.pieceCount[makePiece(color, Knight)];
  c.rooks = pos.pieceCount[makePiece(color, Rook)];
  c.queens = pos.pieceCount[makePiece(color, Queen)];
  for (const uint8_t* s = pieceList(pos, color) + 1; *s; ++s)
    if (*s != SlotRemoved && kindOf(pos.board[*s]) == Bishop) {
      ++c.bishops;
      c.lightBishops += !Squares.dark[*s];
    }
  c.minors = c.knights + c.bishops;
  c.pieces = c.minors + c.rooks + c.queens;
  return c;
}

// The phase here is one side's, and the two sides are equal. 1 is a lone bishop, 2 bishop and
// knight, 4 bishop and rook, 7 bishop and queen or bishop and two rooks, 10 bishop, rook and
// queen. Any other phase returns null, which means no scaling.
const int* oppositeBishopRow(int phase, bool queens) {
  switch (phase) {
    case 1: return OppositeBishopsAlone;
    case 2: return OppositeBishopsQuiet;
    case 4: return OppositeBishopsActive;
    case 7: return queens ? OppositeBishopsActive : OppositeBishopsQuiet;
    case 10: return OppositeBishopsQuiet;
    default: return nullptr;
  }
}

// INT_MIN makes the first refreshMaterialTable call clear the table unless bishopPairValue itself
// equals INT_MIN.
int32_t builtBishopPair = INT_MIN;
int32_t builtRootPawns[ColorNb];

}  // namespace

// White's signature goes in the upper 16 bits and Black's in the lower, which lets a slot check
// that it holds exactly this material.
uint32_t materialKey(const PlyState& ply) {
  return uint32_t(ply.materialSignature[White]) << 16 | uint32_t(ply.materialSignature[Black]);
}

// Two 6-bit chunks of each signature, each shifted to 1..64, pick Zobrist keys, and their XOR is
// masked to the table size, which must be a power of two. Signature bits above the twelfth do not
// affect the index and are told apart only by the key.
int materialIndex(const PlyState& ply) {
  const uint32_t w = uint32_t(ply.materialSignature[White]);
  const uint32_t b = uint32_t(ply.materialSignature[Black]);
  return int((zobristKey(0, WKing, 1 + w % 64) ^ zobristKey(0, WPawn, 1 + w / 64 % 64) ^
              zobristKey(0, WKnight, 1 + b % 64) ^ zobristKey(0, WBishop, 1 + b / 64 % 64)) &
             (MaterialTableSize - 1));
}

namespace {

// The value is built in White's view: add negates contributions made for Black. The scale stays 0
// when no rule applies.
void fillEntry(const PlyState& ply, const SideCounts s[ColorNb], MaterialEntry& entry) {
  const int phase[ColorNb] = {ply.phase[White], ply.phase[Black]};
  const int mat[ColorNb] = {ply.material[White], ply.material[Black]};
  int32_t value = 0;
  int scale = 0;
  uint8_t flags = 0;
  auto add = [&](int c, int v) { value += c == White ? v : -v; };

  // 1-2. The material difference, weighted by how much is left.
  const int d = std::clamp(mat[White] - mat[Black], -ImbalanceClamp, ImbalanceClamp);
  // When d is 0, behind is White, but every term below is 0 anyway. If d is 300 and Black, who is
  // behind, has no queen, the start is +30; with a queen it is -30.
  const int behind = d > 0 ? Black : White;
  value = s[behind].queens == 0 ? d / 10 : -d / 10;
  // Less material left makes the difference count more: with d = 100 and phases summing to 20,
  // this adds (37 - 20) * 100 / 150 = 11.
  value += (StartingPhase - phase[White] - phase[Black]) * d / ImbalanceDivisor;
  // In a pure pawn ending, half the difference is added again, for example +100 for d = 200.
  if (phase[White] == 0 && phase[Black] == 0) value += d / 2;

  // 3. Bishop pair.
  const bool fewerPawns = rootPawnCount[White] >= 0 && s[White].pawns < rootPawnCount[White] &&
                          s[Black].pawns < rootPawnCount[Black];
  for (int c = White; c <= Black; ++c) {
    const SideCounts& o = s[1 - c];
    if (s[c].bishops < 2) continue;
    int v = bishopPairValue;
    if (o.minors == 0)
      v += PairNoMinorsBonus;
    else if (o.bishops == 0)
      v += PairKnightsOnlyBonus;
    if (fewerPawns) v += PairFewerPawnsBonus;
    add(c, v);
  }

  // 4. Opposite-coloured bishops pull the score towards a draw.
  if (s[White].bishops == 1 && s[Black].bishops == 1 &&
      s[White].lightBishops != s[Black].lightBishops && phase[White] == phase[Black] &&
      s[White].rooks == s[Black].rooks &&
      ((s[White].knights == 0 && s[Black].knights == 0) || phase[White] == 2)) {
    const int k = std::abs(s[White].pawns - s[Black].pawns);
    const int* row = oppositeBishopRow(phase[White], s[White].queens + s[Black].queens > 0);
    if (row && k <= 4) {
      int f = row[k];
      // With bishops alone and no side holding more than one pawn, the 5% scale replaces the table
      // value.
      if (phase[White] == 1 && std::max(s[White].pawns, s[Black].pawns) <= 1)
        f = OppositeBishopsPawnsAtMostOne;
      scale = scaleCombine(scale, f);
    }
  }

  // 5. Pieces against pawns only.
  for (int c = White; c <= Black; ++c)
    if (phase[c] > 0 && phase[1 - c] == 0) add(c, PiecesAgainstPawns + pawnCountTerm(s[c].pawns));

  // 6. Minor and major piece balance.
  if (phase[White] > 0 && phase[Black] > 0) {
    const int mw = s[White].minors, mb = s[Black].minors;
    if (s[White].rooks == s[Black].rooks) {
      if (mw != mb) {
        const int c = mw > mb ? White : Black;
        const SideCounts &us = s[c], &them = s[1 - c];
        const int ahead = us.minors - them.minors;
        int v = ahead >= 3 ? MinorsAheadThree : MinorAhead;
        // The extra minor is worth much less when its owner has no pawns and the queens are equal.
        // Without majors, a bishop against knights loses 30 and any other case loses 200, with the
        // score also scaled to 25%.
        if (us.pawns == 0 && us.queens == them.queens && ahead == 1) {
          if (us.rooks == 0 && us.queens == 0) {
            if (us.knights == 0 && them.bishops == 0) {
              v += PawnlessBishopsVsKnights;
            } else {
              v += PawnlessMinorAhead;
              scale = scaleCombine(scale, PawnlessMinorAheadScale);
            }
          } else {
            v += PawnlessMinorWithMajors;
          }
        }
        add(c, v + pawnCountTerm(us.pawns));
      } else {
        flags |= MaterialEqualPieces;
        for (int c = White; c <= Black; ++c) {
          const SideCounts& us = s[c];
          if (us.minors == 1 && us.bishops == 0 && us.queens > 0 && us.rooks == 0)
            add(c, QueenAndKnight);
          if (us.minors == 1 && us.bishops == 1 && us.rooks == 1 && us.queens == 0)
            add(c, BishopAndRook);
        }
      }
    } else if (mw == mb) {
      for (int c = White; c <= Black; ++c)
        if (mw == 0 && s[c].rooks == 2 && s[c].queens == 0 && s[1 - c].queens == 1 &&
            s[1 - c].rooks == 0)
          add(c, TwoRooksAgainstQueen);
    } else if (s[White].rooks + mw == s[Black].rooks + mb) {
      // Equal rooks-plus-minors with unequal rooks means one side traded a minor for a rook, for
      // example rook against bishop. The side with more rooks is the one ahead.
      const int c = s[White].rooks > s[Black].rooks ? White : Black;
      add(c, ExchangeAhead + pawnCountTerm(s[c].pawns));
      flags |= c == White ? MaterialWhiteExchange : MaterialBlackExchange;
    } else {
      for (int c = White; c <= Black; ++c) {
        const SideCounts &us = s[c], &them = s[1 - c];
        // Only a lead of two or more minors scores here, with a bishop pair counting 72 instead of
        // 65.
        if (us.minors - them.minors < 2) continue;
        int v = us.bishops >= 2 ? TwoMinorsAheadWithPair : TwoMinorsAhead;
        if (us.rooks > them.rooks) v += TwoMinorsAndRookAhead;
        add(c, v + pawnCountTerm(us.pawns));
      }
    }
    // A lone queen against rook and minor, or two rooks and minor.
    for (int c = White; c <= Black; ++c) {
      const SideCounts &us = s[c], &them = s[1 - c];
      if (us.queens > 0 && us.rooks == 0 && us.minors == 0 && them.minors == 1 &&
          (them.rooks == 1 || them.rooks == 2))
        add(c, them.rooks == 1 ? LoneQueenAgainstRookMinor : LoneQueenAgainstTwoRooksMinor);
    }
  }

  // 7. A single piece can do little alone.
  for (int c = White; c <= Black; ++c)
    if (s[c].pieces < 2) add(c, FewPieces);

  // 8. Specific endings, for the side named first.
  for (int c = White; c <= Black; ++c) {
    const SideCounts &us = s[c], &them = s[1 - c];
    const int o = 1 - c;
    const bool loneRookWithPawns = them.rooks == 1 && them.queens == 0 && them.minors == 0 &&
                                   them.pawns > 0;
    // 866 is exactly rook plus minor with no pawns. Against a lone rook with two pawns, i is 1,
    // adding -150 and scaling to 30%.
    if (mat[c] == RookValue + MinorValue && us.rooks == 1 && us.minors == 1 && loneRookWithPawns) {
      const int i = std::min(them.pawns, 3) - 1;
      add(c, RookMinorVsRookValue[i]);
      scale = scaleCombine(scale, RookMinorVsRookScale[i]);
    }
    if (mat[c] == MinorValue && us.minors == 1 && phase[o] == 0 && them.pawns >= 1 &&
        them.pawns <= 3) {
      // With two defending pawns this adds 200 - 350 = -150 and scales to 75%.
      add(c, them.pawns * PawnValue - MinorVsPawnsOffset[them.pawns - 1]);
      scale = scaleCombine(scale, MinorVsPawnsScale[them.pawns - 1]);
    }
    if (mat[c] == RookValue && us.rooks == 1 && them.minors == 1 && them.rooks == 0 &&
        them.queens == 0 && (them.pawns == 1 || them.pawns == 2)) {
      add(c, RookVsMinorPawnValue[them.pawns - 1]);
      scale = scaleCombine(scale, RookVsMinorPawnScale[them.pawns - 1]);
    }
    // Two bare knights lose their whole material edge. Against a bare king with mat[o] of 0, that
    // is -650, and the score is scaled to 20%.
    if (us.knights == 2 && us.pieces == 2 && us.pawns == 0 && mat[o] < mat[c]) {
      add(c, -(mat[c] - mat[o]));
      scale = scaleCombine(scale, TwoKnightsScale);
    }
  }

  entry.key = materialKey(ply);
  // The sum is clamped to fit the 16-bit field instead of wrapping.
  entry.value = int16_t(std::clamp(value, int32_t(INT16_MIN), int32_t(INT16_MAX)));
  entry.scale = int8_t(scale);
  entry.flags = flags;
}

}  // namespace

void evaluateMaterial(const PlyState& ply, MaterialEntry& entry) {
  const SideCounts s[ColorNb] = {countsOf(ply.materialSignature[White]),
                                 countsOf(ply.materialSignature[Black])};
  fillEntry(ply, s, entry);
}

// The returned reference is either a table slot or the one static entry, which the next unusual
// probe overwrites, so callers should not hold it across probes.
const MaterialEntry& probeMaterial(const PlyState& ply) {
  const SideCounts read[ColorNb] = {countsOf(ply.materialSignature[White]),
                                    countsOf(ply.materialSignature[Black])};
  if (!signatureExact(read[White], ply.material[White], ply.phase[White]) ||
      !signatureExact(read[Black], ply.material[Black], ply.phase[Black])) {
    // Its key would name other material: compute it, keep it out of the table.
    static MaterialEntry unusual;
    const SideCounts real[ColorNb] = {countsOnBoard(position, White),
                                      countsOnBoard(position, Black)};
    fillEntry(ply, real, unusual);
    return unusual;
  }
  MaterialEntry& e = materialTable[materialIndex(ply)];
  if (e.key != materialKey(ply)) evaluateMaterial(ply, e);
  return e;
}

// Default entries are assumed to carry a key that no real material produces, so every later probe
// refills its slot.
void clearMaterialTable() {
  for (MaterialEntry& e : materialTable) e = MaterialEntry{};
}

// The table is cleared only when the pair value or either root pawn count differs from those at
// the last clear; otherwise cached entries stay valid.
void refreshMaterialTable() {
  if (builtBishopPair == bishopPairValue && builtRootPawns[White] == rootPawnCount[White] &&
      builtRootPawns[Black] == rootPawnCount[Black])
    return;
  clearMaterialTable();
  builtBishopPair = bishopPairValue;
  builtRootPawns[White] = rootPawnCount[White];
  builtRootPawns[Black] = rootPawnCount[Black];
}

// A scale of 0 means none yet, so the first factor is taken as it is. Later factors multiply as
// percentages, for example 50 and 75 give 37. The floor of 1 keeps a combined scale from reading
// as none.
int32_t scaleCombine(int32_t s, int32_t f) {
  if (s == 0) return f;
  const int32_t v = s * f / 100;
  return v > 1 ? v : 1;
}
