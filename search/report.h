// Search output: principal variation lines, current move, node and status
// lines. Each line is built whole in a fixed buffer (no allocation while
// searching), then sent.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/position.h"
#include "hash/hashtable.h"

// ---------------------------------------------------------------- constants

constexpr int BoundExact = 0;
constexpr int BoundUpper = 1;  // failed low
constexpr int BoundLower = 2;  // failed high
constexpr int PvMovesMax = 28;
constexpr size_t ReportLineSize = 1024;  // a 28-move line with every token fits
constexpr int MultiPvEntriesMax = 222;   // every root move and the sentinel
constexpr int MultiPvMovesKept = 8;

// ------------------------------------------------------------------ records

// A line under construction; appends that would not fit are dropped.
struct ReportLine {
  char text[ReportLineSize];
  size_t length;

  ReportLine() : length(0) { text[0] = 0; }
  ReportLine& add(const char* s);
  ReportLine& add(int64_t v);
  ReportLine& addUnsigned(uint64_t v);
  ReportLine& addMove(Move m);  // with its leading blank
};

// One root move's last result in the multi-PV table.
struct MultiPvEntry {
  Move move;
  int32_t score;
  int boundType;
  int depth;
  int64_t time;
  Move pv[MultiPvMovesKept];
  char text[ReportLineSize];  // the line without "info "; empty before a result
};

// A table entry the printed line was read from, kept for pinning.
struct PvEntry {
  uint8_t side;
  uint32_t key0;
  TableEntry entry;
};

// ------------------------------------------------------------------ globals

extern Move pvMoves[PvMovesMax + 1];  // report.cpp; the last printed line, by ply
extern MultiPvEntry multiPvTable[MultiPvEntriesMax];  // report.cpp
extern PvEntry pvEntries[PvMovesMax];  // report.cpp; of the last printed line
extern int pvEntryCount;               // report.cpp

// ---------------------------------------------------------------- functions

// "cp 35 ", "mate 3 ", "mate -2 " (with the bound words of long mates).
void addScore(ReportLine& line, int32_t score);
// The principal variation line. With MultiPV 1 it is sent; the text is
// also left in `out` (without "info ") for the multi-PV table.
void printPv(int depth, Move best, int32_t score, int boundType, ReportLine& out);
// From iteration 8: "info currmovenumber N currmove M", and a depth line
// when both depth and selective depth moved on since the last one.
void printCurrMove(Move m, int number, int depth);
void printDepth(int depth, int selDepth);
void printNodes();
// The moves of the search path from the root down to the current node.
void printCurrLine();
// The move and the table's answer to it, a few plies deep.
void printRefutation(Move m);
// "info hashfull H nps N tbhits T", the periodic line.
void printHashfull();
// The last line of a search; cpuLoad (per mille) is shown when 1 to 1000.
void printStatus(int64_t cpuLoad);

// The multi-PV table: filled with the root moves at search start, then
// each result is recorded, the table sorted, and from depth 4 its first
// `multiPV` lines printed.
void startMultiPv(const Move* moves, int count);
void recordMultiPv(Move m, int32_t score, int boundType, int depth, int64_t time, int rootMoveCount,
                   const ReportLine& text);
void printMultiPv(int rootMoveCount);

// The move to ponder on after `best`: the printed line's second move, else
// the table's move after it; 0 when none is legal. The root is on the board.
Move ponderMoveAfter(Move best);
// Ply records in use from ply 1 on, at least the iteration depth.
int selectiveDepth();
int64_t elapsedMs();
