// Search output: principal variation lines, current move, node and status
// lines. Each line is built whole in a fixed buffer (no allocation while
// searching), then sent.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/position.h"

// ---------------------------------------------------------------- constants

constexpr int BoundExact = 0;
constexpr int BoundUpper = 1;  // failed low
constexpr int BoundLower = 2;  // failed high
constexpr int PvMovesMax = 28;
constexpr size_t ReportLineSize = 1024;  // a 28-move line with every token fits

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

// ------------------------------------------------------------------ globals

extern Move pvMoves[PvMovesMax + 1];  // report.cpp; the last printed line, by ply

// ---------------------------------------------------------------- functions

// "cp 35 ", "mate 3 ", "mate -2 " (with the bound words of long mates).
void addScore(ReportLine& line, int32_t score);
// The principal variation line. With MultiPV 1 it is sent; the text is
// also left in `out` (without "info ") for the multi-PV table.
void printPv(int depth, Move best, int32_t score, int boundType, ReportLine& out);
void printCurrMove(Move m, int number, int depth);
void printNodes();
void printStatus();
// Ply records in use from ply 1 on, at least the iteration depth.
int selectiveDepth();
int64_t elapsedMs();
