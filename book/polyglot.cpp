/*
 * Turns a polyglot opening book into this engine's book records by walking the game tree from the
 * start position. Each position's polyglot key is found by binary search in the sorted file, its
 * book moves are matched to legal moves, weights are rescaled to 1..BookWeightMax, and records are
 * appended under our book key; the walk then plays each kept move on the global search board and
 * recurses. importPolyglot resets the global game and board state before the walk.
 */
#include "book/polyglot.h"

#include <algorithm>
#include <unordered_set>

#include "board/game.h"
#include "board/legalmoves.h"
#include "board/makemove.h"
#include "board/setup.h"
#include "platform/files.h"

namespace {

// Polyglot's piece index: pawn, knight, bishop, rook, queen, king, each
// black then white.
int polyglotPiece(int code) {
  // A white knight gives 2*1+1 = 3, a black king 10; any kind not listed maps to 5.
  int order = 0;
  switch (kindOf(code)) {
    case Pawn: order = 0; break;
    case Knight: order = 1; break;
    case Bishop: order = 2; break;
    case Rook: order = 3; break;
    case Queen: order = 4; break;
    default: order = 5; break;
  }
  return 2 * order + (colorOf(code) == White ? 1 : 0);
}

bool pawnCanTakeEnPassant(const Position& pos, int side, int target) {
  // Only an own pawn on a neighbouring file of that rank is looked for: with a White pawn to take
  // on d6, c5 and e5 are checked.
  const int pawnRank = side == White ? 4 : 3;  // 0-based rank of the taking pawn
  const int own = side == White ? WPawn : BPawn;
  for (int df : {-1, 1}) {
    const int f = fileIndex(target) + df;
    if (f >= 0 && f < 8 && pos.board[makeSquare(f, pawnRank)] == own) return true;
  }
  return false;
}

// Entry `index` starts at byte index*16; false when the read fails.
bool readEntryAt(std::FILE* file, long index, PolyglotEntry& e) {
  uint8_t bytes[PolyglotEntryBytes];
  if (!readBytesAt(file, index * PolyglotEntryBytes, bytes, PolyglotEntryBytes)) return false;
  e = decodePolyglotEntry(bytes);
  return true;
}

// `seen` keeps a position reached again by transposition from being expanded twice; `recorded`
// keeps one record set per our key.
struct Walk {
  std::FILE* file;
  int maxPlies;
  std::unordered_set<uint64_t> seen;      // polyglot keys walked
  std::unordered_set<uint32_t> recorded;  // our keys with records
  std::vector<BookRecord>* out;
  ImportSummary* summary;
};

void walk(Walk& w, PlyState& ps, int ply) {
  Position& pos = position;
  const uint64_t key = polyglotKey(pos, ps);
  // A position already walked is skipped even when a later path reaches it at a smaller ply.
  if (!w.seen.insert(key).second) return;
  const std::vector<PolyglotEntry> entries = readPolyglotEntries(w.file, key);
  // Positions the book lacks end the branch and are not counted.
  if (entries.empty()) return;
  ++w.summary->positions;

  Move legal[MovesPerPly];
  const int n = generateLegalMoves(pos, ps, legal);
  Move moves[MovesPerPly];
  uint16_t weights[MovesPerPly];
  int count = 0;
  uint16_t top = 0;
  for (const PolyglotEntry& e : entries) {
    const Move m = polyglotMoveToOurs(e.move, legal, n);
    if (!m) {
      ++w.summary->unmatched;
      continue;
    }
    // Zero weights and repeats of a move already taken are skipped; a move's first weight wins.
    if (e.weight == 0 || std::find(moves, moves + count, m) != moves + count) continue;
    moves[count] = m;
    weights[count++] = e.weight;
    top = std::max(top, e.weight);
  }
  // A move under half a step of the 1..11 scale is one the book's author
  // hardly ever played: left out rather than raised to 1.
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    // `top` is positive here, since only positive weights are kept. Rounded division: with top
    // 200, weight 200 gives 11, weight 10 gives (110+100)/200 = 1, weight 5 gives 155/200 = 0.
    const int weight = (weights[i] * BookWeightMax + top / 2) / top;
    if (weight < 1) continue;
    moves[kept] = moves[i];
    weights[kept++] = uint16_t(weight);
  }
  count = kept;
  // Positions that differ only in castling or en-passant rights share our
  // key: the first one met gives the records.
  const uint32_t ours = bookKey(ps);
  // A position whose moves all dropped out records nothing and leaves its key free for a later
  // position.
  if (count && w.recorded.insert(ours).second) {
    for (int i = 0; i < count; ++i) w.out->push_back(makeBookRecord(ours, moves[i], weights[i]));
    w.summary->records += count;
  }
  // Stops at the ply limit, or before the search board's ply stack would pass MaxPly.
  if (ply + 1 >= w.maxPlies || ps.plyIndex + 1 >= MaxPly - 1) return;
  for (int i = 0; i < count; ++i) {
    ps.move = moves[i];
    // A null child skips the move, and then there is nothing to unmake.
    PlyState* child = makeMove(pos, ps);
    if (!child) continue;
    walk(w, *child, ply + 1);
    unmakeMove(pos, ps);
  }
}

}  // namespace

