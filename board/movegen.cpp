/*
 * Generates pseudo-legal moves for one ply into two lists in the Position's buffers. Tactical
 * moves (captures, promotions, en passant) are scored by scoreCapture, and quiet moves by the
 * side's history table. generateMoves picks a generator by mode, or the evasion generator whenever
 * the ply is in check. Before generating, it writes fixed killer scores into the history slots of
 * the killer moves, so addQuiet picks them up, and restores those slots afterwards. Each run is
 * closed by a sentinel-scored entry, and the hash and pick moves are then removed from the lists.
 * isMoveValid checks a move from elsewhere against the current board and attack table.
 */
#include "board/movegen.h"

#include <initializer_list>
#include <cassert>

#include "board/capturescore.h"
#include "board/game.h"
#include "board/geometry.h"

namespace {

// Both scores sit just below ScoreSentinel, so a killer never reads as a list end. Current-ply
// killers rank one above those of two plies earlier.
constexpr int32_t KillerScore = 2147483147;
constexpr int32_t OldKillerScore = 2147483146;

// Queen comes first, because with allPromotions false addPromotions takes only the first entry of
// the row.
constexpr int PromotionOrder[ColorNb][4] = {{WQueen, WRook, WKnight, WBishop},
                                            {BQueen, BRook, BKnight, BBishop}};

// Where one generation call writes.
struct Gen {
  Position& pos;
  PlyState& ps;
  int us;
  int them;
  // When false, a promotion yields only the queen move.
  bool allPromotions;
  MoveEntry* tactical;  // next free entry
  // Next free quiet entry. Both pointers start at the ply's current list ends.
  MoveEntry* quiet;
};

// The score is the history entry at the move's index. For killers, generateMoves has temporarily
// overwritten that entry.
inline void addQuiet(Gen& g, Move m) {
  *g.quiet++ = MoveEntry{m, g.pos.history[g.us][moveIndex(m)]};
}

inline void addTactical(Gen& g, Move m) { *g.tactical++ = MoveEntry{m, scoreCapture(g.pos, m)}; }

// geo.behind[us] gives the square one step forward for us, and 0 past the last rank, so a square
// with nothing ahead lies on the last rank.
inline bool onPromotionRank(int us, int sq) { return geo.behind[us][sq] == 0; }
// Squares run eight to a rank, so white's second rank lies at or below 16 and black's at or above
// 49.
inline bool onSecondRank(int us, int sq) { return us == White ? sq <= 16 : sq >= 49; }

inline void addPromotions(Gen& g, int from, int to, int pawn, int captured) {
  const int n = g.allPromotions ? 4 : 1;
  for (int i = 0; i < n; ++i)
    addTactical(g, makeMoveWord(from, to, pawn, captured, PromotionOrder[g.us][i]));
}

// A pawn, or any piece, capturing on sq.
inline void addCapture(Gen& g, int from, int sq) {
  // A pawn capture onto the last rank becomes promotion captures, each keeping the victim code.
  const int p = g.pos.board[from], victim = g.pos.board[sq];
  if (kindOf(p) == Pawn && onPromotionRank(g.us, sq)) addPromotions(g, from, sq, p, victim);
  else addTactical(g, makeMoveWord(from, sq, p, victim));
}

// The attack table at the en-passant square lists every piece of ours attacking it, and only our
// pawns among them can capture. No target (0) adds nothing.
void addEnPassant(Gen& g) {
  const int ep = epSquare(g.ps.flags);
  if (!ep) return;
  const AttackEntry& e = g.pos.attacks[g.us][ep];
  const int pawn = makePiece(g.us, Pawn), victim = makePiece(g.them, Pawn);
  for (int i = 0; i < e.count; ++i)
    if (g.pos.board[e.attackers[i]] == pawn)
      addTactical(g, makeMoveWord(e.attackers[i], ep, pawn, victim, 0, MoveEnPassant));
}

// Only the castling right is tested here. Empty and unattacked squares are left to makeMove, which
// refuses a castling that is not allowed. In chess960 the destination is the rook's square;
// otherwise it is the king's target, 7 or 3, plus 56 for black.
void addCastling(Gen& g) {
  const int king = makePiece(g.us, King), base = 56 * g.us;
  const int k = castling.kingSquare[g.us];
  if (g.ps.flags & (g.us ? CastleBlackH : CastleWhiteH))
    addQuiet(g, makeMoveWord(k, chess960 ? castling.rookH[g.us] : 7 + base, king, 0, 0,
                             MoveCastling));
  if (g.ps.flags & (g.us ? CastleBlackA : CastleWhiteA))
    addQuiet(g, makeMoveWord(k, chess960 ? castling.rookA[g.us] : 3 + base, king, 0, 0,
                             MoveCastling));
}

// Pushes of a pawn on s: promotions go to the tactical list.
void addPawnPushes(Gen& g, int s, bool promotions) {
  const int pawn = makePiece(g.us, Pawn);
  const int ahead = geo.behind[g.us][s];
  // A blocked pawn has neither push.
  if (g.pos.board[ahead]) return;
  if (onPromotionRank(g.us, ahead)) {
    // Push promotions are tactical. In quiet-only generation they are left out, and
    // generateTactical produces them.
    if (promotions) addPromotions(g, s, ahead, pawn, 0);
    return;
  }
  addQuiet(g, makeMoveWord(s, ahead, pawn));
  const int twoAhead = geo.behind[g.us][ahead];
  // A double step also needs the single-step square empty, which was checked above.
  if (onSecondRank(g.us, s) && !g.pos.board[twoAhead])
    addQuiet(g, makeMoveWord(s, twoAhead, pawn, 0, 0, MoveDoubleStep));
}

// Quiet moves (and, with captures, the captures) of the piece on s.
template <bool captures>
void addPieceMoves(Gen& g, int s) {
  const uint8_t* board = g.pos.board;
  const int p = board[s];
  if (kindOf(p) == Pawn) {
    if (captures) {
      const int ep = epSquare(g.ps.flags);
      for (const uint8_t* t = geo.stepTargets[stepClassOf(p)][s]; *t; ++t) {
        // ep is 0 without a target and step targets are never 0, so this branch needs a real
        // en-passant square.
        if (!board[*t] && *t == ep)
          addTactical(g, makeMoveWord(s, ep, p, makePiece(g.them, Pawn), 0, MoveEnPassant));
        else if (board[*t] && colorOf(board[*t]) == g.them)
          addCapture(g, s, *t);
      }
    }
    addPawnPushes(g, s, captures);
    return;
  }
  if (!isSlider(p)) {
    for (const uint8_t* t = geo.stepTargets[stepClassOf(p)][s]; *t; ++t) {
      if (!board[*t]) addQuiet(g, makeMoveWord(s, *t, p));
      else if (captures && colorOf(board[*t]) == g.them) addCapture(g, s, *t);
    }
    return;
  }
  // Walks each ray from s. An empty square adds a quiet move and continues with rayNext. An
  // occupied one, after a possible capture, is left through raySkip. A 0 ends the walk.
  const int r = rayClassOf(p);
  for (int t = geo.rayNext[r][s][s]; t;) {
    if (!board[t]) {
      addQuiet(g, makeMoveWord(s, t, p));
      t = geo.rayNext[r][s][t];
    } else {
      if (captures && colorOf(board[t]) == g.them) addCapture(g, s, t);
      t = geo.raySkip[r][s][t];
    }
  }
}

void generateTactical(Gen& g) {
  const uint8_t* theirs = pieceList(g.pos, g.them);
  // Captures are found from the victims' side: every attacker of each enemy piece except the king
  // (entry 0) takes it. A capture by our king of a defended piece is left for makeMove to refuse.
  for (const uint8_t* v = theirs + 1; *v; ++v) {
    if (*v == SlotRemoved) continue;
    const AttackEntry& e = g.pos.attacks[g.us][*v];
    for (int i = 0; i < e.count; ++i) addCapture(g, e.attackers[i], *v);
  }
  addEnPassant(g);
  const int pawn = makePiece(g.us, Pawn);
  // Squares of our seventh rank, from which an unblocked pawn promotes without capturing.
  const int seventh = g.us == White ? 49 : 9;
  for (int s = seventh; s < seventh + 8; ++s)
    if (g.pos.board[s] == pawn && !g.pos.board[geo.behind[g.us][s]])
      addPromotions(g, s, geo.behind[g.us][s], pawn, 0);
}

template <bool captures>
void generatePieceMoves(Gen& g) {
  // Castling comes first. The list walk starts at entry 0, so the king's steps are included.
  addCastling(g);
  for (const uint8_t* s = pieceList(g.pos, g.us); *s; ++s)
    if (*s != SlotRemoved) addPieceMoves<captures>(g, *s);
}

// Is the line from t to k free of pieces (k itself excluded)?
inline bool lineClear(const uint8_t* board, int t, int k) {
  // lineInfo[t][k] is the step from t toward k. The walk stops at k or at the first occupied
  // square.
  const int step = geo.lineInfo[t][k];
  int s = t + step;
  while (s != k && !board[s]) s += step;
  return s == k;
}

// Quiet moves after which the moved piece itself attacks the enemy king. Discovered checks and
// promotions are not produced. Our king (entry 0) is skipped, so the non-slider branch sees
// knights only.
void generateQuietChecks(Gen& g) {
  const uint8_t* board = g.pos.board;
  const int k = kingSquare(g.pos, g.them);
  for (const uint8_t* sp = pieceList(g.pos, g.us) + 1; *sp; ++sp) {
    const int s = *sp;
    if (s == SlotRemoved) continue;
    const int p = board[s];
    const int32_t bit = KindMask[p];
    if (kindOf(p) == Pawn) {
      const int ahead = geo.behind[g.us][s];
      if (board[ahead] || onPromotionRank(g.us, ahead)) continue;
      // A double step is tried only when the single push gives no check.
      if (attackVectorAt(k, ahead) & bit) {
        addQuiet(g, makeMoveWord(s, ahead, p));
      } else if (onSecondRank(g.us, s)) {
        const int twoAhead = geo.behind[g.us][ahead];
        if (!board[twoAhead] && (attackVectorAt(k, twoAhead) & bit))
          addQuiet(g, makeMoveWord(s, twoAhead, p, 0, 0, MoveDoubleStep));
      }
    } else if (!isSlider(p)) {
      for (const uint8_t* t = geo.stepTargets[StepKnight][s]; *t; ++t)
        if (!board[*t] && (attackVectorAt(k, *t) & bit)) addQuiet(g, makeMoveWord(s, *t, p));
    } else {
      const int r = rayClassOf(p);
      for (int t = geo.rayNext[r][s][s]; t;) {
        if (board[t]) {
          t = geo.raySkip[r][s][t];
          continue;
        }
        // The geometric test ignores pieces in between, so a slider also needs a clear line from t
        // to the king.
        if ((attackVectorAt(k, t) & bit) && lineClear(board, t, k))
          addQuiet(g, makeMoveWord(s, t, p));
        t = geo.rayNext[r][s][t];
      }
    }
  }
}

// Pseudo-legal evasions. Moves that still leave the king attacked, such as those of pinned pieces,
// are left for makeMove to refuse.
void generateEvasions(Gen& g) {
  Position& pos = g.pos;
  const uint8_t* board = pos.board;
  const int k = kingSquare(pos, g.us);
  const AttackEntry& checkers = pos.attacks[g.them][k];
  const bool single = checkers.count == 1;
  const int c = checkers.attackers[0];

  // 1. Capture the first checker.
  const AttackEntry& takers = pos.attacks[g.us][c];
  const bool defended = pos.attacks[g.them][c].count != 0;
  for (int i = 0; i < takers.count; ++i) {
    const int a = takers.attackers[i];
    const bool isKing = a == k;
    // In double check only the king may capture, and the king may take only an undefended checker.
    if ((isKing && defended) || (!single && !isKing)) continue;
    addCapture(g, a, c);
  }

  // 2. King moves, never along a slider's line away from it.
  int behind1 = isSlider(board[c]) ? k + geo.lineInfo[c][k] : 0;
  int behind2 = 0;
  if (!single && isSlider(board[checkers.attackers[1]]))
    behind2 = k + geo.lineInfo[checkers.attackers[1]][k];
  const int king = board[k];
  for (const uint8_t* t = geo.stepTargets[StepKing][k]; *t; ++t) {
    if (pos.attacks[g.them][*t].count || *t == behind1 || *t == behind2) continue;
    if (!board[*t]) addQuiet(g, makeMoveWord(k, *t, king));
    else if (colorOf(board[*t]) == g.them && *t != c) addTactical(g, makeMoveWord(k, *t, king, board[*t]));
  }
  // In double check only king moves can help.
  if (!single) return;

  // 3. Interpose on the slider's line.
  if (isSlider(board[c])) {
    const int pawn = makePiece(g.us, Pawn);
    const int step = geo.lineInfo[c][k];
    // Every square strictly between the checker and the king.
    for (int s = c + step; s != k; s += step) {
      const AttackEntry& e = pos.attacks[g.us][s];
      for (int i = 0; i < e.count; ++i) {
        const int a = e.attackers[i], kind = kindOf(board[a]);
        // Kings cannot interpose and pawns attack diagonally, so only pieces whose attacks are
        // also their moves are taken from the table.
        if (kind != King && kind != Pawn) addQuiet(g, makeMoveWord(a, s, board[a]));
      }
      // b is the square from which our pawn pushes onto s.
      const int b = squareBehind(g.us, s);
      if (board[b] == pawn) {
        if (onPromotionRank(g.us, s)) addPromotions(g, b, s, pawn, 0);
        else addQuiet(g, makeMoveWord(b, s, pawn));
      } else if (!board[b]) {
        const int bb = squareBehind(g.us, b);
        if (board[bb] == pawn && onSecondRank(g.us, bb))
          addQuiet(g, makeMoveWord(bb, s, pawn, 0, 0, MoveDoubleStep));
      }
    }
  }

  // 4. En passant may take the checking pawn.
  addEnPassant(g);
}

// Removes the first entry equal to m from [begin, end - 1) and keeps the
// sentinel at the new end.
void removeMove(MoveEntry* begin, MoveEntry*& end, Move m) {
  // Fewer than two entries means the list holds at most its sentinel.
  if (end - begin < 2) return;
  // Example: for A B C S, removing B copies C over it, writes the sentinel score into C's old slot
  // and moves end back, giving A C S. Order is not kept.
  MoveEntry* last = end - 2;  // last move before the sentinel
  for (MoveEntry* e = begin; e <= last; ++e)
    if (e->move == m) {
      *e = *last;
      last->score = ScoreSentinel;
      --end;
      return;
    }
}

}  // namespace

