/*
 * Builds the UCI info lines of a search in fixed-size ReportLine buffers and sends them. printPv
 * fills the global pvMoves and pvEntries by following exact table entries from the best move;
 * those arrays then feed multi-PV records, the ponder move and the learning pins. The multi-PV
 * table is seeded by startMultiPv, updated and re-sorted by recordMultiPv after each root result,
 * and printed by printMultiPv. Lines are extended by making and unmaking moves on the global
 * position, each helper leaving it as it found it.
 */
#include "search/report.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <utility>

#include "board/legalmoves.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/movetext.h"
#include "book/book.h"
#include "book/learning.h"
#include "eval/terms.h"
#include "hash/hashtable.h"
#include "platform/clock.h"
#include "search/nodescore.h"
#include "search/searchvars.h"
#include "services/options.h"
#include "services/output.h"

Move pvMoves[PvMovesMax + 1];
MultiPvEntry multiPvTable[MultiPvEntriesMax];
PvEntry pvEntries[PvMovesMax];
// Number of valid pvEntries; reset by each printPv.
int pvEntryCount;

namespace {

// Mate distances at or beyond this many moves are reported with a bound flag.
constexpr int32_t BoundlessMateMoves = 145;
constexpr int32_t MateExpected = 28999;
constexpr int RefutationPlies = 5;
// startMultiPv and recordMultiPv mark unused multi-PV slots with these so real results sort above
// them.
constexpr int32_t SentinelScore = -30000;
constexpr int SentinelDepth = -9999;

// The depth line of the current-move rule; kept from search to search.
int lastReportedDepth;
// Both depths must differ from these before printCurrMove prints a new depth line.
int lastReportedSelDepth;

// Is m, read from the table or an earlier line, legal in the node?
bool playableAt(PlyState& node, Move m) {
  if (!m || !isMoveValid(position, m, node.flags)) return false;
  node.move = m;
  // A null child from makeMove means not playable; otherwise the move is taken back at once.
  if (!makeMove(position, node)) return false;
  unmakeMove(position, node);
  return true;
}

// The legal move of the table entry of the node, or 0.
Move tableMoveAt(PlyState& node) {
  TableEntry e;
  if (!probe(node, e)) return 0;
  const Move m = entryMove(e);
  return playableAt(node, m) ? m : 0;
}

// The table's answers from `node` on, made and taken back.
void addRefutationLine(ReportLine& line, PlyState& node, int ply) {
  // Starting at ply 1, at most four table moves follow the refuted move.
  if (ply >= RefutationPlies) return;
  const Move m = tableMoveAt(node);
  if (!m) return;
  node.move = m;
  PlyState* child = makeMove(position, node);
  line.addMove(m);
  addRefutationLine(line, *child, ply + 1);
  unmakeMove(position, node);
}

// The continuation below `node` read from the table: exact entries whose
// score is the one expected, legal moves, no repetition, up to PvMovesMax.
void addContinuation(ReportLine& line, PlyState& node, int32_t expected, int ply) {
  Position& pos = position;
  if (ply >= PvMovesMax || node.plyIndex >= MaxPly - 1) return;
  if (repetitions(pos, node, 1) >= 1) return;
  TableEntry e;
  if (!probe(node, e)) return;
  const Move m = entryMove(e);
  if (!m || !isExact(e)) return;
  // Outside plus or minus 28999 the stored score need not equal expected; inside it the line stops
  // at the first mismatch.
  if (scoreFromTable(e, node.plyIndex) != expected && expected > -MateExpected &&
      expected < MateExpected)
    return;
  if (!isMoveValid(pos, m, node.flags)) return;
  node.move = m;
  PlyState* child = makeMove(pos, node);
  if (!child) return;
  pvMoves[ply] = m;
  // Each step also records side, key and entry, which finishLearning pins in analysis.
  if (pvEntryCount < PvMovesMax) pvEntries[pvEntryCount++] = PvEntry{node.side, node.key[0], e};
  line.addMove(m);
  // The expected score flips sign with each ply down the line.
  addContinuation(line, *child, -expected, ply + 1);
  unmakeMove(pos, node);
}

// hashfull, tbhits and qbhits, each when it applies.
void addTableCounts(ReportLine& line) {
  if (tableExists()) line.add("hashfull ").add(hashfull()).add(" ");
  if (sv.tablebaseHits) line.add("tbhits ").addUnsigned(sv.tablebaseHits).add(" ");
  const uint64_t bitbaseHits = sv.bitbaseHits + evalBitbaseHits;
  if (bitbaseHits) line.add("qbhits ").addUnsigned(bitbaseHits).add(" ");
}

void addNps(ReportLine& line) {
  const int64_t elapsed = elapsedMs();
  // Example: 5,000,000 nodes in 2000 ms give nps 2500000; at 0 ms the field is left out.
  if (elapsed > 0) line.add("nps ").addUnsigned(sv.nodes * 1000 / uint64_t(elapsed)).add(" ");
}

}  // namespace

