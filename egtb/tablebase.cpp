#include "egtb/tablebase.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "egtb/compress.h"
#include "egtb/tbfiles.h"
#include "egtb/tbindex.h"
#include "egtb/tbrecords.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/settings.h"
#include "platform/spinlock.h"

namespace {

constexpr size_t ListMax = 510;
constexpr size_t CacheMinBytes = size_t(1) << 20;
constexpr const char* SettingsFile = "Dravinel.ini";
constexpr int MissingFoldersKept = 3;

// The settings file of the working folder, else an installed one.
std::string settingsFile() {
  const std::string found = findDataFile(SettingsFile);
  return found.empty() ? SettingsFile : found;
}

SpinLock initLock;  // set-up and release
std::atomic<int32_t> refCount{0};
std::atomic<int32_t> maxPieces{0};
void* cacheMemory = nullptr;
int kppkpRecord = 0;
char foundText[96];
char skippedText[1024];

// Seven kppkp entries with the second side to move whose stored values are
// not trusted: they read as lost in 128 whatever the file holds.
constexpr uint64_t KppkpWrong[] = {56802428, 56811076, 56849992, 56858640,
                                   59592489, 67775659, 71071628};
constexpr int32_t KppkpWrongRaw = -32639;

// Appends what fits of `text` to the terminated string in `out`.
void appendCut(char* out, size_t size, const char* text) {
  size_t used = std::strlen(out);
  for (; *text && used + 1 < size; ++text) out[used++] = *text;
  out[used] = '\0';
}

int piecesOfHighest(int record) {
  return record >= 146 ? 6 : record >= 36 ? 5 : record >= 6 ? 4 : record >= 1 ? 3 : 0;
}

// Registers every table of every folder in the list; the highest record
// found. Missing folders are named in `missing`.
int registerList(const char* list, char* missing, size_t missingSize, int& missingCount) {
  char copy[ListMax + 1];
  std::strncpy(copy, list, ListMax);
  copy[ListMax] = '\0';
  int highest = 0;
  for (char* part = copy; part;) {
    char* end = std::strpbrk(part, ",;");
    if (end) *end = '\0';
    char* next = end ? end + 1 : nullptr;
    while (*part == ' ' || *part == '\t') ++part;
    size_t n = std::strlen(part);
    while (n > 0 && (part[n - 1] == ' ' || part[n - 1] == '\t')) part[--n] = '\0';
    if (n > 0) {
      char native[ListMax + 1];
      for (size_t i = 0; i <= n; ++i) native[i] = part[i] == '\\' ? '/' : part[i];
      if (!isDirectory(native)) {
        if (missingCount > 0 && missingCount < MissingFoldersKept)
          appendCut(missing, missingSize, ", ");
        if (missingCount < MissingFoldersKept) appendCut(missing, missingSize, native);
        ++missingCount;
      } else {
        for (int r = 1; r < TbRecordCount; ++r) {
          bool found = registerDirectory(native, r, TbFirstToMove);
          if (!(tbRecord(r).flags & TbSymmetric))
            found = registerDirectory(native, r, TbSecondToMove) || found;
          if (found && r > highest) highest = r;
        }
      }
    }
    part = next;
  }
  return highest;
}

void writeReports(int pieces, int missingCount, const char* missing) {
  int tables = 0;
  for (int r = 1; r < TbRecordCount; ++r) tables += tbSidePresent(r, 0) + tbSidePresent(r, 1);
  std::snprintf(foundText, sizeof foundText, "tablebases: found %d table%s, largest %d pieces",
                tables, tables == 1 ? "" : "s", pieces);
  char files[768];
  describeSkippedFiles(files, sizeof files);
  skippedText[0] = '\0';
  if (missingCount == 0 && files[0] == '\0') return;
  appendCut(skippedText, sizeof skippedText, "tablebases: ");
  if (missingCount > 0) {
    appendCut(skippedText, sizeof skippedText, missingCount == 1 ? "folder" : "folders");
    appendCut(skippedText, sizeof skippedText, " not found (");
    appendCut(skippedText, sizeof skippedText, missing);
    appendCut(skippedText, sizeof skippedText, missingCount > MissingFoldersKept ? ", ...)" : ")");
    if (files[0]) appendCut(skippedText, sizeof skippedText, "; ");
  }
  appendCut(skippedText, sizeof skippedText, files);
}

// `settings` is the settings file as found, so that it is sought only once.
int32_t initLocked(const char* directories, int64_t cacheBytes, const std::string& settings) {
  if (refCount.load(std::memory_order_relaxed) > 0) {
    refCount.fetch_add(1, std::memory_order_release);
    return maxPieces.load(std::memory_order_relaxed);
  }
  initTbRecords();
  initTbIndex();
  kppkpRecord = tbRecordByName("kppkp");
  forgetAllFiles();
  clearSkippedFiles();
  // Checking every compressed block costs time on each read; it is for
  // tables of doubtful origin, so it is asked for in the settings file only.
  int64_t verify = 0;
  setBlockVerification(readSettingNumber(settings.c_str(), "Tablebase", "VerifyBlocks", verify) &&
                       verify != 0);
  char missing[512] = "";
  int missingCount = 0;
  int pieces = piecesOfHighest(
      registerList(directories ? directories : "", missing, sizeof missing, missingCount));

  size_t size = cacheBytes > int64_t(CacheMinBytes) ? size_t(cacheBytes) : CacheMinBytes;
  while (size >= CacheMinBytes && !(cacheMemory = std::malloc(size))) size /= 2;
  if (cacheMemory) {
    initCache(cacheMemory, size);
  } else {
    // Without a cache of useful size the tables stay shut.
    initCache(nullptr, 0);
    forgetAllFiles();
    pieces = 0;
  }
  writeReports(pieces, missingCount, missing);
  maxPieces.store(pieces, std::memory_order_relaxed);
  refCount.store(1, std::memory_order_release);
  return pieces;
}

bool insideBoard(int32_t square) { return square >= 0 && square < 64; }

// Whether a pawn of the side to move stands beside the double-stepped pawn
// and could take en passant on `ep`.
bool enPassantUsable(const int32_t* counts, const int32_t* whiteSquares,
                     const int32_t* blackSquares, int32_t sideToMove, int32_t ep) {
  if (ep <= 0 || ep >= 64) return false;
  const int file = ep & 7, rank = ep >> 3;
  const bool blackToMove = sideToMove != 0;
  if (rank != (blackToMove ? 2 : 5)) return false;
  const int32_t* pawns = (blackToMove ? blackSquares : whiteSquares) + 4 * TbPawn;
  const int32_t count = counts[blackToMove ? 5 : 0];
  // From the capturer's file: one file down, one file up.
  const int32_t fromLow = blackToMove ? ep + 7 : ep - 9, fromHigh = blackToMove ? ep + 9 : ep - 7;
  for (int i = 0; i < count && i < 4; ++i)
    if ((file > 0 && pawns[i] == fromLow) || (file < 7 && pawns[i] == fromHigh)) return true;
  return false;
}

// One side's king and pieces in name order (q r b n p), turned by `turn`.
bool appendSide(const int32_t* groups, const uint8_t* counts, int turn, uint8_t* out, int& n) {
  if (!insideBoard(groups[0])) return false;
  out[n++] = uint8_t(groups[0] ^ turn);
  for (int kind = TbQueen; kind >= TbPawn; --kind)
    for (int i = 0; i < counts[kind - 1]; ++i) {
      const int32_t sq = groups[4 * kind + i];
      if (!insideBoard(sq) || n == TbPiecesMax) return false;
      out[n++] = uint8_t(sq ^ turn);
    }
  return true;
}

}  // namespace

