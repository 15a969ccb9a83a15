/*
 * Builds the UCI info lines of the search. ReportLine appends text and numbers into a fixed
 * buffer, addScore turns scores into cp or mate tokens, and printPv writes depth, score, counters
 * and the principal variation. That variation extends the best move with a continuation replayed
 * from the hash table on the shared position, and pvMoves keeps the printed line by ply for the
 * next call.
 */
#include "frontend/report.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/movetext.h"
#include "frontend/options.h"
#include "frontend/output.h"
#include "platform/clock.h"
#include "search/hashtable.h"
#include "search/search.h"
#include "search/searchvars.h"

Move pvMoves[PvMovesMax + 1];

namespace {

constexpr int32_t BoundlessMateMoves = 145;
constexpr int32_t MateExpected = 28999;

// The continuation below `node` read from the table: exact entries whose
// score is the one expected, legal moves, no repetition, up to PvMovesMax.
void addContinuation(ReportLine& line, PlyState& node, int32_t expected, int ply) {
  Position& pos = position;
  // The walk stops at PvMovesMax moves, near the end of the ply records, or at a position already
  // seen, so a cycle in the table cannot make it loop.
  if (ply >= PvMovesMax || node.plyIndex >= MaxPly - 1) return;
  if (repetitions(pos, node, 1) >= 1) return;
  TableEntry e;
  if (!probe(node, e)) return;
  const Move m = entryMove(e);
  if (!m || !isExact(e)) return;
  // The entry's score must equal the one expected here, except that expected scores at or beyond
  // plus or minus MateExpected skip this check.
  if (scoreFromTable(e, node.plyIndex) != expected && expected > -MateExpected &&
      expected < MateExpected)
    return;
  if (!isMoveValid(pos, m, node.flags)) return;
  node.move = m;
  PlyState* child = makeMove(pos, node);
  if (!child) return;
  pvMoves[ply] = m;
  line.addMove(m);
  // The child expects the negated score, scores being from the side to move; the move is unmade
  // after the recursion, restoring the position on the way back.
  addContinuation(line, *child, -expected, ply + 1);
  unmakeMove(pos, node);
}

// hashfull, tbhits and qbhits, each when it applies.
void addTableCounts(ReportLine& line) {
  if (tableExists()) line.add("hashfull ").add(hashfull()).add(" ");
  if (sv.tablebaseHits) line.add("tbhits ").addUnsigned(sv.tablebaseHits).add(" ");
  if (sv.bitbaseHits) line.add("qbhits ").addUnsigned(sv.bitbaseHits).add(" ");
}

void addNps(ReportLine& line) {
  const int64_t elapsed = elapsedMs();
  if (elapsed > 0) line.add("nps ").addUnsigned(sv.nodes * 1000 / uint64_t(elapsed)).add(" ");
}

}  // namespace

ReportLine& ReportLine::add(const char* s) {
  const size_t n = std::strlen(s);
  if (length + n < ReportLineSize) {
    std::memcpy(text + length, s, n + 1);
    length += n;
  }
  return *this;
}

ReportLine& ReportLine::add(int64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%" PRId64, v);
  return add(buf);
}

ReportLine& ReportLine::addUnsigned(uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%" PRIu64, v);
  return add(buf);
}

ReportLine& ReportLine::addMove(Move m) {
  char buf[16];
  formatMoveUci(m, buf);
  return add(buf);
}

int64_t elapsedMs() { return tickMs() - sv.startTime; }

void addScore(ReportLine& line, int32_t s) {
  if (s > MateBound) {
    // Plies to mate become moves: a score of 29995 gives (30001 - 29995) / 2 = 3, "mate 3"; 145
    // moves or more also get a bound word.
    const int32_t n = (30001 - s) / 2;
    line.add("mate ").add(n).add(n >= BoundlessMateMoves ? " lowerbound " : " ");
  } else if (s < -MateBound) {
    const int32_t n = (30000 + s) / 2;
    line.add("mate -").add(n).add(n >= BoundlessMateMoves ? " upperbound " : " ");
  } else {
    line.add("cp ").add(s).add(" ");
  }
}

int selectiveDepth() {
  int n = 0;
  while (n + 1 < MaxPly && position.ply[n + 1].key[1] != 0) ++n;
  return n > sv.iterationDepth ? n : sv.iterationDepth;
}

void printPv(int depth, Move best, int32_t score, int boundType, ReportLine& out) {
  const Move previousFirst = pvMoves[0], previousSecond = pvMoves[1];
  for (Move& m : pvMoves) m = 0;
  pvMoves[0] = best;
  ReportLine& line = out;
  line = ReportLine();
  line.add("depth ").add(depth).add(" seldepth ").add(selectiveDepth());
  line.add(" time ").add(elapsedMs()).add(" score ");
  addScore(line, score);
  if (boundType == BoundUpper) line.add("upperbound ");
  if (boundType == BoundLower) line.add("lowerbound ");
  if (sv.nodes) line.add("nodes ").addUnsigned(sv.nodes).add(" ");
  addNps(line);
  addTableCounts(line);
  line.add("pv").addMove(best);

  Position& pos = position;
  PlyState& root = pos.ply[0];
  root.move = best;
  if (PlyState* child = makeMove(pos, root)) {
    addContinuation(line, *child, -score, 1);
    unmakeMove(pos, root);
  }
  // When the table gave no reply and the best move is unchanged, the previous line's second move
  // is kept, so the line still shows two moves.
  if (!pvMoves[1] && previousFirst == best && previousSecond) {
    pvMoves[1] = previousSecond;
    line.addMove(previousSecond);
  }
  if (engineOptions.multiPV == 1) {
    ReportLine info;
    info.add("info ").add(line.text);
    sendLine(info.text);
  }
}

void printCurrMove(Move m, int number, int depth) {
  if (depth <= 7) return;
  ReportLine line;
  line.add("info currmovenumber ").add(number).add(" currmove").addMove(m);
  sendLine(line.text);
}

void printNodes() {
  ReportLine line;
  line.add("info nodes ").addUnsigned(sv.nodes);
  sendLine(line.text);
}

void printStatus() {
  ReportLine line;
  line.add("info ");
  addNps(line);
  if (sv.nodes) line.add("nodes ").addUnsigned(sv.nodes).add(" ");
  addTableCounts(line);
  sendLine(line.text);
}
