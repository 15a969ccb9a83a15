/*
 * Builds opening-book records from PGN files: each game is read by the PGN reader and replayed ply
 * by ply on the global board. Every position-and-move pair a game passes is counted as a win, draw
 * or loss for the mover in an open-addressing table. After all files are read, the table is
 * filtered with keepBookMove and grouped by position, and each kept move is weighted with
 * bookMoveWeight against its position's best move. buildBookRecords drives this through addGame
 * and emitRecords, which share the one TallyTable; it saves and restores the global game state
 * that addGame overwrites.
 */
#include "book/builder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "board/game.h"
#include "board/san.h"
#include "board/setup.h"
#include "book/pgn.h"

namespace {

// The progress callback fires whenever gamesRead reaches a multiple of this, plus once at the end.
constexpr uint64_t ProgressEveryGames = 1024;
// Game text in a skip example is cut to this many bytes.
constexpr size_t ExampleDetailMax = 60;

// ------------------------------------------------------------ the tallies

// Key and move bytes in one word; never 0, since `from` is a square.
uint64_t tallyId(uint32_t key, Move m) {
  // The key fills the high half, so sorting ids groups a position's moves together; from, to and
  // promotion take one byte each, e.g. from 12, to 28, no promotion gives low bits 12 + 28·256 =
  // 7180.
  return uint64_t(key) << 32 | uint64_t(moveFrom(m)) | uint64_t(moveTo(m)) << 8 |
         uint64_t(movePromotion(m)) << 16;
}

struct TallySlot {
  uint64_t id;  // 0 when free
  MoveTally tally;
};

// Open addressing, so that each of the millions of pairs a large build
// meets (most of them seen once) costs one 24-byte slot.
struct TallyTable {
  // Its length is a power of two so that slotOf can mask; it stays empty until the first tallyOf
  // grows it.
  std::vector<TallySlot> slots;
  size_t used = 0;
};

// Mixes all 64 bits before masking, so ids that differ only in their key (the high half) still
// spread over the slots.
size_t slotOf(uint64_t id, size_t mask) {
  id ^= id >> 33;
  id *= 0xFF51AFD7ED558CCDull;
  id ^= id >> 33;
  return size_t(id) & mask;
}

// Starts at 65536 slots and doubles, so the size stays a power of two and size−1 works as a mask.
// Old ids are reinserted by linear probing without an equality test, since ids in the old table
// are already distinct.
void growTable(TallyTable& t) {
  std::vector<TallySlot> old = std::move(t.slots);
  t.slots.assign(old.empty() ? size_t(1) << 16 : old.size() * 2, TallySlot{});
  const size_t mask = t.slots.size() - 1;
  for (const TallySlot& s : old) {
    if (!s.id) continue;
    size_t i = slotOf(s.id, mask);
    while (t.slots[i].id) i = (i + 1) & mask;
    t.slots[i] = s;
  }
}

MoveTally& tallyOf(TallyTable& t, uint64_t id) {
  // Grows before inserting once the table would pass 70% full, which also sizes the empty table on
  // the first call; e.g. 65536 slots hold 45875 ids and the 45876th doubles them. Staying below
  // full guarantees the probe loop meets a free slot. The returned reference holds only until the
  // next call, which may move the slots.
  if ((t.used + 1) * 10 > t.slots.size() * 7) growTable(t);
  const size_t mask = t.slots.size() - 1;
  size_t i = slotOf(id, mask);
  while (t.slots[i].id && t.slots[i].id != id) i = (i + 1) & mask;
  if (!t.slots[i].id) {
    t.slots[i].id = id;
    ++t.used;
  }
  return t.slots[i].tally;
}

// Twice the points, so a draw counts 1 and a win 2 in whole numbers.
uint64_t points2(const MoveTally& t) { return 2 * uint64_t(t.wins) + t.draws; }

// ------------------------------------------------------------- the games

// Game text goes into a one-line message: no control bytes, not too long.
std::string printable(const std::string& text) {
  std::string s;
  // Bytes outside printable ASCII, high bytes included, become '?'.
  for (char ch : text.substr(0, ExampleDetailMax))
    s += (ch >= ' ' && ch < 127) ? ch : '?';
  return s;
}

void skipGame(BuildSummary& s, const std::string& where, const std::string& reason,
              const std::string& detail) {
  ++s.gamesSkipped;
  // Every skip is counted by reason; only the first BuildSkipExamplesMax skips also get an example
  // text.
  ++s.skipReasons[reason];
  if (s.skipExamples.size() >= BuildSkipExamplesMax) return;
  std::string example = where;
  example.append(": ").append(reason);
  if (!detail.empty()) example.append(" ").append(printable(detail));
  s.skipExamples.push_back(example);
}

// 0 standard chess, 1 Chess960, -1 a variant with other rules.
int variantOf(const PgnGame& g) {
  const std::string* tag = findPgnTag(g, "Variant");
  if (!tag) return 0;
  std::string name;
  // Letters are lowercased, digits kept and everything else dropped, so "Chess 960" becomes
  // "chess960" and "Fischer-Random" becomes "fischerrandom"; a tag that leaves nothing counts as
  // standard.
  for (char ch : *tag) {
    if (ch >= 'A' && ch <= 'Z') name += char(ch - 'A' + 'a');
    else if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) name += ch;
  }
  if (name.empty() || name == "standard" || name == "fromposition") return 0;
  if (name == "chess960" || name == "fischerandom" || name == "fischerrandom") return 1;
  return -1;
}

