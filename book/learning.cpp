/*
 * Keeps the engine's search results as fixed 96-byte little-endian records in a shared file and
 * feeds them back into the transposition table. During a search, noteResult fills the move, score,
 * depth and flags of the global currentRecord; appendLearning then adds the root's keys, side,
 * piece count and board and appends the encoded record. loadLearning reads the newest records and
 * plants each one that usable accepts into its table bucket. For a record of the root itself, it
 * also plants the stored reply in the position after that record's move.
 */
#include "book/learning.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "board/game.h"
#include "board/legalmoves.h"
#include "board/makemove.h"
#include "board/zobrist.h"
#include "book/pinned.h"
#include "hash/hashtable.h"
#include "platform/files.h"

// Shared by noteResult and appendLearning, which must run in that order: noteResult leaves the
// position fields to appendLearning.
LearnRecord currentRecord;

namespace {

// Records per fread in loadLearning; the block buffer takes 9600 bytes on the stack.
constexpr int ReadBlockRecords = 100;
// Signature indices run over the first 1040 words of the Zobrist table, read as one flat array.
constexpr uint32_t SignatureTableSize = 16 * 65;

// Little-endian whatever the host byte order, so a file reads the same on any machine.
uint32_t readWord(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void writeWord(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Allows Empty, or a code below PieceNb whose piece letter is not 'X'; code 8 is refused as well.
bool pieceCodeExists(uint8_t code) {
  return code == Empty || (code < PieceNb && PieceLetters[code] != 'X' && code != 8);
}

int gameBoardPieces() {
  int n = 0;
  // The game board is indexed 1..64, while a record's board runs 0..63.
  for (int sq = 1; sq <= 64; ++sq) n += game.board[sq] != Empty;
  return n;
}

int boardDistance(const LearnRecord& r) {
  int n = 0;
  // Counts the squares that differ; one quiet move or capture from a record's position changes two
  // squares.
  for (int sq = 1; sq <= 64; ++sq) n += r.board[sq - 1] != game.board[sq];
  return n;
}

// Swaps the two bound bits: the child sees the bound from the other side.
uint32_t swappedBounds(uint32_t flags) {
  uint32_t out = flags & ~(EntryLowerBound | EntryUpperBound);
  if (flags & EntryLowerBound) out |= EntryUpperBound;
  if (flags & EntryUpperBound) out |= EntryLowerBound;
  return out;
}

// Age 0 is an empty slot in our table: learned entries take this search's
// age (the first one before any search), whose settings slot the search
// has just written.
void plant(int side, uint32_t key0, uint32_t key1, Move move, int32_t score, int32_t depth,
           uint32_t flags) {
  TableBucket& b = tableBucket(side, key0);
  // Learning never replaces a protected primary entry.
  if (entryAge(b.primary) == AgeProtected) return;
  // Another position's entry in the primary slot moves to the secondary, losing the old secondary;
  // the same position's entry is overwritten in place.
  if (entryAge(b.primary) != 0 && entryLock(b.primary) != key1) b.secondary = b.primary;
  const uint32_t age = std::max(hashTables.age, AgeFirst);
  b.primary = makeEntry(key1, move, 0, score, depth, (flags & ~EntryAgeMask) | age);
  hashTables.tableWritten = 1;
}

bool usable(const LearnRecord& r, const PlyState& root, const LearnSettings& s, int pieces,
            bool userPinned) {
  // With 20 pieces on the board, records of 10 to 20 pieces pass. Sides must match only when
  // preferOpenPositions is set, and a record written with a pinned user entry needs one pinned
  // now.
  return plausibleLearnRecord(r) && r.signature == s.signature &&
         (!s.preferOpenPositions || r.side == root.side) && r.pieces <= pieces &&
         r.pieces >= pieces - LearnPiecesBelowMax && (r.userPinned != 1 || userPinned) &&
         boardDistance(r) <= LearnBoardDistanceMax;
}

// The root itself: its reply goes to the position after the learned move.
bool plantRootReply(Position& pos, PlyState& root, const LearnRecord& r) {
  // Only a record of this very root that has a reply qualifies.
  if (r.key0 != root.key[0] || r.key1 != root.key[1] || r.side != root.side || !r.secondMove)
    return false;
  Move legal[MovesPerPly];
  const int n = generateLegalMoves(pos, root, legal);
  // The move must be legal here, so a record whose keys match by chance plants no reply and gives
  // false.
  if (std::find(legal, legal + n, r.move) == legal + n) return false;
  root.move = r.move;
  if (PlyState* child = makeMove(pos, root)) {
    // The reply is stored for the side to move after r.move, with the score negated, one ply less
    // depth and the lower and upper bounds swapped.
    if (entryAge(tableBucket(child->side, child->key[0]).primary) != AgeProtected)
      plant(child->side, child->key[0], child->key[1], r.secondMove, -r.score, r.depth - 1,
            swappedBounds(r.flags));
    unmakeMove(pos, root);
  }
  // True once the move is legal, even when makeMove gives no child.
  return true;
}

bool cutToNewest(const std::string& in, std::string& out, void*) {
  const uint64_t n = in.size() / LearnRecordBytes;
  // E.g. 262145 records keep the newest 235929, starting at record 26216; 1000 records plus 10
  // stray bytes keep all 1000 and drop the torn 10.
  const uint64_t keep = n > LearnRecordsMax ? LearnRecordsKept : n;
  // With nothing to cut and no torn tail, this returns false and leaves out untouched.
  if (keep == n && in.size() % LearnRecordBytes == 0) return false;
  out = in.substr(size_t(n - keep) * LearnRecordBytes, size_t(keep) * LearnRecordBytes);
  return true;
}

}  // namespace

void encodeLearnRecord(const LearnRecord& r, uint8_t out[LearnRecordBytes]) {
  std::memset(out, 0, LearnRecordBytes);
  writeWord(out, r.key1);
  writeWord(out + 4, r.move);
  writeWord(out + 8, r.aux);
  // The score is stored as its 16-bit two's-complement pattern, low byte first; decoding restores
  // the sign through int16_t.
  out[12] = uint8_t(uint16_t(r.score)), out[13] = uint8_t(uint16_t(r.score) >> 8);
  out[14] = uint8_t(r.depth), out[15] = r.flags;
  writeWord(out + 16, r.key0);
  writeWord(out + 20, r.signature);
  // Byte 27 is written as 0, whatever unused holds.
  out[24] = r.side, out[25] = r.pieces, out[26] = r.userPinned, out[27] = 0;
  writeWord(out + 28, r.secondMove);
  std::memcpy(out + 32, r.board, 64);
}

LearnRecord decodeLearnRecord(const uint8_t in[LearnRecordBytes]) {
  LearnRecord r{};
  r.key1 = readWord(in);
  r.move = readWord(in + 4);
  r.aux = readWord(in + 8);
  r.score = int16_t(uint16_t(in[12] | in[13] << 8));
  r.depth = int8_t(in[14]);
  r.flags = in[15];
  r.key0 = readWord(in + 16);
  r.signature = readWord(in + 20);
  r.side = in[24], r.pieces = in[25], r.userPinned = in[26], r.unused = in[27];
  r.secondMove = readWord(in + 28);
  std::memcpy(r.board, in + 32, 64);
  return r;
}

bool plausibleLearnRecord(const LearnRecord& r) {
  // A record is rejected for more than 32 pieces, for a side or userPinned above 1, or for any
  // board code that pieceCodeExists refuses.
  if (r.side > 1 || r.pieces > 32 || r.userPinned > 1) return false;
  for (uint8_t code : r.board)
    if (!pieceCodeExists(code)) return false;
  return true;
}

uint32_t learningSignature(const int32_t* values, int count) {
  const uint32_t* table = &zobrist.z[0][0][0];
  uint32_t signature = 0, state = 1;
  for (int k = 0; k < count; ++k) {
    // Each value is added to twice the previous state, starting from 1, so order matters; e.g.
    // values 5 then 3 give states 7 and 17, hence indices 7 and 17. A zero table word moves the
    // index one step, and the shifted state carries into later values.
    state = uint32_t(values[k]) + 2 * state;
    uint32_t i = state % SignatureTableSize;
    if (table[i] == 0) {
      state += 1;
      i = state % SignatureTableSize;
    }
    signature ^= table[i];
  }
  return signature;
}

bool trimLearningFile(const std::string& path) {
  uint64_t size = 0;
  if (!fileSize(path, size)) return false;
  // Reading a file that needs nothing would cost every start-up its time.
  if (size <= LearnRecordsMax * LearnRecordBytes && size % LearnRecordBytes == 0) return false;
  return rewriteExclusive(path, cutToNewest, nullptr);
}

void noteResult(int depth, int32_t score, Move move, int kind) {
  LearnRecord& r = currentRecord;
  // appendLearning sets key1 later; aux stays 0.
  r.key1 = 0, r.aux = 0;
  r.move = move;
  // Score and depth are narrowed to 16 and 8 bits; kind 2 marks a principal-variation line, and
  // any other kind leaves flags 0.
  r.score = int16_t(score);
  r.depth = int8_t(depth);
  r.flags = kind == 2 ? LearnFromPvLine : 0;
}

bool loadLearning(Position& pos, PlyState& root, const LearnSettings& settings,
                  const std::string& path) {
  if (!tableExists()) return false;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  // Counts whole records only, so a torn tail is ignored.
  const long n = fileLength(file) / LearnRecordBytes;
  // Reads only the newest records, up to half the table's entry count; e.g. 1,000,000 entries read
  // at most the last 500,000 records.
  const long first = std::max(0L, n - long(hashTables.entries / 2));
  const int pieces = gameBoardPieces();
  // Piece count and pinning are taken once from the game board and used for all records.
  const bool userPinned = countUserPinned() > 0;
  bool found = false;
  uint8_t block[ReadBlockRecords * LearnRecordBytes];
  std::fseek(file, first * LearnRecordBytes, SEEK_SET);
  for (long at = first; at < n;) {
    const long want = std::min<long>(ReadBlockRecords, n - at);
    const long got = long(std::fread(block, LearnRecordBytes, size_t(want), file));
    for (long i = 0; i < got; ++i) {
      const LearnRecord r = decodeLearnRecord(block + i * LearnRecordBytes);
      if (!usable(r, root, settings, pieces, userPinned)) continue;
      // Records go in file order, so a newer record of the same position overwrites an older one
      // in its bucket.
      plant(r.side, r.key0, r.key1, r.move, r.score, r.depth, r.flags);
      found |= plantRootReply(pos, root, r);
    }
    // A short read ends the loop.
    if (got < want) break;
    at += got;
  }
  std::fclose(file);
  return found;
}

bool appendLearning(const PlyState& root, Move secondMove, const LearnSettings& settings,
                    const std::string& path) {
  LearnRecord& r = currentRecord;
  r.key1 = root.key[1];
  r.key0 = root.key[0];
  r.signature = settings.signature;
  r.side = root.side;
  r.pieces = uint8_t(gameBoardPieces());
  r.userPinned = countUserPinned() > 0;
  r.secondMove = secondMove;
  // Squares 1..64 of the game board fill the record's 0-based board.
  std::memcpy(r.board, game.board + 1, 64);
  // Adds Draw Score, in 16-bit arithmetic, to the score that noteResult stored.
  r.score = int16_t(uint16_t(r.score) + uint16_t(settings.drawScore));
  uint8_t bytes[LearnRecordBytes];
  encodeLearnRecord(r, bytes);
  // The 96 bytes go to appendShared in one call.
  return appendShared(path, std::string_view(reinterpret_cast<const char*>(bytes), LearnRecordBytes));
}

std::vector<LearnRecord> readLearnRecords(const std::string& path) {
  std::vector<LearnRecord> records;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return records;
  uint8_t bytes[LearnRecordBytes];
  // Stops at the first short read, so a torn tail is dropped; implausible records are skipped and
  // reading goes on.
  while (std::fread(bytes, 1, LearnRecordBytes, file) == LearnRecordBytes) {
    const LearnRecord r = decodeLearnRecord(bytes);
    if (plausibleLearnRecord(r)) records.push_back(r);
  }
  std::fclose(file);
  return records;
}