int32_t TBInit() {
  char path[ListMax + 1];
  const std::string settings = settingsFile();
  readSetting(settings.c_str(), "Tablebase", "Path", path, sizeof path);
  int64_t kb = 0;
  const bool sized = readSettingNumber(settings.c_str(), "Tablebase", "CacheSizeKB", kb);
  spinLock(initLock);
  // Far beyond any memory, but small enough to count in bytes.
  if (kb > (int64_t(1) << 40)) kb = int64_t(1) << 40;
  const int32_t pieces = initLocked(path, sized ? kb * 1024 : int64_t(CacheMinBytes), settings);
  spinUnlock(initLock);
  return pieces;
}

int32_t TBInitExtern(const char* directories, int32_t cacheKB) {
  const std::string settings = settingsFile();
  spinLock(initLock);
  const int32_t pieces = initLocked(directories, int64_t(cacheKB) * 1024, settings);
  spinUnlock(initLock);
  return pieces;
}

int32_t TBExit() {
  spinLock(initLock);
  int32_t left = refCount.load(std::memory_order_relaxed);
  if (left > 0 && --left == 0) {
    maxPieces.store(0, std::memory_order_relaxed);
    forgetAllFiles();
    initCache(nullptr, 0);
    std::free(cacheMemory);
    cacheMemory = nullptr;
  }
  refCount.store(left, std::memory_order_release);
  spinUnlock(initLock);
  return left;
}

