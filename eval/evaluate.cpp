#include "eval/evaluate.h"

#include <bit>
#include <cassert>
#include <initializer_list>

#include "eval/cache.h"
#include "eval/material.h"
#include "eval/passed.h"
#include "eval/pawns.h"
#include "eval/prepare.h"
#include "eval/root.h"
#include "eval/settings.h"
#include "eval/terms.h"

int32_t evalMax[ColorNb] = {-ExtremeReset, -ExtremeReset};
int32_t evalMin[ColorNb] = {ExtremeReset, ExtremeReset};
int32_t restMax = -ExtremeReset;
int32_t restMin = ExtremeReset;

namespace {

constexpr int32_t BlockedCentrePawn = 30;  // opening: d2/e2 pawn with its square ahead taken
constexpr int PerpetualChecks = 5;         // our last five moves all gave check
constexpr int PerpetualScale = 80;
// t(k) by isolated-pawn count 0..8, for the side that lost the exchange.
constexpr int32_t IsolatedTerm[9] = {0, 0, -2, -4, -6, -8, -10, -12, -14};

int32_t isolatedTerm(int count) { return IsolatedTerm[count < 8 ? count : 8]; }

int32_t percentOf(int32_t v, int32_t pct) { return pct == 100 ? v : v * pct / 100; }

// Sums of the terms before the lazy exit, White's view.
// The pawn sum is kept in two parts, structure and passers, so that the
// eval view can show them apart; the weight applies to their sum.
struct EarlySums {
  int32_t pawns, passed, knights, bishops, rooks, queens, kingSafety, materialAndTempo;
  int32_t materialTableValue;
  int materialTableScale;
  int32_t patterns;
  KingTerms kings;
  EndingVerdict ending;
  int32_t total() const {
    return pawns + passed + knights + bishops + rooks + queens + kingSafety + materialAndTempo;
  }
};

void recordExtreme(int side, int32_t v) {
  if (v > evalMax[side]) evalMax[side] = v, evalMin[1 - side] = -v;
  if (v < evalMin[side]) evalMin[side] = v, evalMax[1 - side] = -v;
}

// Step 4 outside ending mode: a centre pawn blocked on its start square.
int32_t blockedCentrePawns(const Position& pos) {
  int32_t v = 0;
  for (int file : {3, 4}) {  // d and e
    if (pos.board[makeSquare(file, 1)] == WPawn && pos.board[makeSquare(file, 2)]) v -= BlockedCentrePawn;
    if (pos.board[makeSquare(file, 6)] == BPawn && pos.board[makeSquare(file, 5)]) v += BlockedCentrePawn;
  }
  return v;
}

// Step 5: every piece but the kings. Each kind has its own loop, which
// spares a jump on the piece code per piece; the terms are sums, so the
// order of the pieces does not matter, nor that of the passers (their
// values are sorted before they are discounted).
template <class Term>
int32_t sumOverKind(const Position& pos, int color, int kind, Term term) {
  int32_t v = 0;
  for (const uint8_t* s = pos.typeList[makePiece(color, kind)].slots; *s != SlotNone; ++s)
    if (const int sq = pos.listSquares[*s]; sq != SlotRemoved) v += term(sq);
  return v;
}

void pieceLoop(const EvalInfo& info, EarlySums& e) {
  const Position& pos = *info.pos;
  for (int c = White; c <= Black; ++c) {
    const int sign = c == White ? 1 : -1;
    // The pawns hold the slots after the king's as the lists were built; a
    // promoted one keeps its slot under its new code and counts with its kind.
    const int pawn = makePiece(c, Pawn);
    const uint8_t* list = pieceList(pos, c);
    for (int i = 1; pos.listCode[c * ListSize + i] == pawn; ++i) {
      const int sq = list[i];
      if (sq != SlotRemoved && pos.board[sq] == pawn) e.pawns += sign * evaluatePawnTerms(info, c, sq);
    }
    for (uint64_t b = info.pawns->passed[c]; b; b &= b - 1)
      e.passed += sign * evaluatePasser(info, c, std::countr_zero(b) + 1);
    e.knights += sign * sumOverKind(pos, c, Knight, [&](int sq) { return evaluateKnight(info, c, sq); });
    e.bishops += sign * sumOverKind(pos, c, Bishop, [&](int sq) { return evaluateBishop(info, c, sq); });
    e.rooks += sign * sumOverKind(pos, c, Rook, [&](int sq) { return evaluateRook(info, c, sq); });
    e.queens += sign * sumOverKind(pos, c, Queen, [&](int sq) { return evaluateQueen(info, c, sq); });
  }
}

// Step 6: pawn-entry extras and passed-pawn terms that need the whole board.
void pawnExtras(const EvalInfo& info, EarlySums& e) {
  const Position& pos = *info.pos;
  const PawnEntry& pe = *info.pawns;
  e.pawns += pe.pawnScore;
  if (pos.pieceCount[WRook]) e.pawns += pe.rookTermWhite;
  if (pos.pieceCount[BRook]) e.pawns += pe.rookTermBlack;
  if (info.endingByCaptures) e.pawns += pe.endingCorrection;
  e.passed += evaluatePasserExtras(info);
  if (info.stage & StagePawnEnding) {
    e.pawns += pe.pawnEndingScore;
    e.passed += evaluatePawnRace(info);
  }
}

// Step 7: material table, bishops, root patterns, kings, tempo, weights.
void materialAndKings(const EvalInfo& info, EarlySums& e, int& scale) {
  const Position& pos = *info.pos;
  const PlyState& ply = *info.ply;
  const PawnEntry& pe = *info.pawns;
  if (!(info.stage & StagePawnEnding) && pe.spanScale) scale = scaleCombine(scale, pe.spanScale);

  const MaterialEntry& me = probeMaterial(ply);
  e.materialTableValue = me.value;
  e.materialTableScale = me.scale;
  e.materialAndTempo += me.value;
  if (me.scale) scale = scaleCombine(scale, me.scale);
  if (me.flags & MaterialEqualPieces)
    e.materialAndTempo += pe.fewPawnsTerm;
  else if (me.flags & MaterialWhiteExchange)
    e.materialAndTempo -= isolatedTerm(pe.isolatedCount[Black]);
  else if (me.flags & MaterialBlackExchange)
    e.materialAndTempo += isolatedTerm(pe.isolatedCount[White]);

  for (int c = White; c <= Black; ++c) {
    const int sign = c == White ? 1 : -1;
    const int bishops = pos.pieceCount[makePiece(c, Bishop)];
    if (bishops == 1) e.bishops += sign * evaluateBishopColour(info, c);
    if (bishops >= 2) e.pawns += c == White ? pe.bishopPairTermWhite : pe.bishopPairTermBlack;
  }
  e.patterns = evaluateRootPatterns(info);
  e.materialAndTempo += e.patterns;
  e.kingSafety += evaluateKings(info, e.kings);
  e.materialAndTempo += ply.side == White ? Tempo : -Tempo;
  // A known result outweighs the material table; the other terms still
  // tell the won positions apart and lead towards the mate or the promotion.
  if (e.ending.setsMaterialSum) e.materialAndTempo = e.ending.term;

  const EvalSettings& o = evalSettings;
  e.kingSafety = percentOf(e.kingSafety, o.kingSafetyPct);
  const int32_t pct = info.endingMode ? o.pawnStructureEndgamePct : o.pawnStructurePct;
  const int32_t pawnSum = percentOf(e.pawns + e.passed, pct);
  e.passed = percentOf(e.passed, pct);
  e.pawns = pawnSum - e.passed;
}

// Steps 4 to 7. Returns false for a dead draw.
bool earlyTerms(const EvalInfo& info, EarlySums& e, int& scale, int& drawFlag) {
  if (info.endingMode) {
    e.ending = recogniseEnding(info, drawFlag, scale);
    if (drawFlag) return false;
    if (!e.ending.setsMaterialSum) e.materialAndTempo += e.ending.term;
    if (e.ending.replaces) return true;
    e.pawns += e.ending.pawnTerm;
  } else if (info.stage & StageOpening) {
    e.pawns += blockedCentrePawns(*info.pos);
  }
  pieceLoop(info, e);
  pawnExtras(info, e);
  materialAndKings(info, e, scale);
  return true;
}

// Step 10: the side to move has checked with each of its last five moves and
// is behind; the checks are probably a perpetual, so the score is damped.
bool givingPerpetual(const Position& pos, const PlyState& ply) {
  if (ply.plyIndex < 2 * PerpetualChecks - 1) return false;
  assert(&ply == &pos.ply[ply.plyIndex]);
  for (int back = 1; back < 2 * PerpetualChecks; back += 2)
    if (!inCheck(*(&ply - back))) return false;
  return pos.repetitionTop - ply.repetitionBase >= 2 * PerpetualChecks - 1;
}

int32_t evaluateFull(PlyState& ply, int32_t m, int32_t alpha, int32_t beta, int& drawFlag,
                     int recordHint, EvalTrace* trace) {
  const Position& pos = position;
  const bool exact = alpha == ExactAlpha && beta == ExactBeta;
  const int side = ply.side;
  const int sign = side == White ? 1 : -1;

  // 1. Cache.
  EvalCacheProbe cached{EvalCacheMiss, false, 0};
  if (!exact) {
    cached = probeEvalCache(ply);
    if (cached.warning) ply.evalWarning = 1;
    if (cached.hit == EvalCacheFull) return cached.score;
  }

  // 2-3. Pawn entry and this node's stage.
  PasserScratch passers{};
  EvalInfo info{&pos, &ply, nullptr, &passers, 0, false, false};
  info.pawns = &probePawnHash(pos, ply);
  gameStage &= ~StagePawnEnding;
  if (ply.phase[White] == 0 && ply.phase[Black] == 0) gameStage |= StagePawnEnding;
  info.stage = gameStage;
  info.endingByCaptures = endingByCaptures(pos, ply);
  info.endingMode = (gameStage & StageEndingMask) || info.endingByCaptures;

  EarlySums e{};
  int scale = 0;
  int32_t sum = 0;  // White's view until step 10
  bool lazy = false;
  int32_t late = 0, centre = 0, knightControl = 0, bishopMobility = 0;
  if (cached.hit == EvalCachePartial) {
    sum = sign * cached.score;
  } else if (earlyTerms(info, e, scale, drawFlag)) {
    sum = e.total();
  }

  if (!drawFlag) {
    // 8. Lazy exit on a null window, once the late terms' range is known.
    if (alpha + 1 == beta && restMax >= restMin) {
      const int32_t h = lazyWidth / 2;
      const int32_t best = side == White ? restMax : -restMin;
      const int32_t worst = side == White ? restMin : -restMax;
      const int32_t v = m + sign * sum;
      lazy = v + best + h < alpha || v + worst - h > beta;
    }
    // 9. Late terms.
    if (!lazy && !e.ending.replaces) {
      if (!info.endingMode) centre = percentOf(evaluateCentreControl(info), evalSettings.centerControlPct);
      knightControl = evaluateKnightControl(info);
      bishopMobility = evaluateBishopMobility(info);
      late = centre + knightControl + bishopMobility;
      if (late > restMax) restMax = late;
      if (late < restMin) restMin = late;
      sum += late;
    }
    // 10. Side to move's view, perpetual-check damping, scale.
    sum *= sign;
    if (givingPerpetual(pos, ply) && m + sum < 0) scale = scaleCombine(scale, PerpetualScale);
    if (scale) sum = (sum * scale + m * (scale - 100)) / 100;
  }

  // 11. Store and record.
  if (drawFlag) {
    sum = 0;
    if (recordHint >= 0) recordExtreme(side, -m);
  } else {
    storeEvalCache(ply, sum, lazy, ply.evalWarning != 0);
    if (!lazy && recordHint >= 0) recordExtreme(side, sum);
  }

  if (trace) {
    *trace = EvalTrace{info.stage, info.endingMode, drawFlag != 0, lazy, e.pawns, e.passed,
                       e.knights, e.bishops, e.rooks, e.queens, e.kingSafety, e.kings,
                       e.materialAndTempo, e.materialTableValue, e.materialTableScale, e.patterns,
                       late,
                       centre, knightControl, bishopMobility, scale, e.ending.rule, m, sum};
  }
  return sum;
}

}  // namespace

