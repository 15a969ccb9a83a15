// Reading books in the public polyglot format, to turn them into ours:
// 16-byte big-endian entries (key 8, move 2, weight 2, learn 4) sorted by
// a 64-bit key made from PolyglotRandom.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "board/position.h"
#include "book/book.h"

// ---------------------------------------------------------------- constants

constexpr int PolyglotRandomNb = 781;
constexpr int PolyglotCastleOffset = 768;  // white short, white long, black short, black long
constexpr int PolyglotEpOffset = 772;      // by file
constexpr int PolyglotTurnOffset = 780;    // White to move
constexpr int PolyglotEntryBytes = 16;
constexpr int PolyglotPliesDefault = 30;

// ------------------------------------------------------------------ records

struct PolyglotEntry {
  uint64_t key;
  uint16_t move;  // to file 0-2, to row 3-5, from file 6-8, from row 9-11, promotion 12-14
  uint16_t weight;
  uint32_t learn;
};

struct ImportSummary {
  uint64_t positions;  // positions of the walk that the book knew
  uint64_t records;    // records written
  uint64_t unmatched;  // book moves that are no legal move of their position
};

// ------------------------------------------------------------------ globals

extern const uint64_t PolyglotRandom[PolyglotRandomNb];  // polyglot_keys.cpp

// ---------------------------------------------------------------- functions

// The polyglot key of a position on the search board. The en-passant file
// counts only when a pawn of the side to move could take there.
uint64_t polyglotKey(const Position& pos, const PlyState& ps);

PolyglotEntry decodePolyglotEntry(const uint8_t in[PolyglotEntryBytes]);
// Every entry of `key` in an open polyglot file, by binary search.
std::vector<PolyglotEntry> readPolyglotEntries(std::FILE* file, uint64_t key);

// The legal move among `legal` that a polyglot move names (castling is
// written as the king taking its own rook), or 0.
Move polyglotMoveToOurs(uint16_t move, const Move* legal, int count);

// Walks the polyglot book at `path` from the start position up to
// `maxPlies` plies through the moves it holds, and makes our records for
// each position reached: its moves with weights scaled to 1..11 within the
// position (moves that would scale below 1 are left out, and so are the
// positions reached only through them). False with a message when the
// file cannot be read or is no polyglot book.
bool importPolyglot(const std::string& path, int maxPlies, std::vector<BookRecord>& out,
                    ImportSummary& summary, std::string& error);
// The same from an open file.
bool importPolyglot(std::FILE* file, int maxPlies, std::vector<BookRecord>& out,
                    ImportSummary& summary, std::string& error);