ReportLine& ReportLine::add(const char* s) {
  const size_t n = std::strlen(s);
  // A string that would not fit with its terminator is dropped whole, so an overlong line loses
  // its later parts instead of overflowing text.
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
    // Example: 29995 gives (30001 - 29995) / 2 = 3, mate 3; -29996 gives (30000 - 29996) / 2 = 2,
    // mate -2.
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
  if (engineOptions.positionLearning && boundType != BoundUpper) noteResult(depth, score, best, 2);
  // The previous first two moves are saved before pvMoves is cleared, for the fallback below.
  const Move previousFirst = pvMoves[0], previousSecond = pvMoves[1];
  for (Move& m : pvMoves) m = 0;
  pvEntryCount = 0;
  pvMoves[0] = best;
  ReportLine& line = out;
  line = ReportLine();
  line.add("depth ").add(depth).add(" seldepth ").add(selectiveDepth());
  line.add(" time ").add(elapsedMs()).add(" score ");
  // The tables call it a draw: an edge in material would only mislead.
  const bool tablebaseDraw = sv.rootTablebaseValue == 0 && sv.rootMaterialDiff > 0;
  addScore(line, tablebaseDraw ? 0 : score);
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
  // When the table gives no reply and the best move is unchanged, the last line's second move is
  // reused.
  if (!pvMoves[1] && previousFirst == best && previousSecond) {
    pvMoves[1] = previousSecond;
    line.addMove(previousSecond);
  }
  // Only single-PV mode sends the line here; otherwise it stays in out for the caller.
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
  const int selDepth = selectiveDepth();
  // The depth line is printed only when both depth and seldepth changed since the last one.
  if (depth != lastReportedDepth && selDepth != lastReportedSelDepth) {
    lastReportedDepth = depth;
    lastReportedSelDepth = selDepth;
    printDepth(depth, selDepth);
  }
}

void printDepth(int depth, int selDepth) {
  ReportLine line;
  line.add("info depth ").add(depth).add(" seldepth ").add(selDepth);
  sendLine(line.text);
}

void printCurrLine() {
  const Position& pos = position;
  ReportLine moves;
  for (int p = 0; p < PvMovesMax && p < MaxPly; ++p) {
    const PlyState& ps = pos.ply[p];
    // The line stops at the first ply without a move or whose key[1] equals the entry at
    // repetitionTop.
    if (!ps.move || ps.key[1] == *pos.repetitionTop) break;
    moves.addMove(ps.move);
  }
  ReportLine line;
  line.add("info nodes ").addUnsigned(sv.nodes).add(" ");
  addNps(line);
  line.add("currline 1").add(moves.text);
  sendLine(line.text);
}

void printRefutation(Move m) {
  ReportLine line;
  line.add("info refutation").addMove(m);
  PlyState& root = position.ply[0];
  root.move = m;
  if (PlyState* child = makeMove(position, root)) {
    addRefutationLine(line, *child, 1);
    unmakeMove(position, root);
  }
  sendLine(line.text);
}

void printHashfull() {
  const int64_t elapsed = elapsedMs();
  ReportLine line;
  line.add("info hashfull ").add(hashfull()).add(" nps ");
  line.addUnsigned(elapsed > 0 ? sv.nodes * 1000 / uint64_t(elapsed) : 0);
  line.add(" tbhits ").addUnsigned(sv.tablebaseHits);
  sendLine(line.text);
}

