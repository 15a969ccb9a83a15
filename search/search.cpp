#include "search/search.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "board/geometry.h"
#include "board/makemove.h"
#include "board/movecheck.h"
#include "board/zobrist.h"
#include "egtb/probe.h"
#include "platform/clock.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "eval/prepare.h"
#include "eval/root.h"
#include "hash/hashtable.h"
#include "search/nodescore.h"
#include "search/ordering.h"
#include "search/poll.h"
#include "search/quiesce.h"
#include "search/searchvars.h"
#include "services/control.h"

SearchVars sv;

namespace {

constexpr int32_t KingZoneThreat = 2110;    // razoring gain when the king's zone is hit
constexpr int32_t ExtensionMaterialBand = 541;
constexpr int32_t HangingMargin = 216;
constexpr int32_t ThreatMargin = 75;
constexpr int32_t SingularMargin = 100;
constexpr int MultiCutTries = 10;
// Late-move reductions by depth and move number, log-shaped: deeper nodes
// and later moves lose more; PV nodes less (Pv = 1).
constexpr int ReductionFirstMove = 4;
struct ReductionTable {
  uint8_t plies[2][64][64];  // [pv][depth][move number]
};
const ReductionTable Reductions = [] {
  ReductionTable t{};
  for (int d = 1; d < 64; ++d)
    for (int n = 1; n < 64; ++n) {
      const double product = std::log(double(d)) * std::log(double(n));
      t.plies[0][d][n] = uint8_t(0.33 + product / 2.25);
      t.plies[1][d][n] = uint8_t(product / 3.0);
    }
  return t;
}();

// Move-count pruning: quiet moves tried at depth 1..5 before the rest of
// the quiet list is skipped.
constexpr int MoveCountDepth = 5;
constexpr int MoveCountLimit[MoveCountDepth + 1] = {0, 5, 8, 13, 20, 29};
constexpr int ThreatExtensionsMax = 2;
constexpr int QuietsTracked = 32;

// The quiet moves each ply's move loop made, kept apart from the node's
// frame so that a node that never reaches its moves pays nothing for them.
Move triedQuiets[MaxPly][QuietsTracked];

inline PlyState& parentOf(PlyState& node) { return (&node)[-1]; }
inline int32_t valueOf(int code) { return SearchValue[code]; }
inline int32_t gainOf(Move m) { return valueOf(moveCaptured(m)) + valueOf(movePromotion(m)); }
inline int32_t materialDiffForRoot(const PlyState& node) {
  return node.material[sv.rootSide] - node.material[1 - sv.rootSide];
}

// The static conditions that make a position worth nothing to either side.
bool insufficientMaterial(const PlyState& node) {
  return node.pawnKey[0] == 0 && node.phase[White] + node.phase[Black] < 2;
}

// The opponent's last move left its piece where we attack it and nobody
// defends it, and it took less than it risks.
bool lastMoveHangs(const Position& pos, const PlyState& node) {
  if (node.plyIndex == 0) return false;
  const Move m = parentOf(const_cast<PlyState&>(node)).move;
  if (!m || (m & MoveNull)) return false;
  const int t = (m & MoveCastling) ? 0 : moveTo(m);
  if (!t) return false;
  const int us = node.side;
  if (!pos.attacks[us][t].count || pos.attacks[1 - us][t].count) return false;
  if (isCapture(m) && valueOf(moveCaptured(m)) >= valueOf(movingPiece(m)) - HangingMargin)
    return false;
  return pos.attacks[1 - us][kingSquare(pos, us)].count < 2;
}

}  // namespace

