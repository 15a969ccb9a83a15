#include "search/search.h"

#include <algorithm>
#include <cstdlib>

#include "board/geometry.h"
#include "board/makemove.h"
#include "board/movecheck.h"
#include "board/zobrist.h"
#include "egtb/probe.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "eval/prepare.h"
#include "frontend/control.h"
#include "frontend/poll.h"
#include "search/hashtable.h"
#include "search/ordering.h"
#include "search/searchvars.h"

SearchVars sv;

namespace {

constexpr int32_t KingZoneThreat = 2110;    // razoring gain when the king's zone is hit
constexpr int32_t ExtensionMaterialBand = 541;
constexpr int32_t HangingMargin = 216;
constexpr int32_t ThreatMargin = 75;
constexpr int32_t SingularMargin = 100;
constexpr int MultiCutTries = 10;
constexpr int ThreatExtensionsMax = 2;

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
void finishNode(PlyState& node, int depth, int32_t alphaIn, int32_t beta, Move secondMove,
                bool mateThreat) {
  store(node, depth, alphaIn, beta,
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

int repetitions(const Position& pos, const PlyState& node, int wanted) {
  const uint32_t key = node.key[1];
  int found = 0;
  for (const uint32_t* k = pos.repetitionTop - 4; k >= node.repetitionBase; k -= 2)
    if (*k == key && ++found >= wanted) break;
  return found;
}

int32_t bitbaseScore(const PlyState& node, int32_t v) {
  const int ply = node.plyIndex, us = node.side;
  if (v > 0) return v - ply;
  if (v < 0) return v + ply;
  return node.material[us] > node.material[1 - us]   ? 1
         : node.material[us] < node.material[1 - us] ? -1
                                                      : 0;
}

int32_t repetitionScore(const PlyState& node) {
  const int32_t shifted = node.plyIndex >> sv.drawShift;
  if (inCheck(node)) return -shifted;
  if (node.plyIndex > 0 && ((&node)[-1].flags & FlagInCheck)) return shifted;
  return 0;
}

int32_t search(PlyState& node, int32_t alpha, int32_t beta, int depth, bool nullAllowed,
               int threatExtensions, int nodeType) {
  Position& pos = position;
  const int ply = node.plyIndex;
  const int us = node.side;
  const bool checked = inCheck(node);

  // Step 1. Periodic check.
  if (sv.nodes >= sv.nextPoll) pollSearch(pos);
  if (searchControl.stopRequested) return 0;

  // Step 2. Repetition.
  if (repetitions(pos, node, ply < 3 ? 2 : 1) >= (ply < 3 ? 2 : 1)) return repetitionScore(node);

  // Step 3. Fifty moves: in check a mate still counts, so look for a move first.
  const bool fiftyReached = pos.repetitionTop - node.repetitionBase >= 100;
  if (fiftyReached && !checked) return 0;

  // Steps 4-5. Endgame databases.
  if (ply > 0) {
    const Move last = parentOf(node).move;
    const bool tactical = isTactical(last);
    if (node.pieceTotal <= sv.bitbaseLimit &&
        ((tactical && ply <= sv.iterationDepth - sv.bitbaseWindow) || (ply == 2 && !fiftyReached))) {
      const int32_t v = probeBitbases(pos, node);
      if (v != DatabaseNotCovered) {
        ++sv.bitbaseHits;
        if (!sideSearchActive() && sv.nextPoll >= 5) sv.nextPoll -= 5;
        return bitbaseScore(node, v);
      }
    }
    if (node.pieceTotal <= sv.tablebaseLimit &&
        ((tactical && ply <= sv.iterationDepth - sv.tablebaseWindow) || (ply == 2 && !fiftyReached))) {
      const int32_t v = probeTablebases(pos, node);
      if (v != DatabaseNotCovered) {
        ++sv.tablebaseHits;
        sv.nextPoll = sv.nextPoll >= 250 ? sv.nextPoll - 250 : 0;
        if (v > 0) return v - ply;
        if (v < 0) return v + ply;
        return 0;
      }
    }
  }

  // Step 6. Static conditions and the hanging test.
  if (insufficientMaterial(node)) return 0;
  if (ply >= MaxPly - 1) return alpha;
  const int32_t e = materialScore(node);
  node.hanging = lastMoveHangs(pos, node);

  // Step 7. Extensions.
  const int ext = extensionFor(pos, node, depth);
  depth += ext;

  // Step 8. Razoring and futility.
  const int32_t upper = evalMax[us];
  const int32_t lower = evalMin[us];
  bool futile = false;
  int32_t futileMargin = 0;
  if (!checked && ext == 0) {
    if (node.hanging && ply > sv.hangingPly) depth -= 1;
    if (sv.futilityOn && upper + e < alpha) {
      const int32_t g = largestThreat(pos, us);
      if (upper + e + g < alpha) {
        // Far below alpha: without a passer of ours a small threat cannot
        // make up the distance; otherwise ask for a queen's worth more.
        const PawnEntry* pawns = g < 1055 ? findPawnEntry(node) : nullptr;
        if ((pawns && !pawns->passed[us]) || alpha > upper + e + 1055) depth -= 2;
      }
      if (upper + e + 325 < alpha && depth <= sv.futilityDepth) {
        futile = true;
        futileMargin = upper + e + 325;
      }
    }
  }

  // Step 9. Quiescence at the horizon.
  if (depth < 1) return quiesce(node, alpha, beta, depth);

  // Step 10.
  ++sv.nodes;
  node.hashMove = 0;
  node.hashMove2 = 0;
  node.bestMove = 0;
  node.threatMove = 0;
  resetPicker(node);
  const int32_t alphaIn = alpha;
  bool mateThreat = false;
  bool singularOff = !sv.singularOn;
  int singularIncrement = 0;
  bool skipNull = false;
  bool tableLowerCurrent = false;  // a current lower bound deep enough to lift the first score
  int32_t tableLowerScore = 0;

  // Step 11. Table probe.
  TableEntry hit;
  if (sv.useTable && probe(node, hit)) {
    const Move tm = entryMove(hit);
    const int d = entryDepth(hit);
    bool refused = false;
    if (ply <= 2) {
      if (repetitions(pos, node, 1) >= 1) refused = true;
      else if (moveRepeats(pos, node, tm))
        refused = true;
    }
    if ((pos.repetitionTop - node.repetitionBase) + d > 99 && d != 100) refused = true;
    if (!refused) {
      node.hashMove = tm;
      node.hashMove2 = entrySecondMove(hit);
      if (entryFlags(hit) & EntryThreat) {
        node.flags |= FlagMateThreat;
        mateThreat = true;
        if (alpha - ThreatMargin <= e && !sideSearchActive() && ext == 0 &&
            threatExtensions < ThreatExtensionsMax && ply < sv.iterationDepth) {
          ++threatExtensions;
          ++depth;
        }
      }
      if (stampAllowsCut(hit)) {
        if (d > 0 && isLowerBound(hit)) node.flags |= FlagExpectFailHigh;
        if (d > 0 && isUpperBound(hit)) node.flags |= FlagExpectFailLow;
        if (entrySingular(hit)) {
          node.flags |= FlagSingular;
          if (sv.singularOn && ply < sv.singularPlyLimit && !sideSearchActive() && ext == 0) {
            ++depth;
            singularIncrement = 1;
          }
          singularOff = true;
        }
        const int32_t s = scoreFromTable(hit, ply);
        if (isLowerBound(hit) && d >= depth && entryAge(hit) == hashTables.age)
          tableLowerCurrent = true, tableLowerScore = s;
        if (depth <= d) {
          bool mayCut = true;
          if (s != 0 && moveRepeats(pos, node, tm))
            mayCut = (isLowerBound(hit) && s <= 0) || (isUpperBound(hit) && s >= 0);
          if (mayCut) {
            if (isLowerBound(hit)) {
              if (s > alpha && sv.windowNarrowing) alpha = s;
              if (s >= beta) {
                node.bestMove = tm;
                node.score = s;
                return s;
              }
            } else if (isUpperBound(hit)) {
              if (s < beta && sv.windowNarrowing) beta = s;
              if (s <= alpha) {
                node.bestMove = tm;
                node.score = s;
                return s;
              }
            } else {
              node.bestMove = tm;
              node.score = s;
              return s;
            }
          }
        }
        if (isUpperBound(hit) && d >= depth - 3 && s < beta) skipNull = true;
      }
    }
  }

  // Step 12. Null move.
  if (nullAllowed && !skipNull && depth > 1 && !checked &&
      !(node.flags & (FlagMateThreat | FlagExpectFailLow)) && upper + e > alpha &&
      (!(gameStage & StageEndingMask) || ownKingCanStep(pos, us)) &&
      (node.phase[White] || node.phase[Black] || mobilePawns(pos, us) >= 2)) {
    node.move = MoveNull;
    PlyState* child = makeMove(pos, node);
    int r = 3;
    if (ext == 0 && (depth - 3 >= sv.r4Depth || lower + e > beta + 325)) r = 4;
    int32_t t = std::abs(beta) <= MateBound ? beta - std::min(ply - 1, 5) : beta;
    if (((t <= 0 && 0 <= beta) || (beta <= 0 && 0 <= t)) && !anyPawns(node)) t = beta;
    ++sv.nullSearches;
    const int32_t score = -search(*child, -t, -t + 1, std::max(depth - r, 0), false,
                                  threatExtensions, CutNode);
    --sv.nullSearches;
    unmakeMove(pos, node);
    if (searchControl.stopRequested) return 0;
    if (score >= t) {
      const bool kingUnsafe = depth - r <= 0 && !(gameStage & StageEndingMask) &&
                              queenThreatensKing(pos, us);
      if (nodeType != PvNode && !kingUnsafe) {
        node.bestMove = 0;
        node.score = std::max(score, beta);
        finishNode(node, depth, alphaIn, beta, 0, mateThreat);
        return node.score;
      }
    } else {
      node.threatMove = child->bestMove;
      if (score <= -MateBound) {
        node.flags |= FlagMateThreat;
        mateThreat = true;
      }
      const bool parentReduced = ply > 0 && parentOf(node).reduced;
      if (mateThreat && !node.hanging && parentReduced) return alpha - 1;
      if (mateThreat && alpha - ThreatMargin <= e && !sideSearchActive() && ext == 0 &&
          threatExtensions < ThreatExtensionsMax && ply < sv.iterationDepth) {
        ++threatExtensions;
        ++depth;
      }
      if (parentReduced && threatConnected(pos, parentOf(node).move, node.threatMove))
        return alpha - 1;
    }
  }

  // Step 13. Multi-cut.
  if (depth > 2 && sv.multiCutOn && nodeType != PvNode && ext == 0 &&
      (node.flags & (FlagInCheck | FlagMateThreat | FlagExpectFailHigh | FlagSingular)) ==
          FlagExpectFailHigh &&
      (ply < 2 || !(((&node)[-1].flags | (&node)[-2].flags) & FlagInCheck)) &&
      !endgameAfterCaptures[node.capturedKinds] && !queenThreatensKing(pos, us)) {
    int r = std::max(depth - 3, 0);
    if (r >= sv.multiCutR4Depth || beta + 325 < lower + e) r = std::max(r - 1, 0);
    Move firstCut = 0;
    int cuts = 0;
    int tried = 0;
    for (Move m = pickNext(pos, node); m && tried < MultiCutTries; m = pickNext(pos, node)) {
      node.move = m;
      PlyState* child = makeMove(pos, node);
      if (!child) continue;
      ++tried;
      const int32_t score = -search(*child, -beta - 1, -beta, r, sv.nullMoveOn, threatExtensions, CutNode);
      unmakeMove(pos, node);
      if (searchControl.stopRequested) return 0;
      if (score <= -MateBound) break;
      if (score > beta) {
        if (!firstCut) firstCut = m;
        cuts += score >= MateBound ? 2 : 1;
        if (cuts >= 2) {
          node.score = beta;
          node.bestMove = firstCut;
          finishNode(node, depth, alphaIn, beta, m, mateThreat);
          return beta;
        }
      }
    }
    if (firstCut) node.hashMove = firstCut;
    resetPicker(node);
  }

  // Step 14. Internal iterative deepening.
  if (depth > 3 && !node.hashMove) {
    bool stopped = false;
    ++sv.iidSearches;
    node.hashMove = firstMoveAbove(pos, node, beta, std::min(depth / 2, depth - 3), threatExtensions, 0, stopped);
    --sv.iidSearches;
    if (stopped) return 0;
    resetPicker(node);
  }

  // Step 15. The move loop; it runs again after re-deepening a failed cut
  // node and after finding the best move singular.
  bool redeepened = false;
  bool singularTried = false;
  Move secondMove = 0;
  for (;;) {
    node.score = -MateScore - 1;
    node.bestMove = 0;
    bool restart = false;
    bool lmrAllowed = false;
    bool anyLegal = false;

    Move m;
    while ((m = pickNext(pos, node))) {
      const bool first = !anyLegal;
      const bool directCheck = givesDirectCheck(pos, m);
      if (!first && futile && gainOf(m) + futileMargin <= alpha && !directCheck) continue;
      node.move = m;
      prefetchEntries(1 - node.side, childIndexKey(node, m));
      PlyState* child = makeMove(pos, node);
      if (!child) continue;
      anyLegal = true;
      if (fiftyReached) {
        unmakeMove(pos, node);
        return 0;
      }
      ++node.movesTried;
      int32_t score;

      if (first) {
        // The first move gets the full window.
        if (futile && !directCheck && alpha >= gainOf(m) + futileMargin) {
          score = futileMargin;
        } else {
          score = -search(*child, -beta, -alpha, depth - 1, sv.nullMoveOn, threatExtensions, -nodeType);
          if (tableLowerCurrent && tableLowerScore > score) score = tableLowerScore;
        }
        unmakeMove(pos, node);
        if (searchControl.stopRequested) return 0;
        node.score = score;
        node.bestMove = m;
        if (score > alpha) {
          if (score >= beta) break;
          alpha = score;
        } else {
          if (ply > 0 && parentOf(node).reduced &&
              ((node.flags & FlagExpectFailHigh) || nodeType == PvNode))
            return alpha - 1;
          // A cut node that failed low: deepen the ordering and start over.
          if (depth > 3 && (node.flags & FlagExpectFailHigh) && !redeepened) {
            redeepened = true;
            bool stopped = false;
            ++sv.iidSearches;
            for (int d2 = (depth % 2 == 0) ? 1 : 2; d2 <= depth - 3 && !stopped; d2 += 2) {
              resetPicker(node);
              if (const Move cut = firstMoveAbove(pos, node, beta, d2, threatExtensions, 0, stopped))
                node.hashMove = cut;
            }
            --sv.iidSearches;
            if (stopped) return 0;
            resetPicker(node);
            alpha = alphaIn;
            restart = true;
            break;
          }
        }
        lmrAllowed = sv.lateMoveReductionOn && depth - singularIncrement > 2 && !checked;
        continue;
      }

      // Later moves: null window, perhaps reduced.
      const int fullDepth = depth - singularIncrement - 1;
      bool searchedFull = true;
      score = -MateScore;
      if (lmrAllowed && node.generated == (GeneratedTactical | GeneratedQuiet) &&
          node.movesTried >= 5 && 4 * node.movesTried > node.movesGenerated && !isTactical(m) &&
          !directCheck) {
        node.reduced = nodeType == PvNode ? 2 : 1;
        score = -search(*child, -alpha - 1, -alpha, std::max(depth - singularIncrement - 3, 0),
                        sv.nullMoveOn, threatExtensions, CutNode);
        node.reduced = 0;
        searchedFull = score > node.score;
      }
      if (searchedFull && !searchControl.stopRequested) {
        score = -search(*child, -alpha - 1, -alpha, fullDepth, sv.nullMoveOn, threatExtensions, CutNode);
        if (!isTactical(m) && score <= alpha && node.score <= alpha && !sv.singularTests)
          addHistory(pos, us, m, -1);
      }
      if (!searchControl.stopRequested && searchedFull && score > node.score) {
        if (score > alpha && score < beta) {
          const int32_t r2 = -search(*child, -beta, -score + 1, fullDepth, sv.nullMoveOn,
                                     threatExtensions, PvNode);
          if (r2 >= score) {
            score = r2;
          } else if (r2 > alpha && !searchControl.stopRequested) {
            const int32_t r3 = -search(*child, -beta, -alpha, fullDepth, sv.nullMoveOn,
                                       threatExtensions, PvNode);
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
      unmakeMove(pos, node);
      if (searchControl.stopRequested) return 0;
      if (node.score > alpha) {
        if (node.score >= beta) break;
        alpha = node.score;
      }
    }
    if (restart) continue;

    if (!anyLegal) {
      node.bestMove = 0;
      return checked ? ply - MateScore : 0;
    }

    // Step 16. End of node.
    if (searchControl.stopRequested) return 0;
    finishNode(node, depth, alphaIn, beta, secondMove, mateThreat);
    if (node.score > alphaIn && node.bestMove && !isTactical(node.bestMove)) {
      if (node.score >= beta) updateKillers(pos, node, node.bestMove);
      addHistory(pos, us, node.bestMove, (depth + 1) * (depth + 1) * (depth + 1));
    }

    // Step 17. Singular extension: is the best move the only good one?
    if (depth > 3 && !singularOff && !singularTried && !sideSearchActive() && !sv.singularTests &&
        ext == 0 && !node.hanging && node.score > -MateBound && node.score < MateBound &&
        !endgameAfterCaptures[node.capturedKinds] && node.bestMove) {
      singularTried = true;
      const int32_t target = node.score - SingularMargin;
      const int limit = isTactical(node.bestMove) ? sv.singularPlyLimit / 2 : sv.singularPlyLimit;
      if (ply < limit) {
        const int d2 = depth - 3 >= sv.r4Depth ? depth - 4 : depth - 3;
        const Move best = node.bestMove;
        const int32_t bestScore = node.score;
        bool stopped = false;
        ++sv.singularTests;
        resetPicker(node);
        const bool singular = !firstMoveAbove(pos, node, target, d2, threatExtensions, best, stopped);
        --sv.singularTests;
        if (stopped) return 0;
        if (singular) {
          ++depth;
          node.flags |= FlagSingular;
          singularIncrement = 1;
          node.hashMove = best;
          alpha = alphaIn;
          resetPicker(node);
          continue;
        }
        node.bestMove = best;
        node.score = bestScore;
      }
    }
    break;
  }

  // Step 18.
  return node.score;
}