// The FEN words each followed by a blank, as setGameFromFen reads them.
std::string fenWords(const std::string& value) {
  // Runs of blanks and tabs collapse to one blank, leading ones vanish and a trailing blank is
  // added: "8/8 w  - -" gives "8/8 w - - ".
  std::string text;
  bool inWord = false;
  for (char ch : value) {
    const bool blank = ch == ' ' || ch == '\t';
    if (!blank) text += ch;
    else if (inWord) text += ' ';
    inWord = !blank;
  }
  if (inWord) text += ' ';
  return text;
}

void addGame(const PgnGame& g, const std::string& where, const BuildOptions& options,
             TallyTable& table, BuildSummary& summary, std::vector<uint64_t>& seen) {
  if (!g.broken.empty()) return skipGame(summary, where, g.broken, "");
  const int variant = variantOf(g);
  // variantOf returns -1 only when a Variant tag exists, so the tag is there for the detail.
  if (variant < 0) return skipGame(summary, where, "variant", *findPgnTag(g, "Variant"));
  // The Chess960 switch is set from the tag before the position is set up; buildBookRecords
  // restores it afterwards.
  chess960 = variant;
  if (const std::string* fen = findPgnTag(g, "FEN")) {
    if (!setGameFromFen(fenWords(*fen))) return skipGame(summary, where, "bad FEN", *fen);
  } else {
    setStartPosition();
    newGame();
  }

  // Any result other than 1-0 and 0-1, "*" included, scores 0 and so counts as a draw.
  const int whiteScore = g.result == "1-0" ? 1 : g.result == "0-1" ? -1 : 0;
  // A negative maxPlies reads no plies; maxPlies 30 stops an 80-ply game after ply 30, while a
  // 12-ply game ends at 12.
  const size_t plies = std::min(g.moves.size(), size_t(std::max(options.maxPlies, 0)));
  // seen holds only this game's ids, at most one per ply, so the linear search stays short.
  seen.clear();
  for (size_t ply = 0; ply < plies; ++ply) {
    loadSearchBoard(position);
    PlyState& root = prepareRootBoard(position);
    const Move m = parseSan(position, root, g.moves[ply]);
    // Tallies already made at earlier plies stay when the game stops here.
    if (!m) return skipGame(summary, where, "illegal move", g.moves[ply]);
    // A game that repeats a position still votes once for its move there.
    const uint64_t id = tallyId(bookKey(root), m);
    if (std::find(seen.begin(), seen.end(), id) == seen.end()) {
      seen.push_back(id);
      MoveTally& t = tallyOf(table, id);
      // The result is turned to the mover's view: a 0-1 game counts as a win for Black's moves and
      // a loss for White's.
      const int score = root.side == White ? whiteScore : -whiteScore;
      ++(score > 0 ? t.wins : score < 0 ? t.losses : t.draws);
    }
    applyGameMove(m);
  }
}

// Records of the kept moves, one position after another.
void emitRecords(TallyTable& table, int minGames, std::vector<BookRecord>& out,
                 BuildSummary& summary) {
  // Only moves that keepBookMove accepts are copied; the table's slots are then freed, so the full
  // table is not held while the kept copy is sorted.
  std::vector<TallySlot> kept;
  for (const TallySlot& s : table.slots)
    if (s.id && keepBookMove(s.tally, minGames)) kept.push_back(s);
  std::vector<TallySlot>().swap(table.slots);
  // Sorting by id puts each position's moves side by side, since the key is the high half.
  std::sort(kept.begin(), kept.end(),
            [](const TallySlot& a, const TallySlot& b) { return a.id < b.id; });

  for (size_t begin = 0, end; begin < kept.size(); begin = end) {
    const uint32_t key = uint32_t(kept[begin].id >> 32);
    // This pass finds where the position's run ends and the move with the most points; on a tie
    // the earlier move stays best.
    MoveTally best = kept[begin].tally;
    for (end = begin; end < kept.size() && uint32_t(kept[end].id >> 32) == key; ++end)
      if (points2(kept[end].tally) > points2(best)) best = kept[end].tally;
    ++summary.positions;
    for (size_t i = begin; i < end; ++i) {
      const uint64_t id = kept[i].id;
      // From, to and promotion come back from the id's three low bytes, in the order tallyId
      // packed them.
      const Move m = makeMoveWord(int(id & 0xFF), int((id >> 8) & 0xFF), 0, 0,
                                  int((id >> 16) & 0xFF));
      out.push_back(makeBookRecord(key, m, bookMoveWeight(kept[i].tally, best)));
      ++summary.records;
    }
  }
}

}  // namespace