// Step 7: 0, 1 or 3 plies more for checks, recaptures and pawn endings.
// Material differences are compared in the root side's view at every ply:
// read from the side to move, an unchanged imbalance would count twice at
// odd plies and switch the extensions off there.
int extensionFor(const Position& pos, PlyState& node, int depth) {
  const int ply = node.plyIndex;
  if (ply == 0 || depth + ply >= sv.extensionCeiling) return 0;
  const Move m = parentOf(node).move;
  const bool checkedBefore = ply >= 2 && ((&node)[-2].flags & FlagInCheck);
  const int32_t band = std::abs(materialDiffForRoot(node) - sv.rootMaterialDiff);

  if (inCheck(node)) {
    bool fullRule = ply <= sv.checkExtensionPly;
    if (!fullRule && !(m & MoveNull)) {
      const int t = moveTo(m);
      const int piece = pos.board[t];
      fullRule = piece && piece != OffBoard && valueOf(piece) >= 541 &&
                 movingPiece(m) == pos.listCode[pos.squareSlot[t]];
    }
    if (fullRule) {
      if (!node.hanging && (checkedBefore || band <= ExtensionMaterialBand)) return 1;
      if (node.hanging && (ply <= 4 || checkedBefore)) return 1;
    } else if (checkedBefore) {
      return 1;
    }
  }

  if (node.hanging || band > ExtensionMaterialBand) return 0;
  const bool pawnEndingNow = node.phase[White] == 0 && node.phase[Black] == 0;
  if (isTactical(m) && band == 0 && !sideSearchActive() && ply >= 2) {
    const Move before = (&node)[-2].move;
    if (before && !(before & MoveNull) && moveTo(before) == moveTo(m) &&
        valueOf(moveCaptured(before)) == valueOf(moveCaptured(m)))
      return sv.pawnEndingExtensions && pawnEndingNow && !sv.rootPawnEnding ? 3 : 1;
  }
  if (sv.pawnEndingExtensions && !sideSearchActive() && pawnEndingNow) {
    const int kind = kindOf(moveCaptured(m));
    if (kind == Knight || kind == Bishop || kind == Rook || kind == Queen) return 1;
  }
  return 0;
}

namespace {

// What the side to move could win at most: 2110 when it attacks a square
// next to the enemy king, else the most valuable enemy piece it attacks.
int32_t largestThreat(const Position& pos, int us) {
  const int them = 1 - us;
  for (const uint8_t* t = geo.stepTargets[StepKing][kingSquare(pos, them)]; *t; ++t)
    if (pos.attacks[us][*t].count) return KingZoneThreat;
  int32_t best = 0;
  for (const uint8_t* s = pieceList(pos, them) + 1; *s; ++s)
    if (*s != SlotRemoved && pos.attacks[us][*s].count) best = std::max(best, valueOf(pos.board[*s]));
  return best;
}

// The king is in danger of a queen mate on a square next to it: the queen
// attacks an empty neighbour that we defend fewer than twice, backed by a
// second attacker or by a slider behind the queen.
bool queenThreatensKing(const Position& pos, int us) {
  const int them = 1 - us;
  const int queen = makePiece(them, Queen);
  for (const uint8_t* t = geo.stepTargets[StepKing][kingSquare(pos, us)]; *t; ++t) {
    const AttackEntry& e = pos.attacks[them][*t];
    // Our king counts among the defenders of its neighbours.
    if (pos.board[*t] || !e.count || pos.attacks[us][*t].count >= 2) continue;
    for (int i = 0; i < e.count; ++i) {
      const int a = e.attackers[i];
      if (pos.board[a] != queen) continue;
      if (e.count >= 2) return true;
      const int dir = geo.lineInfo[a][*t];
      const AttackEntry& behind = pos.attacks[them][a];
      for (int j = 0; j < behind.count; ++j) {
        const int b = behind.attackers[j];
        if (isSlider(pos.board[b]) && geo.lineInfo[b][a] == dir) return true;
      }
    }
  }
  return false;
}

// Is the threat found against the null move connected to the move that
// led here? Then the reduced parent must look again.
bool threatConnected(const Position& pos, Move m, Move threat) {
  if (!threat || !m || (m & MoveNull)) return false;
  const int mFrom = moveFrom(m), mTo = moveTo(m), tFrom = moveFrom(threat), tTo = moveTo(threat);
  if (tFrom == mTo || tTo == mFrom) return true;
  const int piece = pos.board[mTo];
  if (piece && piece != OffBoard) {
    if (isSlider(piece)) {
      if (attackVectorAt(tTo, mTo) & KindMask[piece]) {
        const int step = geo.lineInfo[mTo][tTo];
        int s = mTo + step;
        while (s != tTo && !pos.board[s]) s += step;
        if (s == tTo) return true;
      }
    } else if (attackVectorAt(tTo, mTo) & KindMask[piece]) {
      return true;
    }
  }
  const int mover = movingPiece(threat);
  if (isSlider(mover) && geo.lineInfo[tFrom][mFrom] && geo.lineInfo[tFrom][mFrom] == geo.lineInfo[tFrom][tTo]) {
    // The path runs through the vacated square when it lies between.
    const int step = geo.lineInfo[tFrom][tTo];
    for (int s = tFrom + step; s != tTo; s += step)
      if (s == mFrom) return true;
  }
  return false;
}

bool ownKingCanStep(const Position& pos, int us) {
  for (const uint8_t* t = geo.stepTargets[StepKing][kingSquare(pos, us)]; *t; ++t) {
    const int p = pos.board[*t];
    if (!pos.attacks[1 - us][*t].count && (!p || colorOf(p) != us)) return true;
  }
  return false;
}

// Pawns with a free, safe square in front: zugzwang is unlikely then.
int mobilePawns(const Position& pos, int us) {
  int n = 0;
  const int pawn = makePiece(us, Pawn);
  for (const uint8_t* s = pieceList(pos, us) + 1; *s; ++s) {
    if (*s == SlotRemoved || pos.board[*s] != pawn) continue;
    const int ahead = geo.behind[us][*s];
    if (ahead && !pos.board[ahead] && !pos.attacks[1 - us][ahead].count) ++n;
  }
  return n;
}

bool anyPawns(const PlyState& node) { return node.pawnKey[0] != 0; }

// Does the reversible move m lead to a position seen before on this path?
// Its child would look 4, 6, ... plies back from itself.
bool moveRepeats(const Position& pos, const PlyState& node, Move m) {
  if (!m || !isReversible(m)) return false;
  const int p = movingPiece(m);
  const uint32_t key = node.key[1] ^ zobristKey(1, p, moveFrom(m)) ^ zobristKey(1, p, moveTo(m));
  for (const uint32_t* k = pos.repetitionTop - 3; k >= node.repetitionBase; k -= 2)
    if (*k == key) return true;
  return false;
}

// The node's singular mark, found here or read from the table, goes with it.
void finishNode(PlyState& node, int depth, int32_t alpha, int32_t beta, Move secondMove,
                bool mateThreat) {
  store(node, depth, alpha, beta,
        NodeHints{secondMove, mateThreat, (node.flags & FlagSingular) != 0});
}

// A null-window pass at `depth` over the node's moves, `skip` aside: the
// first move that scores above `bound`, or 0. A stopped search sets
// `stopped` and gives 0.
Move firstMoveAbove(Position& pos, PlyState& node, int32_t bound, int depth, int threatExtensions,
                    Move skip, bool& stopped) {
  for (Move m = pickNext(pos, node); m; m = pickNext(pos, node)) {
    if (m == skip) continue;
    node.move = m;
    PlyState* child = makeMove(pos, node);
    if (!child) continue;
    const int32_t score = -search(*child, -bound - 1, -bound, depth, sv.nullMoveOn, threatExtensions, CutNode);
    unmakeMove(pos, node);
    if (searchControl.stopRequested) {
      stopped = true;
      return 0;
    }
    if (score > bound) return m;
  }
  return 0;
}

}  // namespace