int32_t TBMaxPiece() {
  return refCount.load(std::memory_order_acquire) > 0 ? maxPieces.load(std::memory_order_relaxed)
                                                      : 0;
}

int32_t TBHasEndgames(uint8_t* flags, int32_t n) {
  if (n > TbRecordCount) n = TbRecordCount;
  const bool ready = refCount.load(std::memory_order_acquire) > 0;
  int32_t last = 0;
  for (int32_t r = 0; r < n; ++r) {
    bool present = false;
    if (ready && r > 0)
      present = tbSidePresent(r, 0) && ((tbRecord(r).flags & TbSymmetric) || tbSidePresent(r, 1));
    flags[r] = uint8_t(present);
    last = flags[r];
  }
  return last;
}

void TBNewGame() {
  if (cacheBlockCount() > 0) closeAllFiles();
}

// Compressed tables are not read yet.
int32_t TBGetDecompressTableSize() { return int32_t(compressTableBytes()); }

int32_t TBProbeList(const int32_t* counts, const int32_t* whiteSquares, const int32_t* blackSquares,
                    int32_t sideToMove, int32_t epSquare, int32_t* score) {
  if (refCount.load(std::memory_order_acquire) == 0) return 0;
  const int signedRecord = tbRecordOf(counts);
  if (signedRecord == 0) return 0;
  const int record = signedRecord > 0 ? signedRecord : -signedRecord;
  const TbRecord& r = tbRecord(record);

  // Tables see the first-named side's pawns moving up the board.
  const int firstColor = signedRecord > 0 ? 0 : 1;
  const int32_t* first = firstColor == 0 ? whiteSquares : blackSquares;
  const int32_t* second = firstColor == 0 ? blackSquares : whiteSquares;
  int turn = firstColor == 0 ? 0 : 56;
  int side = sideToMove == firstColor ? TbFirstToMove : TbSecondToMove;
  if ((r.flags & TbSymmetric) && side == TbSecondToMove) {
    // One file serves both sides: the side to move becomes the first.
    const int32_t* t = first;
    first = second;
    second = t;
    turn ^= 56;
    side = TbFirstToMove;
  }
  if (!tbSidePresent(record, side)) return 0;

  int ep = TbNoEnPassant;
  if (enPassantUsable(counts, whiteSquares, blackSquares, sideToMove, epSquare)) {
    // The table ignores the right, so its value could be wrong.
    if (!tbHasEnPassantRange(record)) return 0;
    ep = epSquare ^ turn;
  }

  uint8_t squares[TbPiecesMax];
  int n = 0;
  if (!appendSide(first, r.counts, turn, squares, n) ||
      !appendSide(second, r.counts + 5, turn, squares, n))
    return 0;
  const uint64_t index = tbIndex(record, side, squares, ep);
  if (index >= r.size[side]) return 0;

  int32_t raw = readRawValue(record, side, index);
  if (record == kppkpRecord && side == TbSecondToMove)
    for (const uint64_t wrong : KppkpWrong)
      if (index == wrong) raw = KppkpWrongRaw;

  // An unreadable entry is "not covered", never a draw; the two lowest
  // codes lie outside the distances and would come out with a wrong sign.
  if (raw == TbEntryUnavailable || raw <= -32767) return 0;
  *score = raw == 0 ? 0 : raw > 0 ? 32767 - raw : -32767 - raw;
  return 1;
}

const char* tbFoundSummary() { return foundText; }
const char* tbSkippedSummary() { return skippedText; }