bool keepBookMove(const MoveTally& t, int minGames) {
  const uint64_t games = uint64_t(t.wins) + t.draws + t.losses;
  // A minGames below 1 is treated as 1, so a move without games is never kept. E.g. 1 win, 1 draw,
  // 3 losses: 3 ≤ 2+1, kept; 3 wins, 7 losses: 7 > 6, dropped.
  if (games < uint64_t(std::max(minGames, 1))) return false;
  return t.losses <= 2 * uint64_t(t.wins) + t.draws;
}

int bookMoveWeight(const MoveTally& t, const MoveTally& best) {
  const uint64_t p = points2(t), top = points2(best);
  // Also covers a top of 0, so the division below never divides by zero.
  if (p >= top) return BookWeightMax;
  // This is p·BookWeightMax/top rounded half up; e.g. p 3 against top 10 gives 0.3·BookWeightMax
  // rounded. The clamp keeps every kept move at 1 or more.
  const uint64_t rounded = (p * 2 * BookWeightMax + top) / (2 * top);
  return std::clamp(int(rounded), 1, BookWeightMax);
}

bool buildBookRecords(const std::vector<std::string>& pgnPaths, const BuildOptions& options,
                      std::vector<BookRecord>& out, BuildSummary& summary, std::string& error,
                      void (*progress)(uint64_t bytesDone, uint64_t bytesTotal, uint64_t games)) {
  summary = BuildSummary{};
  // Refuse a missing file before hours of reading the others. Pipes are
  // welcome; only regular files have a size to report.
  uint64_t bytesTotal = 0;
  // Every path is checked before any game is read; a missing path or a directory fails at once,
  // with nothing appended.
  for (const std::string& path : pgnPaths) {
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(st) || std::filesystem::is_directory(st)) {
      error = "cannot open " + path;
      return false;
    }
    if (std::filesystem::is_regular_file(st)) {
      const uintmax_t size = std::filesystem::file_size(path, ec);
      // A size that cannot be read is left out of bytesTotal rather than failing the build.
      if (!ec) bytesTotal += size;
    }
  }

  // addGame sets up and plays games on the global game record, castling geometry and Chess960
  // switch; they are restored below, also when a file fails to open.
  const GameRecord savedGame = game;
  const CastlingGeometry savedCastling = castling;
  const int saved960 = chess960;
  TallyTable table;
  PgnGame pgn;
  std::vector<uint64_t> seen;
  uint64_t bytesBefore = 0;
  bool opened = true;
  for (const std::string& path : pgnPaths) {
    // A file can still fail here after passing the check above; the tallies so far are then
    // discarded and out is left unchanged.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
      error = "cannot open " + path;
      opened = false;
      break;
    }
    // With several files each example begins with its file name, as in "a.pgn game 12"; game
    // numbers restart at 1 in each file.
    const std::string prefix =
        pgnPaths.size() > 1 ? std::filesystem::path(path).filename().string() + " " : "";
    PgnReader reader = makePgnReader(file);
    for (uint64_t number = 1; readPgnGame(reader, pgn); ++number) {
      ++summary.gamesRead;
      addGame(pgn, prefix + "game " + std::to_string(number), options, table, summary, seen);
      // bytesBefore holds the bytes of the files already finished, so the count runs on across
      // files.
      if (progress && summary.gamesRead % ProgressEveryGames == 0)
        progress(bytesBefore + reader.offset, bytesTotal, summary.gamesRead);
    }
    bytesBefore += reader.offset;
    std::fclose(file);
  }
  game = savedGame;
  castling = savedCastling;
  chess960 = saved960;
  if (!opened) return false;

  emitRecords(table, options.minGames, out, summary);
  if (progress) progress(bytesBefore, bytesTotal, summary.gamesRead);
  return true;
}