void generateMoves(Position& pos, PlyState& ps, int mode, bool allPromotions) {
  // An unknown mode generates nothing and leaves the ply untouched.
  if (mode < GenTactical || mode > GenQuietChecks) return;
  const int us = ps.side;
  // Generation appends at the current ends, after any sentinel left by an earlier call.
  // clearMoveLists resets them.
  Gen g{pos, ps, us, 1 - us, allPromotions, ps.tacticalEnd, ps.quietEnd};
  assert(ps.tacticalEnd + MovesPerPly <= pos.tacticalMoves + MoveBufferSize);
  assert(ps.quietEnd + MovesPerPly <= pos.quietMoves + MoveBufferSize);

  // Killers enter the quiet list with fixed scores: the current ply's first,
  // then those of two plies earlier. Captures alone (quiescence) read no
  // history, so they skip this.
  const bool quiets = (ps.flags & FlagInCheck) || mode != GenTactical;
  const Move* killers = pos.killers[ps.plyIndex];
  const Move* older = ps.plyIndex >= 2 ? pos.killers[ps.plyIndex - 2] : nullptr;
  int32_t* hist = pos.history[us];
  // An index of 0 marks a missing killer and is neither overwritten nor restored.
  int ki[4] = {0, 0, 0, 0};
  int32_t saved[4] = {0, 0, 0, 0};
  if (quiets) {
    ki[0] = older ? moveIndex(older[0]) : 0, ki[1] = older ? moveIndex(older[1]) : 0;
    ki[2] = moveIndex(killers[0]), ki[3] = moveIndex(killers[1]);
    // All four slots are saved before any write, so a repeated index still gets its true value
    // back. With a repeat, the current killer's score is written last and wins.
    for (int i = 0; i < 4; ++i) saved[i] = hist[ki[i]];
    for (int i = 0; i < 4; ++i)
      if (ki[i]) hist[ki[i]] = i < 2 ? OldKillerScore : KillerScore;
  }

  uint8_t made;
  // In check, evasions replace every mode and fill both lists.
  if (ps.flags & FlagInCheck) generateEvasions(g), made = GeneratedTactical | GeneratedQuiet;
  else if (mode == GenTactical) generateTactical(g), made = GeneratedTactical;
  else if (mode == GenQuiet) generatePieceMoves<false>(g), made = GeneratedQuiet;
  else if (mode == GenAll) generatePieceMoves<true>(g), made = GeneratedTactical | GeneratedQuiet;
  else generateQuietChecks(g), made = GeneratedQuiet;

  for (int i = 3; i >= 0; --i)
    if (ki[i]) hist[ki[i]] = saved[i];

  if (made & GeneratedTactical) {
    ps.movesGenerated = uint16_t(ps.movesGenerated + (g.tactical - ps.tacticalEnd));
    // The sentinel sets only the score, which is how lists end. end moves one past it.
    g.tactical->score = ScoreSentinel;
    ps.tacticalEnd = g.tactical + 1;
  }
  if (made & GeneratedQuiet) {
    ps.movesGenerated = uint16_t(ps.movesGenerated + (g.quiet - ps.quietEnd));
    g.quiet->score = ScoreSentinel;
    ps.quietEnd = g.quiet + 1;
  }
  ps.generated |= made;

  // The hash and pick moves are removed from the list their kind selects, so the lists do not hold
  // them as well.
  for (Move m : {ps.hashMove, ps.pickMove}) {
    if (!m) continue;
    if (isTactical(m)) removeMove(ps.tacticalBegin, ps.tacticalEnd, m);
    else removeMove(ps.quietBegin, ps.quietEnd, m);
  }
}