// Squares 1..64 are read; a white pawn (index 1) on e2 (rank 1, file 4) uses
// PolyglotRandom[64+8+4] = [76]. Empty and OffBoard squares add nothing.
uint64_t polyglotKey(const Position& pos, const PlyState& ps) {
  uint64_t key = 0;
  for (int sq = 1; sq <= 64; ++sq) {
    const int code = pos.board[sq];
    if (code && code != OffBoard)
      key ^= PolyglotRandom[64 * polyglotPiece(code) + 8 * rankIndex(sq) + fileIndex(sq)];
  }
  // Polyglot orders the rights as our castling index does.
  for (int i = 0; i < CastlingNb; ++i)
    if (ps.flags & CastlingRight[i]) key ^= PolyglotRandom[PolyglotCastleOffset + i];
  const int ep = int(ps.flags & FlagEpMask);
  if (ep && pawnCanTakeEnPassant(pos, ps.side, ep))
    key ^= PolyglotRandom[PolyglotEpOffset + fileIndex(ep)];
  // The turn number is added only with White to move.
  if (ps.side == White) key ^= PolyglotRandom[PolyglotTurnOffset];
  return key;
}

PolyglotEntry decodePolyglotEntry(const uint8_t in[PolyglotEntryBytes]) {
  // Reads `bytes` bytes from offset `at`, most significant first.
  auto be = [&](int at, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | in[at + i];
    return v;
  };
  return {be(0, 8), uint16_t(be(8, 2)), uint16_t(be(10, 2)), uint32_t(be(12, 4))};
}

std::vector<PolyglotEntry> readPolyglotEntries(std::FILE* file, uint64_t key) {
  std::vector<PolyglotEntry> found;
  // Trailing bytes short of a whole entry are ignored.
  const long n = fileLength(file) / PolyglotEntryBytes;
  // The first entry whose key is not below `key`.
  long lo = 0, hi = n;
  PolyglotEntry e{};
  while (lo < hi) {
    const long mid = lo + (hi - lo) / 2;
    // A failed read during the search gives no entries.
    if (!readEntryAt(file, mid, e)) return found;
    if (e.key < key) lo = mid + 1;
    else hi = mid;
  }
  // Equal keys sit together in the sorted file, so the scan stops at the first other key, at the
  // end, or after MovesPerPly entries.
  for (long i = lo; i < n && found.size() < size_t(MovesPerPly); ++i) {
    if (!readEntryAt(file, i, e) || e.key != key) break;
    found.push_back(e);
  }
  return found;
}

Move polyglotMoveToOurs(uint16_t move, const Move* legal, int count) {
  // e2e4 is to file 4 row 3, from file 4 row 1: 4 + (3<<3) + (4<<6) + (1<<9) = 796.
  const int to = makeSquare(move & 7, (move >> 3) & 7);
  const int from = makeSquare((move >> 6) & 7, (move >> 9) & 7);
  const int promo = (move >> 12) & 7;  // 1 knight, 2 bishop, 3 rook, 4 queen
  constexpr int PromoKind[5] = {0, Knight, Bishop, Rook, Queen};
  // Values 5..7 name no piece and match nothing.
  if (promo > 4) return 0;
  for (int i = 0; i < count; ++i) {
    const Move m = legal[i];
    if (moveFrom(m) != from) continue;
    // Castling is matched by direction only: the book target must be a corner file on the king's
    // rank, on the same side as our move's target, as in e1h1 for White's short castling.
    if (m & MoveCastling) {
      // The king "takes" its own rook: the rook stands on the side castled to.
      const bool hSide = fileIndex(to) > fileIndex(from);
      if ((fileIndex(moveTo(m)) > fileIndex(from)) == hSide &&
          rankIndex(to) == rankIndex(from) && kindOf(movingPiece(m)) == King &&
          (fileIndex(to) == 0 || fileIndex(to) == 7))
        return m;
      continue;
    }
    if (moveTo(m) != to) continue;
    // A book move with promo 0 matches a move whose promotion kind is 0.
    if (kindOf(movePromotion(m)) == PromoKind[promo]) return m;
  }
  return 0;
}

bool importPolyglot(std::FILE* file, int maxPlies, std::vector<BookRecord>& out,
                    ImportSummary& summary, std::string& error) {
  summary = ImportSummary{};
  const long size = fileLength(file);
  // An empty file or a size that is no multiple of 16 cannot be a polyglot book.
  if (size <= 0 || size % PolyglotEntryBytes != 0) {
    error = "no polyglot book: its size " + std::to_string(size) +
            " is not a positive multiple of 16";
    return false;
  }
  // chess960 is cleared and the global game reset to the start position, since the walk plays on
  // the global board.
  chess960 = 0;
  setStartPosition();
  newGame();
  loadSearchBoard(position);
  Walk w{file, maxPlies, {}, {}, &out, &summary};
  // prepareRootBoard gives the root ply state the walk plays its moves from.
  walk(w, prepareRootBoard(position), 0);
  return true;
}

bool importPolyglot(const std::string& path, int maxPlies, std::vector<BookRecord>& out,
                    ImportSummary& summary, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error = "cannot open " + path;
    return false;
  }
  const bool ok = importPolyglot(file, maxPlies, out, summary, error);
  std::fclose(file);
  // The file is closed on both outcomes; inner errors get the path in front.
  if (!ok) error = path + ": " + error;
  return ok;
}