namespace {

// A step that leaves the node to the next one.
constexpr int32_t NoResult = INT32_MIN;

// What the steps of one node share: the window and the depth as the steps
// change them, and what the table and the null move learned on the way.
struct NodeFrame {
  int32_t alpha, beta;
  const int32_t alphaIn;  // the window's lower edge on entry
  int32_t alphaFloor;     // alphaIn, or the table's lower bound above it
  int depth;
  int threatExtensions;
  const int nodeType;
  const bool checked;
  bool fiftyReached;
  int ext;            // plies the node was extended by
  int32_t e;          // the material part
  int32_t upper, lower;  // the evaluation's extremes for the side to move
  bool futile;
  int32_t futileMargin;
  bool mateThreat;
  bool singularOff;
  int singularIncrement;
  bool skipNull;
  bool tableLowerCurrent;  // a current lower bound deep enough to lift the first score
  int32_t tableLowerScore;
  int quietCount;  // this pass's quiet moves in triedQuiets, for the history malus
};

// Steps 4-5. Endgame databases, after a capture within their window or two
// plies from the root.
int32_t probeDatabases(Position& pos, PlyState& node, const NodeFrame& f) {
  const int ply = node.plyIndex;
  const bool tactical = isTactical(parentOf(node).move);
  if (node.pieceTotal <= sv.bitbaseLimit &&
      ((tactical && ply <= sv.iterationDepth - sv.bitbaseWindow) || (ply == 2 && !f.fiftyReached))) {
    const int32_t v = probeBitbases(pos, node);
    if (v != DatabaseNotCovered) {
      ++sv.bitbaseHits;
      if (!sideSearchActive() && sv.nextPoll >= 5) sv.nextPoll -= 5;
      return bitbaseScore(node, v);
    }
  }
  if (node.pieceTotal <= sv.tablebaseLimit &&
      ((tactical && ply <= sv.iterationDepth - sv.tablebaseWindow) || (ply == 2 && !f.fiftyReached))) {
    const int64_t start = tickUs();
    const int32_t v = probeTablebases(pos, node);
    sv.tablebaseTimeUs += tickUs() - start;
    if (v != DatabaseNotCovered) {
      ++sv.tablebaseHits;
      sv.nextPoll = sv.nextPoll >= 250 ? sv.nextPoll - 250 : 0;
      if (v > 0) return v - ply;
      if (v < 0) return v + ply;
      return 0;
    }
  }
  return NoResult;
}

// Step 8. Razoring and futility, for a quiet node far below alpha.
void razorAndFutility(const Position& pos, PlyState& node, NodeFrame& f) {
  if (f.checked || f.ext != 0) return;
  const int ply = node.plyIndex, us = node.side;
  if (node.hanging && ply > sv.hangingPly) f.depth -= 1;
  if (!sv.futilityOn || f.upper + f.e >= f.alpha) return;
  const int32_t g = largestThreat(pos, us);
  if (f.upper + f.e + g < f.alpha) {
    // Far below alpha: without a passer of ours a small threat cannot
    // make up the distance; otherwise ask for a queen's worth more.
    const PawnEntry* pawns = g < 1055 ? findPawnEntry(node) : nullptr;
    if ((pawns && !pawns->passed[us]) || f.alpha > f.upper + f.e + 1055) f.depth -= 2;
  }
  if (f.upper + f.e + 325 < f.alpha && f.depth <= sv.futilityDepth) {
    f.futile = true;
    f.futileMargin = f.upper + f.e + 325;
  }
}

// A mate threat extends the node once more, within the limits.
void extendForThreat(const PlyState& node, NodeFrame& f) {
  if (f.alpha - ThreatMargin <= f.e && !sideSearchActive() && f.ext == 0 &&
      f.threatExtensions < ThreatExtensionsMax && node.plyIndex < sv.iterationDepth) {
    ++f.threatExtensions;
    ++f.depth;
  }
}

// Step 11. The table: moves to try first, marks, a narrower window or a cut.
int32_t probeTable(Position& pos, PlyState& node, NodeFrame& f) {
  const int ply = node.plyIndex;
  TableEntry hit;
  if (!probe(node, hit)) return NoResult;
  const Move tm = entryMove(hit);
  const int d = entryDepth(hit);
  if (ply <= 2 && (repetitions(pos, node, 1) >= 1 || moveRepeats(pos, node, tm))) return NoResult;
  if ((pos.repetitionTop - node.repetitionBase) + d > 99 && d != 100) return NoResult;

  node.hashMove = tm;
  node.hashMove2 = entrySecondMove(hit);
  if (entryFlags(hit) & EntryThreat) {
    node.flags |= FlagMateThreat;
    f.mateThreat = true;
    extendForThreat(node, f);
  }
  if (!stampAllowsCut(hit)) return NoResult;
  if (d > 0 && isLowerBound(hit)) node.flags |= FlagExpectFailHigh;
  if (d > 0 && isUpperBound(hit)) node.flags |= FlagExpectFailLow;
  if (entrySingular(hit)) {
    node.flags |= FlagSingular;
    if (sv.singularOn && ply < sv.singularPlyLimit && !sideSearchActive() && f.ext == 0) {
      ++f.depth;
      f.singularIncrement = 1;
    }
    f.singularOff = true;
  }
  const int32_t s = scoreFromTable(hit, ply);
  if (isLowerBound(hit) && d >= f.depth && entryAge(hit) == hashTables.age)
    f.tableLowerCurrent = true, f.tableLowerScore = s;
  // A score through a move that repeats may only cut towards the draw.
  const bool mayCut = f.depth <= d && (s == 0 || !moveRepeats(pos, node, tm) ||
                                       (isLowerBound(hit) && s <= 0) ||
                                       (isUpperBound(hit) && s >= 0));
  if (mayCut) {
    bool cut = isExact(hit);
    if (isLowerBound(hit)) {
      if (s > f.alpha && sv.windowNarrowing) f.alpha = s;
      cut = s >= f.beta;
    } else if (isUpperBound(hit)) {
      if (s < f.beta && sv.windowNarrowing) f.beta = s;
      cut = s <= f.alpha;
    }
    if (cut) {
      node.bestMove = tm;
      node.score = s;
      return s;
    }
  }
  if (isUpperBound(hit) && d >= f.depth - 3 && s < f.beta) f.skipNull = true;
  return NoResult;
}

// Step 12. The null move: a cut when passing holds beta, else the threat
// the opponent would carry out.
int32_t tryNullMove(Position& pos, PlyState& node, NodeFrame& f) {
  const int ply = node.plyIndex, us = node.side;
  const int32_t beta = f.beta;
  node.move = MoveNull;
  PlyState* child = makeMove(pos, node);
  int r = 3;
  if (f.ext == 0 && (f.depth - 3 >= sv.r4Depth || f.lower + f.e > beta + 325)) r = 4;
  int32_t t = std::abs(beta) <= MateBound ? beta - std::min(ply - 1, 5) : beta;
  if (((t <= 0 && 0 <= beta) || (beta <= 0 && 0 <= t)) && !anyPawns(node)) t = beta;
  ++sv.nullSearches;
  const int32_t score = -search(*child, -t, -t + 1, std::max(f.depth - r, 0), false,
                                f.threatExtensions, CutNode);
  --sv.nullSearches;
  unmakeMove(pos, node);
  if (searchControl.stopRequested) return 0;
  if (score >= t) {
    const bool kingUnsafe = f.depth - r <= 0 && !(gameStage & StageEndingMask) &&
                            queenThreatensKing(pos, us);
    if (f.nodeType != PvNode && !kingUnsafe) {
      node.bestMove = 0;
      node.score = std::max(score, beta);
      finishNode(node, f.depth, f.alphaFloor, beta, 0, f.mateThreat);
      return node.score;
    }
    return NoResult;
  }
  node.threatMove = child->bestMove;
  if (score <= -MateBound) {
    node.flags |= FlagMateThreat;
    f.mateThreat = true;
  }
  const bool parentReduced = ply > 0 && parentOf(node).reduced;
  if (f.mateThreat && !node.hanging && parentReduced) return f.alpha - 1;
  if (f.mateThreat) extendForThreat(node, f);
  if (parentReduced && threatConnected(pos, parentOf(node).move, node.threatMove))
    return f.alpha - 1;
  return NoResult;
}

// Step 13. Multi-cut: two shallow cuts among the first moves end an
// expected cut node; one still makes its move the first to try.
int32_t tryMultiCut(Position& pos, PlyState& node, NodeFrame& f) {
  const int32_t beta = f.beta;
  int r = std::max(f.depth - 3, 0);
  if (r >= sv.multiCutR4Depth || beta + 325 < f.lower + f.e) r = std::max(r - 1, 0);
  Move firstCut = 0;
  int cuts = 0;
  int tried = 0;
  for (Move m = pickNext(pos, node); m && tried < MultiCutTries; m = pickNext(pos, node)) {
    node.move = m;
    PlyState* child = makeMove(pos, node);
    if (!child) continue;
    ++tried;
    const int32_t score = -search(*child, -beta - 1, -beta, r, sv.nullMoveOn, f.threatExtensions, CutNode);
    unmakeMove(pos, node);
    if (searchControl.stopRequested) return 0;
    if (score <= -MateBound) break;
    if (score > beta) {
      if (!firstCut) firstCut = m;
      cuts += score >= MateBound ? 2 : 1;
      if (cuts >= 2) {
        node.score = beta;
        node.bestMove = firstCut;
        finishNode(node, f.depth, f.alphaFloor, beta, m, f.mateThreat);
        return beta;
      }
    }
  }
  if (firstCut) node.hashMove = firstCut;
  resetPicker(node);
  return NoResult;
}

// A cut node whose first move failed low: shallow passes at rising depths
// look for the move that cuts, to start the move loop over with it. False
// when the search was stopped.
bool redeepenFailedCut(Position& pos, PlyState& node, NodeFrame& f) {
  bool stopped = false;
  ++sv.iidSearches;
  for (int d2 = (f.depth % 2 == 0) ? 1 : 2; d2 <= f.depth - 3 && !stopped; d2 += 2) {
    resetPicker(node);
    if (const Move cut = firstMoveAbove(pos, node, f.beta, d2, f.threatExtensions, 0, stopped))
      node.hashMove = cut;
  }
  --sv.iidSearches;
  if (stopped) return false;
  resetPicker(node);
  f.alpha = f.alphaIn;
  return true;
}

// Step 15, one later move: a null window, perhaps reduced first, and a
// re-search with the full window when it lands inside; the node's best
// move and score take it when it is better. A reduced move is searched
// again at full depth only when it beat alpha.
void searchLaterMove(PlyState& node, PlyState& child, Move m, int reduction, const NodeFrame& f) {
  const int fullDepth = f.depth - f.singularIncrement - 1;
  const int32_t alpha = f.alpha, beta = f.beta;
  bool searchedFull = true;
  int32_t score = -MateScore;
  if (reduction > 0) {
    ++sv.reductions;
    node.reduced = f.nodeType == PvNode ? 2 : 1;
    score = -search(child, -alpha - 1, -alpha, std::max(fullDepth - reduction, 1),
                    sv.nullMoveOn, f.threatExtensions, CutNode);
    node.reduced = 0;
    searchedFull = score > alpha;
  }
  if (searchedFull && !searchControl.stopRequested) {
    score = -search(child, -alpha - 1, -alpha, fullDepth, sv.nullMoveOn, f.threatExtensions, CutNode);
  }
  if (searchControl.stopRequested || !searchedFull || score <= node.score) return;
  if (score > alpha && score < beta) {
    const int32_t r2 = -search(child, -beta, -score + 1, fullDepth, sv.nullMoveOn,
                               f.threatExtensions, PvNode);
    if (r2 >= score) {
      score = r2;
    } else if (r2 > alpha && !searchControl.stopRequested) {
      const int32_t r3 = -search(child, -beta, -alpha, fullDepth, sv.nullMoveOn,
                                 f.threatExtensions, PvNode);
      score = r3 > node.score ? r3 : node.score;
    } else {
      score = node.score;  // fails low after all
    }
  }
  if (score > node.score) {
    node.score = score;
    node.bestMove = m;
  }
}

// Step 15, before a later move is made: at a shallow node that expects no
// new best move, the plain quiet moves at the end of the list (history
// order, past the killers) are skipped once enough moves were tried. Pawns
// about to promote and checks (the caller's test) still get searched; the
// side to move keeps a piece, so zugzwang-prone pawn endings are never
// pruned.
bool prunableByMoveCount(const PlyState& node, const NodeFrame& f, Move m) {
  if (!sv.moveCountPruningOn || f.nodeType == PvNode || f.checked || f.depth > MoveCountDepth ||
      node.stage != StageQuiet || isTactical(m) || node.score <= -MateBound ||
      node.phase[node.side] == 0 || node.movesTried < MoveCountLimit[std::max(f.depth, 1)])
    return false;
  return kindOf(movingPiece(m)) != Pawn || relativeRank(node.side, moveTo(m)) < 6;
}

// Step 15: the plies a later quiet move loses, from the table, one fewer
// for this ply's killers and the second hash move; 0 for none.
int lateMoveReduction(const PlyState& node, const NodeFrame& f, Move m, bool allowed) {
  const int number = node.movesTried + 1;
  if (!allowed || number < ReductionFirstMove || isTactical(m) ||
      node.generated != (GeneratedTactical | GeneratedQuiet))
    return 0;
  const int d = std::min(f.depth - f.singularIncrement, 63);
  int r = Reductions.plies[f.nodeType == PvNode][d][std::min(number, 63)];
  if (node.stage == StageKillers || m == node.hashMove2) --r;
  return std::max(r, 0);
}

// How the move loop ended.
enum LoopEnd { LoopDone, LoopRestart, LoopResult };

// Step 15. One pass over the moves. LoopResult leaves the node's value in
// `result`; LoopRestart asks for another pass (after re-deepening).
LoopEnd searchMoves(Position& pos, PlyState& node, NodeFrame& f, bool& redeepened,
                    int32_t& result) {
  const int ply = node.plyIndex;
  node.score = -MateScore - 1;
  node.bestMove = 0;
  f.quietCount = 0;
  bool lmrAllowed = false;
  bool anyLegal = false;

  Move m;
  while ((m = pickNext(pos, node))) {
    const bool first = !anyLegal;
    // Futility, move-count pruning and the late-move reduction spare direct
    // checks; only they need the test. The counts are as they will stand
    // once the move is made.
    const bool futileMove = f.futile && gainOf(m) + f.futileMargin <= f.alpha;
    const bool lateQuiet = !first && prunableByMoveCount(node, f, m);
    const int reduction = first ? 0 : lateMoveReduction(node, f, m, lmrAllowed);
    const bool directCheck = (futileMove || lateQuiet || reduction > 0) && givesDirectCheck(pos, m);
    if (!first && futileMove && !directCheck) continue;
    if (lateQuiet && !directCheck) {
      ++sv.moveCountPrunes;
      continue;
    }
    node.move = m;
    prefetchEntries(1 - node.side, childIndexKey(node, m));
    PlyState* child = makeMove(pos, node);
    if (!child) continue;
    anyLegal = true;
    if (f.fiftyReached) {
      unmakeMove(pos, node);
      result = 0;
      return LoopResult;
    }
    ++node.movesTried;
    if (!isTactical(m) && f.quietCount < QuietsTracked) triedQuiets[ply][f.quietCount++] = m;

    if (!first) {
      searchLaterMove(node, *child, m, directCheck ? 0 : reduction, f);
      unmakeMove(pos, node);
      if (searchControl.stopRequested) {
        result = 0;
        return LoopResult;
      }
      if (node.score > f.alpha) {
        if (node.score >= f.beta) break;
        f.alpha = node.score;
      }
      continue;
    }

    // The first move gets the full window.
    int32_t score;
    if (futileMove && !directCheck) {
      score = f.futileMargin;
    } else {
      score = -search(*child, -f.beta, -f.alpha, f.depth - 1, sv.nullMoveOn, f.threatExtensions,
                      -f.nodeType);
      if (f.tableLowerCurrent && f.tableLowerScore > score) score = f.tableLowerScore;
    }
    unmakeMove(pos, node);
    if (searchControl.stopRequested) {
      result = 0;
      return LoopResult;
    }
    node.score = score;
    node.bestMove = m;
    if (score > f.alpha) {
      if (score >= f.beta) break;
      f.alpha = score;
    } else {
      if (ply > 0 && parentOf(node).reduced &&
          ((node.flags & FlagExpectFailHigh) || f.nodeType == PvNode)) {
        result = f.alpha - 1;
        return LoopResult;
      }
      if (f.depth > 3 && (node.flags & FlagExpectFailHigh) && !redeepened) {
        redeepened = true;
        if (!redeepenFailedCut(pos, node, f)) {
          result = 0;
          return LoopResult;
        }
        return LoopRestart;
      }
    }
    lmrAllowed = sv.lateMoveReductionOn && f.depth - f.singularIncrement > 2 && !f.checked;
  }

  if (!anyLegal) {
    node.bestMove = 0;
    result = f.checked ? ply - MateScore : 0;
    return LoopResult;
  }
  return LoopDone;
}

// Step 17. Is the best move the only good one? Every other move is tried
// at reduced depth against its score less a margin. 1 singular, 0 not,
// -1 stopped; the node's best move and score are as before unless singular.
int singularTest(Position& pos, PlyState& node, NodeFrame& f) {
  const int32_t target = node.score - SingularMargin;
  const int limit = isTactical(node.bestMove) ? sv.singularPlyLimit / 2 : sv.singularPlyLimit;
  if (node.plyIndex >= limit) return 0;
  const int d2 = f.depth - 3 >= sv.r4Depth ? f.depth - 4 : f.depth - 3;
  const Move best = node.bestMove;
  const int32_t bestScore = node.score;
  bool stopped = false;
  ++sv.singularTests;
  resetPicker(node);
  const bool singular = !firstMoveAbove(pos, node, target, d2, f.threatExtensions, best, stopped);
  --sv.singularTests;
  if (stopped) return -1;
  if (singular) {
    node.hashMove = best;
    return 1;
  }
  node.bestMove = best;
  node.score = bestScore;
  return 0;
}

}  // namespace

