// Position learning: results of the engine's own searches kept in the file
// "quenwald.pl2" and fed back into the transposition table at the start of
// later searches. Several engines may share one folder: records are
// appended whole, and the start-up trim replaces the file under a lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/position.h"

// ---------------------------------------------------------------- constants

constexpr const char* LearningFileName = "quenwald.pl2";
constexpr int LearnRecordBytes = 96;
constexpr uint64_t LearnRecordsMax = 262144;   // more, and the start-up trims
constexpr uint64_t LearnRecordsKept = 235929;  // the newest this many stay
constexpr uint8_t LearnFromPvLine = 0x80;      // a line within an iteration
constexpr int LearnBoardDistanceMax = 28;
constexpr int LearnPiecesBelowMax = 10;

// ------------------------------------------------------------------ records

// On disk, little-endian, 96 bytes. Bytes 0-15 are a table entry image
// whose first word holds the plain lock key.
struct LearnRecord {
  uint32_t key1;        // 0: lock key of the root
  Move move;            // 4
  uint32_t aux;         // 8: 0
  int16_t score;        // 12: the search score plus Draw Score
  int8_t depth;         // 14: the iteration
  uint8_t flags;        // 15: 0, or LearnFromPvLine
  uint32_t key0;        // 16: index key of the root
  uint32_t signature;   // 20: settings signature
  uint8_t side;         // 24
  uint8_t pieces;       // 25: on the game board, kings included
  uint8_t userPinned;   // 26: a user-set entry was pinned when written
  uint8_t unused;       // 27
  Move secondMove;      // 28: the reply in the principal variation, 0 if none
  uint8_t board[64];    // 32: piece codes of squares 1..64
};

// What loading and appending need from the engine's settings.
struct LearnSettings {
  uint32_t signature;
  bool preferOpenPositions;
  int32_t drawScore;
};

// ------------------------------------------------------------------ globals

// The result noted during the search, appended when it ends.
extern LearnRecord currentRecord;  // learning.cpp

// ---------------------------------------------------------------- functions

void encodeLearnRecord(const LearnRecord& r, uint8_t out[LearnRecordBytes]);
LearnRecord decodeLearnRecord(const uint8_t in[LearnRecordBytes]);
// Side 0 or 1 and piece codes that exist: anything else cannot be a record.
bool plausibleLearnRecord(const LearnRecord& r);

// The settings signature of a list of option values, in their fixed order.
uint32_t learningSignature(const int32_t* values, int count);

// Start-up: a file of more than LearnRecordsMax records is cut to its
// newest LearnRecordsKept (a torn tail dropped). True when it was cut.
bool trimLearningFile(const std::string& path = LearningFileName);

// A result of the running search: kind 0 at the end of an iteration, 2 for
// a printed exact or lower-bound line.
void noteResult(int depth, int32_t score, Move move, int kind);

// Plants the records that fit the settings and the game position into the
// table; true when the root position itself was found (its best move is
// legal and it has a reply, which is planted for the position after it).
bool loadLearning(Position& pos, PlyState& root, const LearnSettings& settings,
                  const std::string& path = LearningFileName);

// Completes the noted result for the root and appends it (the caller has
// made sure the best move does not repeat a position). False when the file
// could not be written.
bool appendLearning(const PlyState& root, Move secondMove, const LearnSettings& settings,
                    const std::string& path = LearningFileName);

// Every whole, plausible record of a file, oldest first.
std::vector<LearnRecord> readLearnRecords(const std::string& path);