namespace {

bool attacksFrom(const Position& pos, int color, int from, int to) {
  const AttackEntry& e = pos.attacks[color][to];
  for (int i = 0; i < e.count; ++i)
    if (e.attackers[i] == from) return true;
  return false;
}

}  // namespace

// Beyond the bare piece-and-victim test, the move must also be one the
// piece can make from here (path clear, pawn geometry and flags right):
// a move stored for another position must never jump over a piece.
int isMoveValid(const Position& pos, Move m, uint32_t flags) {
  const int p = movingPiece(m), f = moveFrom(m), t = moveTo(m);
  if (!isSquare(f) || !isSquare(t) || p == 0 || pos.board[f] != p) return 0;
  const int us = colorOf(p);

  if (m & MoveCastling) {
    // Castling out of check is refused here. Crossing attacked squares is left to makeMove.
    if (kindOf(p) != King || (flags & FlagInCheck)) return 0;
    // The index is 2 * colour, plus 1 for a move toward lower squares (the a side).
    const int i = 2 * us + (t < f);
    if (!(flags & CastlingRight[i]) || f != castling.kingSquare[us]) return 0;
    const int rookSq = moveFrom(castling.rookMove[i]);
    if (pos.board[rookSq] != makePiece(us, Rook)) return 0;
    for (const uint8_t* s = castling.mustBeEmpty[i]; *s; ++s)
      if (pos.board[*s]) return 0;
    return 1;
  }
  if (m & MoveEnPassant)
    return kindOf(p) == Pawn && t == epSquare(flags) && attacksFrom(pos, us, f, t);
  // board[t] must hold exactly the stored victim, 0 for a quiet move, so a stale capture or a push
  // onto a piece fails.
  if (pos.board[t] != moveCaptured(m) || (m & MoveNull)) return 0;
  // For a non-pawn, being in the attack table covers both its geometry and a clear path.
  if (kindOf(p) != Pawn) return !movePromotion(m) && !(m & MoveDoubleStep) && attacksFrom(pos, us, f, t);

  // A pawn move reaching the last rank must carry a promotion, and no other pawn move may.
  if (onPromotionRank(us, t) != (movePromotion(m) != 0)) return 0;
  if (moveCaptured(m)) return !(m & MoveDoubleStep) && attacksFrom(pos, us, f, t);
  const int ahead = geo.behind[us][f];
  // A single push's target is already known empty, since its stored victim is 0.
  if (t == ahead) return !(m & MoveDoubleStep);
  return (m & MoveDoubleStep) && onSecondRank(us, f) && !pos.board[ahead] &&
         t == geo.behind[us][ahead];
}
