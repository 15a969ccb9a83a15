// The opening book: a read-only file of 8-byte records sorted by position
// key, probed at the start of a search. Nothing of it stays in memory: each
// probe opens the file, binary-searches it by seek and read, and closes it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "board/position.h"

// ---------------------------------------------------------------- constants

constexpr const char* BookFileName = "quenwald.pbk";
constexpr uint32_t BookBlackToMove = 0xAAAAAAAA;
constexpr int BookRecordBytes = 8;
constexpr int BookWeightMax = 11;
// Every record of one key, squared weights included, fits: 221 legal moves
// at most, each 121 copies.
constexpr int BookCandidatesMax = 221 * BookWeightMax * BookWeightMax;
// Records of one key read at most; a larger run is a broken file.
constexpr int BookEntriesMax = 256;

// ------------------------------------------------------------------ records

// On disk, little-endian: key (4), from (1), to (1), promotion (1), weight (1).
// Squares 1..64; `to` is the destination the engine's Move uses (castling
// included); promotion is the piece code with the mover's colour, 0 for none.
struct BookRecord {
  uint32_t key;
  uint8_t from;
  uint8_t to;
  uint8_t promotion;
  int8_t weight;
};

// A candidate: the three move bytes of a record.
struct BookMove {
  uint8_t from, to, promotion;
};

// ---------------------------------------------------------------- functions

// The book key of a position: key 1, exclusive-or BookBlackToMove for Black.
inline uint32_t bookKey(uint32_t key1, int side) {
  return side == Black ? key1 ^ BookBlackToMove : key1;
}
inline uint32_t bookKey(const PlyState& ps) { return bookKey(ps.key[1], ps.side); }

BookRecord makeBookRecord(uint32_t key, Move m, int weight);
// True when record and move name the same from, to and promotion.
bool sameBookMove(const BookMove& b, Move m);

void encodeBookRecord(const BookRecord& r, uint8_t out[BookRecordBytes]);
BookRecord decodeBookRecord(const uint8_t in[BookRecordBytes]);

// Every record of `key` in an open book file by binary search over whole
// records, in probe order (from the record the search met down to the
// first of the key, then the ones after it) (a trailing partial record is ignored). At
// most `max` are returned; empty when the key is absent or the file
// cannot be read.
std::vector<BookRecord> readBookEntries(std::FILE* file, uint32_t key, int max = BookEntriesMax);

// How many times a record's move enters the candidate list: its weight,
// squared when `square`; weights above BookWeightMax count as it, below 1
// not at all.
int bookCopies(int weight, bool square);
// The candidate list of a key's records: each move bookCopies times.
// Returns how many were written, at most `max`.
int buildBookCandidates(const std::vector<BookRecord>& records, bool square, BookMove* out,
                        int max);
// The candidate index for a seed: one step of the classic C library
// generator (state * 214013 + 2531011, bits 16-30), modulo the count.
int drawBookCandidate(uint32_t seed, int count);

// The engine's book: quenwald.pbk in the working folder, else beside the
// binary, else in the installed share folder; empty when there is none.
std::string findBookFile();

// The book move of the root, or 0: the file at `path` (the engine's book
// when null), the root's key, squared weights, a candidate drawn with the
// tick count as seed, and the first root move (zero-terminated list) with
// its from, to and promotion.
Move probeBook(const PlyState& root, const Move* rootMoves, const char* path = nullptr);

// Sorts the records by key (then by move, for a stable file) and writes
// them to `path` through a temporary file renamed into place, so that no
// half-written book is ever left under the final name. False with a
// message when it cannot be written.
bool writeBookFile(const std::string& path, std::vector<BookRecord> records, std::string& error);