int32_t search(PlyState& node, int32_t alpha, int32_t beta, int depth, bool nullAllowed,
               int threatExtensions, int nodeType) {
  Position& pos = position;
  const int ply = node.plyIndex;
  const int us = node.side;

  // Step 1. Periodic check.
  if (sv.nodes >= sv.nextPoll) pollSearch(pos);
  if (searchControl.stopRequested) return 0;

  // Step 2. Repetition.
  if (repetitions(pos, node, ply < 3 ? 2 : 1) >= (ply < 3 ? 2 : 1)) return repetitionScore(node);

  NodeFrame f{alpha, beta, alpha, alpha, depth, threatExtensions, nodeType, inCheck(node),
              false, 0, 0, 0, 0, false, 0, false, !sv.singularOn, 0, false,
              false, 0, 0};

  // Step 3. Fifty moves: in check a mate still counts, so look for a move first.
  f.fiftyReached = pos.repetitionTop - node.repetitionBase >= 100;
  if (f.fiftyReached && !f.checked) return 0;

  // Steps 4-5. Endgame databases.
  if (ply > 0) {
    const int32_t v = probeDatabases(pos, node, f);
    if (v != NoResult) return v;
  }

  // Step 6. Static conditions and the hanging test.
  if (insufficientMaterial(node)) return 0;
  if (ply >= MaxPly - 1) return f.alpha;
  f.e = materialScore(node);
  node.hanging = lastMoveHangs(pos, node);

  // Step 7. Extensions.
  f.ext = extensionFor(pos, node, f.depth);
  f.depth += f.ext;

  // Step 8. Razoring and futility.
  f.upper = evalMax[us];
  f.lower = evalMin[us];
  razorAndFutility(pos, node, f);

  // Step 9. Quiescence at the horizon.
  if (f.depth < 1) return quiesce(node, f.alpha, f.beta, f.depth);

  // Step 10. A child searched again without a new make still carries the
  // marks of its last search; they must not switch off its null move or
  // reach its store.
  ++sv.nodes;
  node.flags &= ~SearchFlags;
  node.hashMove = 0;
  node.hashMove2 = 0;
  node.bestMove = 0;
  node.threatMove = 0;
  resetPicker(node);

  // Step 11. Table probe.
  if (sv.useTable) {
    const int32_t v = probeTable(pos, node, f);
    if (v != NoResult) return v;
  }
  // A result at or below a proven lower bound is no exact score: it is
  // stored as an upper bound.
  f.alphaFloor = f.alpha;

  // Step 12. Null move.
  if (nullAllowed && !f.skipNull && f.depth > 1 && !f.checked &&
      !(node.flags & (FlagMateThreat | FlagExpectFailLow)) && f.upper + f.e > f.alpha &&
      (!(gameStage & StageEndingMask) || ownKingCanStep(pos, us)) &&
      (node.phase[White] || node.phase[Black] || mobilePawns(pos, us) >= 2)) {
    const int32_t v = tryNullMove(pos, node, f);
    if (v != NoResult) return v;
  }

  // Step 13. Multi-cut.
  if (f.depth > 2 && sv.multiCutOn && f.nodeType != PvNode && f.ext == 0 &&
      (node.flags & (FlagInCheck | FlagMateThreat | FlagExpectFailHigh | FlagSingular)) ==
          FlagExpectFailHigh &&
      (ply < 2 || !(((&node)[-1].flags | (&node)[-2].flags) & FlagInCheck)) &&
      !endingByCaptures(pos, node) && !queenThreatensKing(pos, us)) {
    const int32_t v = tryMultiCut(pos, node, f);
    if (v != NoResult) return v;
  }

  // Step 14. Internal iterative deepening.
  if (f.depth > 3 && !node.hashMove) {
    bool stopped = false;
    ++sv.iidSearches;
    node.hashMove = firstMoveAbove(pos, node, f.beta, std::min(f.depth / 2, f.depth - 3),
                                   f.threatExtensions, 0, stopped);
    --sv.iidSearches;
    if (stopped) return 0;
    resetPicker(node);
  }

  // Steps 15-17. The move loop; it runs again after re-deepening a failed
  // cut node and after finding the best move singular.
  bool redeepened = false;
  bool singularTried = false;
  for (;;) {
    int32_t result = 0;
    const LoopEnd end = searchMoves(pos, node, f, redeepened, result);
    if (end == LoopResult) return result;
    if (end == LoopRestart) continue;

    // Step 16. End of node.
    if (searchControl.stopRequested) return 0;
    finishNode(node, f.depth, f.alphaFloor, f.beta, 0, f.mateThreat);
    if (node.score > f.alphaIn && node.bestMove && !isTactical(node.bestMove)) {
      if (node.score >= f.beta) updateKillers(pos, node, node.bestMove);
      const int32_t bonus = historyBonus(f.depth);
      addHistory(pos, us, node.bestMove, bonus);
      for (const Move* q = triedQuiets[ply]; q < triedQuiets[ply] + f.quietCount; ++q)
        if (*q != node.bestMove) addHistory(pos, us, *q, -bonus);
    }

    // Step 17. Singular extension.
    if (f.depth > 3 && !f.singularOff && !singularTried && !sideSearchActive() &&
        !sv.singularTests && f.ext == 0 && !node.hanging && node.score > -MateBound &&
        node.score < MateBound && !endingByCaptures(pos, node) && node.bestMove) {
      singularTried = true;
      const int verdict = singularTest(pos, node, f);
      if (verdict < 0) return 0;
      if (verdict > 0) {
        ++f.depth;
        node.flags |= FlagSingular;
        f.singularIncrement = 1;
        f.alpha = f.alphaIn;
        resetPicker(node);
        continue;
      }
    }
    return node.score;
  }
}