void printNodes() {
  ReportLine line;
  line.add("info nodes ").addUnsigned(sv.nodes);
  sendLine(line.text);
}

void printStatus(int64_t cpuLoad) {
  ReportLine line;
  line.add("info ");
  addNps(line);
  // cpuload is reported only for values 1 to 1000.
  if (cpuLoad >= 1 && cpuLoad <= 1000) line.add("cpuload ").add(cpuLoad).add(" ");
  if (sv.nodes) line.add("nodes ").addUnsigned(sv.nodes).add(" ");
  addTableCounts(line);
  sendLine(line.text);
}

void startMultiPv(const Move* moves, int count) {
  for (int k = 0; k < MultiPvEntriesMax; ++k) {
    MultiPvEntry& e = multiPvTable[k];
    e.move = k < count ? moves[k] : 0;
    e.score = SentinelScore;
    e.depth = SentinelDepth;
    e.boundType = BoundExact;
    e.time = 0;
    for (Move& m : e.pv) m = 0;
    e.text[0] = 0;
  }
}

void recordMultiPv(Move m, int32_t score, int boundType, int depth, int64_t time,
                   int rootMoveCount, const ReportLine& text) {
  // With MultiPvEntriesMax or more root moves, only MultiPvEntriesMax - 1 entries take part,
  // leaving the last slot out of the update and the sort.
  const int count = rootMoveCount < MultiPvEntriesMax ? rootMoveCount : MultiPvEntriesMax - 1;
  for (int k = 0; k < count; ++k) {
    MultiPvEntry& e = multiPvTable[k];
    if (e.move != m) continue;
    e.score = score;
    e.boundType = boundType;
    e.depth = depth;
    e.time = time;
    for (int j = 0; j < MultiPvMovesKept; ++j) e.pv[j] = pvMoves[j];
    std::memcpy(e.text, text.text, text.length + 1);
    break;
  }
  // Bubble passes; a deeper result is never pushed below a shallower one.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int k = 0; k + 1 < count; ++k) {
      MultiPvEntry& upper = multiPvTable[k];
      MultiPvEntry& lower = multiPvTable[k + 1];
      // Example: an entry at depth 10 scoring 30 stays above one at depth 9 scoring 50; at equal
      // depths the higher score rises.
      if (upper.score < lower.score && upper.depth <= lower.depth) {
        std::swap(upper, lower);
        swapped = true;
      }
    }
  }
  // The first entry below the shown lines becomes a sentinel under every
  // real result.
  const int shown = engineOptions.multiPV;
  if (shown < count) {
    multiPvTable[shown].score = SentinelScore;
    multiPvTable[shown].depth = SentinelDepth;
  }
  // Lines are printed only from depth 4.
  if (depth >= 4) printMultiPv(rootMoveCount);
}

void printMultiPv(int rootMoveCount) {
  const int n = engineOptions.multiPV < rootMoveCount ? engineOptions.multiPV : rootMoveCount;
  for (int i = 1; i <= n && i <= MultiPvEntriesMax; ++i) {
    const MultiPvEntry& e = multiPvTable[i - 1];
    // Slots without text are skipped but keep their number, so multipv numbering can have gaps.
    if (!e.text[0]) continue;
    ReportLine line;
    line.add("info multipv ").add(i).add(" ").add(e.text);
    sendLine(line.text);
  }
}

Move ponderMoveAfter(Move best) {
  if (!best) return 0;
  Position& pos = position;
  PlyState& root = pos.ply[0];
  root.move = best;
  PlyState* child = makeMove(pos, root);
  if (!child) return 0;
  // The second PV move is used only when the PV still starts with best; otherwise the table entry
  // after best is tried.
  const Move candidate = pvMoves[0] == best ? pvMoves[1] : 0;
  Move ponder = playableAt(*child, candidate) ? candidate : tableMoveAt(*child);
  // After a book move nothing was searched: the book may know the reply.
  if (!ponder && engineOptions.ownBook) {
    Move legal[MovesPerPly + 1];
    // The legal list is terminated with 0 before the book probe.
    legal[generateLegalMoves(pos, *child, legal)] = 0;
    ponder = probeBook(*child, legal);
  }
  // Once the child exists, the root move is taken back on every path before returning.
  unmakeMove(pos, root);
  return ponder;
}
