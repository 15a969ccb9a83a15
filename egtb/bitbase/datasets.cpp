/*
 * Keeps the loaded bitbases and answers probes from them. Datasets sit in a fixed array, filled in
 * load order and found by material key through an open-addressed table. loadDatasetBytes files
 * each .tbe entry under the dataset, side to move and segment number its name gives. A probe is
 * checked by validate, its colours are normalised, and the stored segment is read through
 * bitbaseSlot from either king. When that side's segment is absent or an en-passant capture is
 * possible, derive plays every legal move on a small board and probes the results, recursing down
 * to DeriveDepth.
 */
#include "egtb/bitbase/datasets.h"

#include <string>
#include <utility>

#include "egtb/bitbase/tbefile.h"
#include "platform/folders.h"

namespace {

// hashOf keeps the top ten bits of a 32-bit product, so its values 0 to 1023 match the table.
constexpr int TableSize = 1024;  // twice the slots: short probe runs
// Positions deep the answer of a position may be derived from its moves:
// a missing side, then a capture into another dataset that lacks the side
// too, or a double step that allows an en-passant capture.
constexpr int DeriveDepth = 3;

struct Manager {
  BitbaseDataset datasets[BitbaseDatasetSlots];
  int32_t slotOf[TableSize];  // slot + 1, 0 empty
  // datasets[0..loaded) are in use, in load order.
  int32_t loaded;
  // The largest piece count of any loaded entry; probes with more pieces stop early.
  int32_t maxPieces;
};

Manager manager;

uint32_t hashOf(uint32_t key) { return (key * 2654435761u) >> 22; }

// Linear probing: an entry with the key answers; an occupied entry of another key moves on; the
// first empty entry ends the search, and with create the next free dataset takes it. Null when the
// key is absent or every dataset slot is used.
BitbaseDataset* lookup(uint32_t key, bool create) {
  for (uint32_t h = hashOf(key);; h = (h + 1) % TableSize) {
    const int32_t slot = manager.slotOf[h];
    if (slot && manager.datasets[slot - 1].key == key) return &manager.datasets[slot - 1];
    if (slot) continue;
    if (!create || manager.loaded == BitbaseDatasetSlots) return nullptr;
    BitbaseDataset& d = manager.datasets[manager.loaded++];
    d.key = key;
    manager.slotOf[h] = manager.loaded;
    return &d;
  }
}

// ------------------------------------------------------------ entry names

struct EntryName {
  uint32_t key;
  int32_t pieces;
  bool pawns;
  int side;  // 0 White to move
  int number;
  bool blackReference;
};

int codeOfLetter(char c) {
  switch (c) {
    case 'q': return BbWhiteQueen;
    case 'r': return BbWhiteRook;
    case 'b': return BbWhiteBishop;
    case 'n': return BbWhiteKnight;
    case 'p': return BbWhitePawn;
    default: return 0;
  }
}

// "kqkr.wtm0w": the material, then three or four characters, the segment
// number and the reference king's letter.
bool parseEntryName(const std::string& name, EntryName& out) {
  const size_t dot = name.find('.');
  // The material takes 2 to BitbaseNamePiecesMax letters, and the name must leave room after it
  // for the dot, a three-character prefix, a digit and the king letter.
  if (dot == std::string::npos || dot < 2 || dot > size_t(BitbaseNamePiecesMax) ||
      name[0] != 'k' || name.size() < dot + 6)
    return false;
  uint8_t counts[BitbaseCodeNb] = {};
  int kings = 0;
  out.pawns = false;
  for (size_t i = 0; i < dot; ++i) {
    if (name[i] == 'k') {
      ++kings;
      continue;
    }
    const int code = codeOfLetter(name[i]);
    if (!code) return false;
    out.pawns |= code == BbWhitePawn;
    // Letters after the second k are Black's: "kqkr" counts a White queen and a Black rook.
    ++counts[code + (kings == 2 ? BitbaseColourShift : 0)];
  }
  if (kings != 2) return false;
  out.key = materialKeyOfCounts(counts);
  // The letters before the dot, kings included: 4 for "kqkr".
  out.pieces = int32_t(dot);

  // Read from the end, so that the number may follow "wtm" or four
  // characters of any kind.
  const size_t last = name.size() - 1;
  if (name[last] != 'w' && name[last] != 'b') return false;
  size_t digits = last;
  while (digits > dot + 1 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
  const size_t prefix = digits - dot - 1;
  // No digit, or a prefix other than three or four characters, refuses the name. In "kqkr.wtm12b"
  // the digits start at 8, the prefix is 3, the number 12, the reference Black's king.
  if (digits == last || prefix < 3 || prefix > 4) return false;
  int number = 0;
  for (size_t i = digits; i < last; ++i) {
    number = number * 10 + (name[i] - '0');
    // Capped at BitbaseSegmentNumberMax, which bounds the later resize of the parts.
    if (number > BitbaseSegmentNumberMax) return false;
  }
  out.number = number;
  out.blackReference = name[last] == 'b';
  // Side 1, Black to move, whenever "wtm" appears nowhere in the name.
  out.side = name.find("wtm") != std::string::npos ? 0 : 1;
  return true;
}

// --------------------------------------------------------- the small board

struct Board {
  uint8_t at[64];  // bitbase codes
  uint8_t ep;
  bool whiteToMove;
};

// Unlike isWhiteCode and isBlackCode, these count the kings.
bool white(int code) { return code >= BbWhiteKing && code <= BbWhitePawn; }
bool black(int code) { return code >= BbBlackKing && code <= BbBlackPawn; }
bool ownedBy(int code, bool whiteSide) { return whiteSide ? white(code) : black(code); }
// Maps Black codes to White's kind; 0 stays 0.
int kindOf(int code) { return code > BbWhitePawn ? code - BitbaseColourShift : code; }

// The square (df, dr) away from s, -1 off the board.
int step(int s, int df, int dr) {
  const int f = (s & 7) + df, r = (s >> 3) + dr;
  return f < 0 || f > 7 || r < 0 || r > 7 ? -1 : f + 8 * r;
}

constexpr int KnightSteps[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                   {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
constexpr int KingSteps[8][2] = {{1, 0},   {1, 1},   {0, 1},  {-1, 1},
                                 {-1, 0},  {-1, -1}, {0, -1}, {1, -1}};

bool attacked(const Board& b, int s, bool byWhite) {
  const int side = byWhite ? 0 : BitbaseColourShift;
  // A White pawn attacks from one rank below s, a Black pawn from one rank above.
  const int pawnRank = byWhite ? -1 : 1;  // attackers stand behind, seen from them
  for (int df : {-1, 1}) {
    const int from = step(s, df, pawnRank);
    if (from >= 0 && b.at[from] == BbWhitePawn + side) return true;
  }
  for (const auto& d : KnightSteps) {
    const int from = step(s, d[0], d[1]);
    if (from >= 0 && b.at[from] == BbWhiteKnight + side) return true;
  }
  // The eight king steps double as the ray directions of the sliders.
  for (const auto& d : KingSteps) {
    const int from = step(s, d[0], d[1]);
    if (from >= 0 && b.at[from] == BbWhiteKing + side) return true;
    // Sliders along the same direction: diagonal ones for bishops.
    const bool diagonal = d[0] != 0 && d[1] != 0;
    // Walks the ray from its first square; the first piece met ends it, and it attacks only if it
    // is a queen or the fitting slider of that colour.
    for (int t = from; t >= 0; t = step(t, d[0], d[1])) {
      const int c = b.at[t];
      if (c == BbEmpty) continue;
      if (c == BbWhiteQueen + side || c == (diagonal ? BbWhiteBishop : BbWhiteRook) + side)
        return true;
      break;
    }
  }
  return false;
}

int kingOf(const Board& b, bool whiteSide) {
  for (int s = 0; s < 64; ++s)
    if (b.at[s] == (whiteSide ? BbWhiteKing : BbBlackKing)) return s;
  return -1;
}

Board boardOf(const BitbasePlacement& p) {
  Board b{};
  b.at[p.whiteKing] = BbWhiteKing;
  b.at[p.blackKing] = BbBlackKing;
  for (int i = 0; i < p.count; ++i) b.at[p.square[i]] = p.code[i];
  b.ep = p.ep;
  b.whiteToMove = p.whiteToMove != 0;
  return b;
}

// Pieces come in square order; any past BitbaseExtraMax are dropped.
BitbasePlacement placementOf(const Board& b) {
  BitbasePlacement p{};
  p.whiteToMove = b.whiteToMove;
  p.ep = b.ep;
  for (int s = 0; s < 64; ++s) {
    const int c = b.at[s];
    if (c == BbWhiteKing) p.whiteKing = uint8_t(s);
    else if (c == BbBlackKing) p.blackKing = uint8_t(s);
    else if (c && p.count < BitbaseExtraMax)
      p.code[p.count] = uint8_t(c), p.square[p.count++] = uint8_t(s);
  }
  return p;
}

// Whether a pawn of the side to move can take on the en-passant target:
// one that stands beside the pawn that has just passed it.
bool epCapturable(const BitbasePlacement& p) {
  // White to move with target e6 (44): a White pawn on d5 or f5 (35, 37) can take.
  if (!p.ep) return false;
  const int behind = p.whiteToMove ? -1 : 1;  // rank of the capturer, from the target
  const int pawn = p.whiteToMove ? BbWhitePawn : BbBlackPawn;
  for (int i = 0; i < p.count; ++i)
    if (p.code[i] == pawn)
      for (int df : {-1, 1})
        if (step(p.ep, df, behind) == p.square[i]) return true;
  return false;
}

// ----------------------------------------------------------------- probing

int32_t probePlacement(BitbasePlacement p, int depth, bool derived);

// What the legal moves tried so far lead to, for the side making them.
struct Outcome {
  bool anyMove = false, unknown = false, draw = false, win = false;
};

void tryMove(const Board& before, int from, int to, int newCode, int depth, Outcome& o) {
  Board b = before;
  const int code = b.at[from];
  b.at[to] = uint8_t(newCode ? newCode : code);
  b.at[from] = BbEmpty;
  b.ep = 0;
  if (kindOf(code) == BbWhitePawn) {
    // An en-passant capture removes the pawn behind the target: White taking on e6 removes e5.
    if (to == before.ep && before.ep) b.at[to + (before.whiteToMove ? -8 : 8)] = BbEmpty;
    // A double step sets the target between the squares: e2 (12) to e4 (28) gives e3 (20).
    if (to - from == 16 || from - to == 16) b.ep = uint8_t((from + to) / 2);
  }
  const int king = kingOf(b, before.whiteToMove);
  // A move that leaves the mover's king attacked is not legal and counts for nothing.
  if (king < 0 || attacked(b, king, !before.whiteToMove)) return;
  b.whiteToMove = !before.whiteToMove;
  o.anyMove = true;
  // The value is for the opponent, who moves next: its loss is the mover's win.
  const int32_t v = probePlacement(placementOf(b), depth - 1, true);
  if (v == BitbaseLoss) o.win = true;
  else if (v == BitbaseUnknown) o.unknown = true;
  else if (v == BitbaseDraw) o.draw = true;
}

// The answer from the positions after each legal move.
int32_t derive(const BitbasePlacement& p, int depth) {
  // Each recursion through tryMove spends one level, so a probe looks at most DeriveDepth plies
  // ahead.
  if (depth <= 0) return BitbaseUnknown;
  const Board b = boardOf(p);
  const bool us = b.whiteToMove;
  Outcome o;
  // One winning move settles the answer, so the search stops there.
  for (int from = 0; from < 64 && !o.win; ++from) {
    const int code = b.at[from];
    if (!ownedBy(code, us)) continue;
    const int kind = kindOf(code);
    // Any square but the own pieces' and the kings'.
    auto target = [&](int to) {
      // Kings are never captured.
      return to >= 0 && !ownedBy(b.at[to], us) && kindOf(b.at[to]) != BbWhiteKing;
    };
    if (kind == BbWhitePawn) {
      const int dr = us ? 1 : -1;
      // On its seventh rank every pawn move promotes, to each of the four codes from the queen on:
      // queen, rook, bishop, knight.
      const bool promotes = (from >> 3) == (us ? 6 : 1);
      const int queen = us ? BbWhiteQueen : BbBlackQueen;
      auto pawnMove = [&](int to) {
        if (!promotes) return tryMove(b, from, to, 0, depth, o);
        for (int c = queen; c < queen + 4; ++c) tryMove(b, from, to, c, depth, o);
      };
      const int one = step(from, 0, dr);
      if (one >= 0 && b.at[one] == BbEmpty) {
        pawnMove(one);
        const int two = step(one, 0, dr);
        // A double step needs the start rank and both squares empty; from there the second square
        // is always on the board.
        if ((from >> 3) == (us ? 1 : 6) && b.at[two] == BbEmpty) pawnMove(two);
      }
      for (int df : {-1, 1}) {
        const int to = step(from, df, dr);
        if (to < 0) continue;
        // The target square is empty, so en passant is tested apart from ordinary captures.
        if ((b.at[to] != BbEmpty && target(to)) || (to == b.ep && b.ep)) pawnMove(to);
      }
    } else if (kind == BbWhiteKnight || kind == BbWhiteKing) {
      const int(*steps)[2] = kind == BbWhiteKnight ? KnightSteps : KingSteps;
      for (int i = 0; i < 8; ++i) {
        const int to = step(from, steps[i][0], steps[i][1]);
        if (target(to)) tryMove(b, from, to, 0, depth, o);
      }
    } else {
      for (const auto& d : KingSteps) {
        const bool diagonal = d[0] != 0 && d[1] != 0;
        if ((kind == BbWhiteBishop && !diagonal) || (kind == BbWhiteRook && diagonal)) continue;
        // A slider goes on until its own piece, a king or the edge, and stops after taking.
        for (int to = step(from, d[0], d[1]); target(to); to = step(to, d[0], d[1])) {
          tryMove(b, from, to, 0, depth, o);
          if (b.at[to] != BbEmpty) break;
        }
      }
    }
  }
  if (o.win) return BitbaseWin;
  // No legal move: mate is a loss, stalemate a draw.
  if (!o.anyMove) {
    const int king = kingOf(b, us);
    return attacked(b, king, !us) ? BitbaseLoss : BitbaseDraw;
  }
  // Without a win, one unknown leaves the whole answer unknown; otherwise it is a draw if any move
  // draws, else every move loses.
  if (o.unknown) return BitbaseUnknown;
  return o.draw ? BitbaseDraw : BitbaseLoss;
}

// The stored answer when the side to move has the segment the position
// falls in, indexed from either king; -2 when it has none.
int32_t stored(const BitbaseDataset& d, const BitbasePlacement& p) {
  // parts[0] holds the White-to-move segments, as loading files them.
  const std::vector<BitbasePart>& parts = d.parts[p.whiteToMove ? 0 : 1];
  for (bool whiteReference : {true, false}) {
    const BitbaseSlot slot = bitbaseSlot(p, whiteReference);
    if (slot.segment < 0 || size_t(slot.segment) >= parts.size()) continue;
    const BitbasePart& part = parts[size_t(slot.segment)];
    // Only a loaded segment indexed from that same king can serve.
    if (part.segment.levels.empty() || part.blackReference == whiteReference) continue;
    return walkSegment(part.segment, slot.index);
  }
  return -2;
}

bool minor(int code) { return kindOf(code) == BbWhiteBishop || kindOf(code) == BbWhiteKnight; }

bool anySegment(const std::vector<BitbasePart>& parts) {
  for (const BitbasePart& part : parts)
    if (!part.segment.levels.empty()) return true;
  return false;
}

int32_t probePlacement(BitbasePlacement p, int depth, bool derived) {
  // After a move in derive, bare kings, or king and one bishop or knight against a king, are drawn
  // without a table.
  if (derived && (p.count == 0 || (p.count == 1 && minor(p.code[0])))) return BitbaseDraw;
  // More pieces than any loaded dataset holds cannot be found.
  if (p.count == 0 || p.count + 2 > manager.maxPieces || p.count + 2 > BitbaseIndexedPiecesMax)
    return BitbaseUnknown;
  // An exchange also flips the side to move, so the parts chosen below follow the normalised
  // position.
  normaliseColours(p);
  const BitbaseDataset* d = lookup(materialKey(p), false);
  if (!d) return BitbaseUnknown;
  // When a pawn can take en passant, the stored value, indexed without the target, may not hold,
  // so the answer is derived; otherwise the target is dropped and the stored value used.
  if (!epCapturable(p)) {
    p.ep = 0;
    const int32_t v = stored(*d, p);
    if (v != -2) return v;
  }
  // Most moves lead to the other side's segments: without any, deriving
  // would cost much and rarely find an answer.
  if (!anySegment(d->parts[p.whiteToMove ? 1 : 0])) return BitbaseUnknown;
  return derive(p, depth);
}

// A sane position, its en-passant target kept only when it is one.
bool validate(BitbasePlacement& p) {
  if (p.whiteKing > 63 || p.blackKing > 63 || p.whiteKing == p.blackKing) return false;
  uint64_t used = uint64_t(1) << p.whiteKing | uint64_t(1) << p.blackKing;
  for (int i = 0; i < p.count; ++i) {
    const int c = p.code[i], s = p.square[i];
    if (s > 63 || !(isWhiteCode(c) || isBlackCode(c)) || (used >> s & 1)) return false;
    if (kindOf(c) == BbWhitePawn && (s < 8 || s >= 56)) return false;
    used |= uint64_t(1) << s;
  }
  // The target lies behind a pawn of the side not to move that has just
  // made its double step from the square beyond.
  const int ep = p.ep, dr = p.whiteToMove ? -1 : 1;
  // The target must be empty and on rank 6 (index 5) with White to move, or on rank 3 with Black
  // to move.
  bool sound = ep >= 16 && ep < 48 && (ep >> 3) == (p.whiteToMove ? 5 : 2) && !(used >> ep & 1);
  if (sound) {
    // For e6 with White to move, pawn is e5, which must hold a Black pawn, and start is e7, which
    // must be empty.
    const int pawn = step(ep, 0, dr), start = step(ep, 0, -dr);
    sound = !(used >> start & 1);
    bool found = false;
    for (int i = 0; i < p.count; ++i)
      found |= p.square[i] == pawn && p.code[i] == (p.whiteToMove ? BbBlackPawn : BbWhitePawn);
    sound = sound && found;
  }
  // An unsound target is dropped; the position itself is still accepted.
  if (!sound) p.ep = 0;
  return true;
}

int32_t probeCodes(int32_t wk, int32_t bk, int32_t wtm, int32_t ep, const int32_t* codes,
                   const int32_t* squares, int n) {
  BitbasePlacement p{};
  if (wk < 0 || wk > 63 || bk < 0 || bk > 63 || ep < 0 || ep > 63) return BitbaseUnknown;
  p.whiteKing = uint8_t(wk);
  p.blackKing = uint8_t(bk);
  p.whiteToMove = wtm ? 1 : 0;
  p.ep = uint8_t(ep);
  for (int i = 0; i < n; ++i) {
    // Code 0 marks an unused argument and is skipped.
    if (codes[i] == 0) continue;
    if (codes[i] < 0 || codes[i] >= BitbaseCodeNb || squares[i] < 0 || squares[i] > 63)
      return BitbaseUnknown;
    p.code[p.count] = uint8_t(codes[i]);
    p.square[p.count++] = uint8_t(squares[i]);
  }
  if (!validate(p)) return BitbaseUnknown;
  // Not derived, so the draw shortcut for bare material does not apply to a direct probe.
  return probePlacement(p, DeriveDepth, false);
}

int32_t exists(const int32_t* codes, int n) {
  BitbasePlacement p{};
  for (int i = 0; i < n; ++i) {
    if (codes[i] == 0) continue;
    // Colours may be given either way round; normalising before taking the key finds the dataset.
    if (!(isWhiteCode(codes[i]) || isBlackCode(codes[i]))) return 0;
    p.code[p.count++] = uint8_t(codes[i]);
  }
  if (p.count == 0) return 0;
  normaliseColours(p);
  return lookup(materialKey(p), false) != nullptr;
}

}  // namespace

int32_t loadDatasetBytes(const uint8_t* bytes, size_t size) {
  std::vector<TbeEntry> entries;
  // Returns 0 only when the container cannot be read; entries with bad names or no free dataset
  // are skipped, and the result is still 1.
  if (!parseTbeBytes(bytes, size, entries)) return 0;
  for (TbeEntry& entry : entries) {
    EntryName name;
    if (!parseEntryName(entry.name, name)) continue;
    BitbaseDataset* d = lookup(name.key, true);
    if (!d) continue;
    d->pieces = name.pieces;
    d->pawns = name.pawns;
    std::vector<BitbasePart>& parts = d->parts[name.side];
    // The parts grow to the highest segment number seen; gaps stay empty and count as missing.
    if (parts.size() <= size_t(name.number)) parts.resize(size_t(name.number) + 1);
    BitbasePart& part = parts[size_t(name.number)];
    // An entry whose name matches a loaded one replaces it.
    part.blackReference = name.blackReference;
    // A segment failing segmentIsSound is stored empty, so probes treat it as missing.
    part.segment = segmentIsSound(entry.segment) ? std::move(entry.segment) : BitbaseSegment{};
    if (name.pieces > manager.maxPieces) manager.maxPieces = name.pieces;
  }
  return 1;
}

int32_t LoadDataset(const char* fileName) {
  std::string bytes;
  if (!fileName || !readWholeFile(fileName, bytes)) return 0;
  return loadDatasetBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void UnloadAll() {
  // Only the used datasets need clearing; the table is emptied whole, so lookups start afresh.
  for (int i = 0; i < manager.loaded; ++i) manager.datasets[i] = BitbaseDataset{};
  for (int32_t& s : manager.slotOf) s = 0;
  manager.loaded = 0;
  manager.maxPieces = 0;
}

int32_t GetChecksumCond(const char* fileName) {
  std::string bytes;
  if (!fileName || !readWholeFile(fileName, bytes)) return TbeUnreadable;
  return tbeCondition(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

int32_t GetMaxNumberOfPiecesLoaded() { return manager.maxPieces; }

int64_t GetMemoryConsumption() {
  // Counts the manager and the vectors' capacities, an estimate of the memory held.
  int64_t bytes = sizeof manager;
  for (int i = 0; i < manager.loaded; ++i)
    for (const std::vector<BitbasePart>& parts : manager.datasets[i].parts) {
      bytes += int64_t(parts.capacity() * sizeof(BitbasePart));
      for (const BitbasePart& part : parts) {
        bytes += int64_t(part.segment.levels.capacity() * sizeof(BitbaseLevel));
        for (const BitbaseLevel& level : part.segment.levels)
          bytes += int64_t(level.words.capacity() * sizeof(uint32_t));
      }
    }
  return bytes;
}

const BitbaseDataset* findDataset(uint32_t key) { return lookup(key, false); }

// The number is the piece count with both kings, so Exists3 takes one code.
int32_t Exists3(int32_t c1) { return exists(&c1, 1); }
int32_t Exists4(int32_t c1, int32_t c2) {
  const int32_t c[] = {c1, c2};
  return exists(c, 2);
}
int32_t Exists5(int32_t c1, int32_t c2, int32_t c3) {
  const int32_t c[] = {c1, c2, c3};
  return exists(c, 3);
}
int32_t Exists6(int32_t c1, int32_t c2, int32_t c3, int32_t c4) {
  const int32_t c[] = {c1, c2, c3, c4};
  return exists(c, 4);
}

// The same numbering: Probe3 names one piece besides the kings, with ep 0 for none.
int32_t Probe3(int32_t wk, int32_t bk, int32_t wtm, int32_t ep, int32_t c1, int32_t s1) {
  return probeCodes(wk, bk, wtm, ep, &c1, &s1, 1);
}
int32_t Probe4(int32_t wk, int32_t bk, int32_t wtm, int32_t ep, int32_t c1, int32_t s1,
               int32_t c2, int32_t s2) {
  const int32_t c[] = {c1, c2}, s[] = {s1, s2};
  return probeCodes(wk, bk, wtm, ep, c, s, 2);
}
int32_t Probe5(int32_t wk, int32_t bk, int32_t wtm, int32_t ep, int32_t c1, int32_t s1,
               int32_t c2, int32_t s2, int32_t c3, int32_t s3) {
  const int32_t c[] = {c1, c2, c3}, s[] = {s1, s2, s3};
  return probeCodes(wk, bk, wtm, ep, c, s, 3);
}
int32_t Probe6(int32_t wk, int32_t bk, int32_t wtm, int32_t ep, int32_t c1, int32_t s1,
               int32_t c2, int32_t s2, int32_t c3, int32_t s3, int32_t c4, int32_t s4) {
  const int32_t c[] = {c1, c2, c3, c4}, s[] = {s1, s2, s3, s4};
  return probeCodes(wk, bk, wtm, ep, c, s, 4);
}