int32_t materialScore(const PlyState& ply) {
  const int us = ply.side, them = 1 - us;
  return ply.material[us] - ply.material[them] - contempt[us] + ply.pstScore;
}

int32_t evaluate(PlyState& ply, int32_t materialPart, int32_t alpha, int32_t beta, int& drawFlag,
                 int recordHint) {
  return evaluateFull(ply, materialPart, alpha, beta, drawFlag, recordHint, nullptr);
}

int32_t evaluatePosition(PlyState& ply, int32_t alpha, int32_t beta, int recordHint) {
  const Position& pos = position;
  const int32_t m = materialScore(ply);
  const int side = ply.side;
  // 1. Far outside the window by the extremes met so far: material will do.
  const int queens = pos.pieceCount[WQueen] + pos.pieceCount[BQueen];
  const int pieces = pos.pieceCount[WKnight] + pos.pieceCount[BKnight] + pos.pieceCount[WBishop] +
                     pos.pieceCount[BBishop] + pos.pieceCount[WRook] + pos.pieceCount[BRook];
  if (alpha + 1 == beta && ply.plyIndex > 1 && (queens > 0 || pieces > 1) &&
      evalMax[side] >= evalMin[side]) {
    if (m + evalMax[side] + lazyWidth < alpha || m + evalMin[side] - lazyWidth > beta) return m;
  }
  int drawFlag = 0;
  const int32_t v = evaluate(ply, m, alpha, beta, drawFlag, recordHint);
  return drawFlag ? 0 : m + v;
}

void resetEvalExtremes() {
  for (int c = White; c <= Black; ++c) evalMax[c] = -ExtremeReset, evalMin[c] = ExtremeReset;
  restMax = -ExtremeReset;
  restMin = ExtremeReset;
}

void widenEvalExtremes() {
  for (int c = White; c <= Black; ++c) evalMax[c] += EvalExtremeWiden, evalMin[c] -= EvalExtremeWiden;
  restMax += RestExtremeWiden;
  restMin -= RestExtremeWiden;
  if (evalMin[White] > 0) evalMin[White] = 0, evalMax[Black] = 0;
  if (evalMax[White] < 0) evalMax[White] = 0, evalMin[Black] = 0;
}

int32_t traceEvaluation(PlyState& ply, EvalTrace& trace) {
  int drawFlag = 0;
  const int32_t m = materialScore(ply);
  return evaluateFull(ply, m, ExactAlpha, ExactBeta, drawFlag, -1, &trace);
}
