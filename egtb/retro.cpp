// Retrograde analysis over a dense index. One pass generates the moves of
// every position: moves that capture or promote leave the material and take
// their value from a smaller table, the others are only counted. Then the
// decided positions are taken level by level (level = plies to mate) and
// their predecessors found by moving pieces backwards: a predecessor of a
// loss is a win one ply longer; a predecessor whose last counted move turns
// out to be a win for the opponent is a loss. Whatever stays open is a draw.
#include "egtb/retro.h"

#include <algorithm>
#include <cstddef>

#include "board/types.h"

namespace {

// ----------------------------------------------------------------- geometry

// Squares here are 0..63 (a1 = 0), the engine's square minus one.
struct Geometry {
  uint64_t king[64];
  uint64_t knight[64];
  uint64_t pawnAttack[ColorNb][64];
  uint64_t between[64][64];  // squares strictly between two squares on a line
  uint8_t line[64][64];      // 1 same rank or file, 2 same diagonal, 0 neither
  // The eight symmetries of the board: bit 0 turns files, bit 1 ranks,
  // bit 2 swaps files and ranks.
  uint8_t transform[8][64];
  uint8_t toTriangle[64];  // a symmetry that brings the square into a1-d1-d4
};

constexpr int Transpose = 4;

constexpr int Steps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
constexpr int KnightSteps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2},
                                   {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};

bool onBoard(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

Geometry makeGeometry() {
  Geometry g{};
  for (int s = 0; s < 64; ++s) {
    const int f = s & 7, r = s >> 3;
    for (int x = 7; x >= 0; --x) {
      int tf = x & 1 ? 7 - f : f, tr = x & 2 ? 7 - r : r;
      if (x & Transpose) std::swap(tf, tr);
      g.transform[x][s] = uint8_t(tf + 8 * tr);
      if (tf <= 3 && tr <= tf) g.toTriangle[s] = uint8_t(x);
    }
    for (const auto& d : Steps)
      if (onBoard(f + d[0], r + d[1])) g.king[s] |= 1ull << (s + d[0] + 8 * d[1]);
    for (const auto& d : KnightSteps)
      if (onBoard(f + d[0], r + d[1])) g.knight[s] |= 1ull << (s + d[0] + 8 * d[1]);
    for (int c = 0; c < ColorNb; ++c) {
      const int dr = c == White ? 1 : -1;
      for (int df = -1; df <= 1; df += 2)
        if (onBoard(f + df, r + dr)) g.pawnAttack[c][s] |= 1ull << (s + df + 8 * dr);
    }
    for (int d = 0; d < 8; ++d) {
      uint64_t passed = 0;
      for (int nf = f + Steps[d][0], nr = r + Steps[d][1]; onBoard(nf, nr);
           nf += Steps[d][0], nr += Steps[d][1]) {
        const int t = nf + 8 * nr;
        g.between[s][t] = passed;
        g.line[s][t] = d < 4 ? 1 : 2;
        passed |= 1ull << t;
      }
    }
  }
  return g;
}

const Geometry& geometry() {
  static const Geometry g = makeGeometry();
  return g;
}

// ----------------------------------------------------------------- material

constexpr char KindOrder[] = "qrbnp";

int kindOfLetter(char c) {
  switch (c) {
    case 'k': return King;
    case 'q': return Queen;
    case 'r': return Rook;
    case 'b': return Bishop;
    case 'n': return Knight;
    case 'p': return Pawn;
    default: return Empty;
  }
}

int orderOfKind(int kind) {
  for (int i = 0; KindOrder[i]; ++i)
    if (kindOfLetter(KindOrder[i]) == kind) return i;
  return 9;
}

bool parseName(std::string_view name, RetroTable& t, std::string& error) {
  const size_t second = name.find('k', 1);
  if (name.size() < 3 || name.size() > RetroPiecesMax || name[0] != 'k' ||
      second == std::string_view::npos) {
    error = "not a material of 3 or 4 pieces with two kings: " + std::string(name);
    return false;
  }
  t.name = std::string(name);
  t.pieceCount = int(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    const int kind = kindOfLetter(name[i]);
    const bool kingPlace = i == 0 || i == second;
    if (kind == Empty || (kind == King) != kingPlace) {
      error = "unexpected letter in material " + std::string(name);
      return false;
    }
    if (!kingPlace && i - 1 != 0 && i - 1 != second &&
        orderOfKind(kind) < orderOfKind(kindOfLetter(name[i - 1]))) {
      error = "pieces of a side must come in the order qrbnp: " + std::string(name);
      return false;
    }
    t.pieces[i] = uint8_t(makePiece(i < second ? White : Black, kind));
  }
  // The index has no en-passant square, so pawns may stand on one side only.
  if (name.find('p') < second && name.find('p', second) != std::string_view::npos) {
    error = "pawns on both sides are not supported: " + std::string(name);
    return false;
  }
  return true;
}

uint32_t power64(int n) { return 1u << (6 * n); }

// The name of a set of piece codes, White's half first unless `blackFirst`.
std::string materialName(const int* codes, int count, bool blackFirst) {
  std::string half[ColorNb] = {"k", "k"};
  for (int o = 0; KindOrder[o]; ++o)
    for (int i = 0; i < count; ++i)
      if (kindOf(codes[i]) == kindOfLetter(KindOrder[o]))
        half[colorOf(codes[i])] += KindOrder[o];
  return blackFirst ? half[Black] + half[White] : half[White] + half[Black];
}

// ----------------------------------------------------------------- positions

struct Board {
  int sq[RetroPiecesMax];
  int side;
  uint64_t occ;
};

inline Board decode(const RetroTable& t, uint32_t index) {
  Board b{};
  for (int i = t.pieceCount - 1; i >= 0; --i) {
    b.sq[i] = int(index & 63);
    index >>= 6;
  }
  b.side = int(index);
  for (int i = 0; i < t.pieceCount; ++i) b.occ |= 1ull << b.sq[i];
  return b;
}

inline uint32_t encode(const RetroTable& t, const Board& b) {
  uint32_t index = uint32_t(b.side);
  for (int i = 0; i < t.pieceCount; ++i) index = index << 6 | uint32_t(b.sq[i]);
  return index;
}

bool hasPawns(const RetroTable& t) {
  for (int i = 0; i < t.pieceCount; ++i)
    if (kindOf(t.pieces[i]) == Pawn) return true;
  return false;
}

// Without pawns a position and its mirror images share a value, so only one
// of them is solved: the smallest index among the images whose first king
// stands in a1-d1-d4 (two of them when that king is on the diagonal).
inline uint32_t canonicalIndex(const Geometry& g, const RetroTable& t, const Board& b,
                               bool symmetric) {
  if (!symmetric) return encode(t, b);
  const uint8_t* turn = g.transform[g.toTriangle[b.sq[0]]];
  uint32_t index = uint32_t(b.side);
  for (int i = 0; i < t.pieceCount; ++i) index = index << 6 | turn[b.sq[i]];
  const int king = turn[b.sq[0]];
  if ((king & 7) != (king >> 3)) return index;
  const uint8_t* swap = g.transform[Transpose];
  uint32_t other = uint32_t(b.side);
  for (int i = 0; i < t.pieceCount; ++i) other = other << 6 | swap[turn[b.sq[i]]];
  return other < index ? other : index;
}

bool attacks(const Geometry& g, int code, int from, int target, uint64_t occ) {
  switch (kindOf(code)) {
    case King: return (g.king[from] >> target) & 1;
    case Knight: return (g.knight[from] >> target) & 1;
    case Pawn: return (g.pawnAttack[colorOf(code)][from] >> target) & 1;
    case Bishop: return g.line[from][target] == 2 && !(g.between[from][target] & occ);
    case Rook: return g.line[from][target] == 1 && !(g.between[from][target] & occ);
    case Queen: return g.line[from][target] != 0 && !(g.between[from][target] & occ);
    default: return false;
  }
}

// Whether `color`'s pieces attack `target`; `skip` is a captured piece.
bool attackedBy(const Geometry& g, const RetroTable& t, const Board& b, int color, int target,
                uint64_t occ, int skip) {
  for (int i = 0; i < t.pieceCount; ++i)
    if (i != skip && colorOf(t.pieces[i]) == color && attacks(g, t.pieces[i], b.sq[i], target, occ))
      return true;
  return false;
}

int kingSlot(const RetroTable& t, int color) {
  for (int i = 0; i < t.pieceCount; ++i)
    if (t.pieces[i] == makePiece(color, King)) return i;
  return -1;
}

bool isLegalPlacement(const Geometry& g, const RetroTable& t, const Board& b) {
  if (__builtin_popcountll(b.occ) != t.pieceCount) return false;
  for (int i = 0; i < t.pieceCount; ++i)
    if (kindOf(t.pieces[i]) == Pawn && (b.sq[i] < 8 || b.sq[i] >= 56)) return false;
  const int other = b.side ^ 1;
  return !attackedBy(g, t, b, b.side, b.sq[kingSlot(t, other)], b.occ, -1);
}

struct MoveRecord {
  int piece;      // slot that moves
  int to;
  int captured;   // slot taken, or -1
  int promotion;  // kind, or 0
};

// Calls visit(move) for every legal move of the side to move; returns how
// many there were.
template <class Visit>
int forEachMove(const Geometry& g, const RetroTable& t, const Board& b, Visit&& visit) {
  const int us = b.side;
  const int kingSq = b.sq[kingSlot(t, us)];
  uint64_t own = 0;
  int slotAt[64];
  for (int i = 0; i < t.pieceCount; ++i) {
    slotAt[b.sq[i]] = i;
    if (colorOf(t.pieces[i]) == us) own |= 1ull << b.sq[i];
  }
  int count = 0;
  auto tryMove = [&](int i, int to, int promotion) {
    const int captured = (b.occ >> to) & 1 ? slotAt[to] : -1;
    const uint64_t occ = (b.occ & ~(1ull << b.sq[i])) | 1ull << to;
    Board after = b;
    after.sq[i] = to;
    const int target = kindOf(t.pieces[i]) == King ? to : kingSq;
    if (attackedBy(g, t, after, us ^ 1, target, occ, captured)) return;
    ++count;
    visit(MoveRecord{i, to, captured, promotion});
  };
  for (int i = 0; i < t.pieceCount; ++i) {
    const int code = t.pieces[i];
    if (colorOf(code) != us) continue;
    const int from = b.sq[i];
    const int kind = kindOf(code);
    if (kind == King || kind == Knight) {
      uint64_t targets = (kind == King ? g.king[from] : g.knight[from]) & ~own;
      for (; targets; targets &= targets - 1) tryMove(i, __builtin_ctzll(targets), 0);
    } else if (kind == Pawn) {
      const int forward = us == White ? 8 : -8;
      const int lastRank = us == White ? 7 : 0;
      auto pawnTo = [&](int to) {
        if ((to >> 3) != lastRank) {
          tryMove(i, to, 0);
          return;
        }
        for (int promo : {Queen, Rook, Bishop, Knight}) tryMove(i, to, promo);
      };
      const int one = from + forward;
      if (!((b.occ >> one) & 1)) {
        pawnTo(one);
        const int startRank = us == White ? 1 : 6;
        if ((from >> 3) == startRank && !((b.occ >> (one + forward)) & 1)) pawnTo(one + forward);
      }
      uint64_t takes = g.pawnAttack[us][from] & b.occ & ~own;
      for (; takes; takes &= takes - 1) pawnTo(__builtin_ctzll(takes));
    } else {
      for (int d = kind == Bishop ? 4 : 0; d < (kind == Rook ? 4 : 8); ++d) {
        for (int f = (from & 7) + Steps[d][0], r = (from >> 3) + Steps[d][1]; onBoard(f, r);
             f += Steps[d][0], r += Steps[d][1]) {
          const int to = f + 8 * r;
          if ((own >> to) & 1) break;
          tryMove(i, to, 0);
          if ((b.occ >> to) & 1) break;
        }
      }
    }
  }
  return count;
}

// Calls visit(board) for every position of the table from which the side
// that just moved reached `b` by a move that neither captured nor promoted.
template <class Visit>
void forEachPredecessor(const Geometry& g, const RetroTable& t, const Board& b, Visit&& visit) {
  const int mover = b.side ^ 1;
  Board before = b;
  before.side = mover;
  auto emit = [&](int i, int from) {
    before.sq[i] = from;
    visit(before);
    before.sq[i] = b.sq[i];
  };
  for (int i = 0; i < t.pieceCount; ++i) {
    const int code = t.pieces[i];
    if (colorOf(code) != mover) continue;
    const int at = b.sq[i];
    const int kind = kindOf(code);
    if (kind == King || kind == Knight) {
      uint64_t froms = (kind == King ? g.king[at] : g.knight[at]) & ~b.occ;
      for (; froms; froms &= froms - 1) emit(i, __builtin_ctzll(froms));
    } else if (kind == Pawn) {
      const int back = mover == White ? -8 : 8;
      const int rank = mover == White ? at >> 3 : 7 - (at >> 3);  // as the mover sees it
      if (rank < 2 || ((b.occ >> (at + back)) & 1)) continue;
      emit(i, at + back);
      if (rank == 3 && !((b.occ >> (at + 2 * back)) & 1)) emit(i, at + 2 * back);
    } else {
      for (int d = kind == Bishop ? 4 : 0; d < (kind == Rook ? 4 : 8); ++d) {
        for (int f = (at & 7) + Steps[d][0], r = (at >> 3) + Steps[d][1]; onBoard(f, r);
             f += Steps[d][0], r += Steps[d][1]) {
          const int from = f + 8 * r;
          if ((b.occ >> from) & 1) break;
          emit(i, from);
        }
      }
    }
  }
}

// ------------------------------------------------------------------ exits

// Where a capture and/or a promotion leads: a table (possibly with the
// colours swapped and the board turned) and the slot there of each piece.
struct Exit {
  bool kingsOnly;
  const RetroTable* table;
  bool flipped;
  int slot[RetroPiecesMax];  // -1 for the captured piece
};

constexpr int PromotionKinds[4] = {Queen, Rook, Bishop, Knight};

int promotionIndex(int kind) {
  for (int i = 0; i < 4; ++i)
    if (PromotionKinds[i] == kind) return i;
  return 0;
}

// Exits by captured slot + 1 (0 none), promoting slot + 1 (0 none) and
// promotion kind.
struct ExitSet {
  Exit exit[RetroPiecesMax + 1][RetroPiecesMax + 1][4];
};

const RetroTable* findTable(const std::vector<RetroTable>& known, const std::string& name) {
  for (const RetroTable& t : known)
    if (t.name == name) return &t;
  return nullptr;
}

int32_t sideMaterial(const int* codes, int count, int color) {
  int32_t sum = 0;
  for (int i = 0; i < count; ++i)
    if (colorOf(codes[i]) == color) sum += MaterialValue[codes[i]];
  return sum;
}

// The codes left after a capture and a promotion, or false when the
// combination cannot happen in this material.
bool exitCodes(const RetroTable& t, int captured, int promoter, int kindIdx, int* codes) {
  if (captured >= 0 && kindOf(t.pieces[captured]) == King) return false;
  if (promoter >= 0 && kindOf(t.pieces[promoter]) != Pawn) return false;
  if (captured >= 0 && promoter >= 0 &&
      colorOf(t.pieces[captured]) == colorOf(t.pieces[promoter]))
    return false;
  for (int i = 0; i < t.pieceCount; ++i) {
    codes[i] = t.pieces[i];
    if (i == promoter) codes[i] = makePiece(colorOf(t.pieces[i]), PromotionKinds[kindIdx]);
  }
  return true;
}

// Names of the tables this one leads into, the stronger side first.
std::vector<std::string> exitNames(const RetroTable& t) {
  std::vector<std::string> names;
  for (int c = -1; c < t.pieceCount; ++c)
    for (int p = -1; p < t.pieceCount; ++p)
      for (int k = 0; k < 4; ++k) {
        int codes[RetroPiecesMax];
        if ((c < 0 && p < 0) || (p < 0 && k > 0) || !exitCodes(t, c, p, k, codes)) continue;
        int left[RetroPiecesMax], n = 0;
        for (int i = 0; i < t.pieceCount; ++i)
          if (i != c) left[n++] = codes[i];
        if (n == 2) continue;
        const bool blackFirst = sideMaterial(left, n, Black) > sideMaterial(left, n, White);
        names.push_back(materialName(left, n, blackFirst));
      }
  return names;
}

bool buildExits(const RetroTable& t, const std::vector<RetroTable>& known, ExitSet& set,
                std::string& error) {
  set = ExitSet{};
  for (int c = -1; c < t.pieceCount; ++c)
    for (int p = -1; p < t.pieceCount; ++p)
      for (int k = 0; k < 4; ++k) {
        int codes[RetroPiecesMax];
        if ((c < 0 && p < 0) || (p < 0 && k > 0) || !exitCodes(t, c, p, k, codes)) continue;
        Exit& e = set.exit[c + 1][p + 1][k];
        int left[RetroPiecesMax], n = 0;
        for (int i = 0; i < t.pieceCount; ++i)
          if (i != c) left[n++] = codes[i];
        if (n == 2) {
          e.kingsOnly = true;
          continue;
        }
        for (int flip = 0; flip < 2 && !e.table; ++flip) {
          e.table = findTable(known, materialName(left, n, flip == 1));
          e.flipped = flip == 1;
        }
        if (!e.table) {
          error = "no table for " + materialName(left, n, false);
          return false;
        }
        bool taken[RetroPiecesMax] = {};
        for (int i = 0; i < t.pieceCount; ++i) {
          e.slot[i] = -1;
          if (i == c) continue;
          const int want = e.flipped ? codes[i] ^ BlackBit : codes[i];
          for (int s = 0; s < e.table->pieceCount; ++s)
            if (!taken[s] && e.table->pieces[s] == want) {
              taken[s] = true;
              e.slot[i] = s;
              break;
            }
        }
      }
  return true;
}

// The value, for the side to move there, of the position after `m`.
int32_t exitValue(const RetroTable& t, const ExitSet& set, const Board& b, const MoveRecord& m) {
  const int p = m.promotion ? m.piece : -1;
  const Exit& e = set.exit[m.captured + 1][p + 1][m.promotion ? promotionIndex(m.promotion) : 0];
  if (e.kingsOnly) return RetroDraw;
  const int turn = e.flipped ? 56 : 0;
  int sq[RetroPiecesMax] = {};
  for (int i = 0; i < t.pieceCount; ++i)
    if (e.slot[i] >= 0) sq[e.slot[i]] = (i == m.piece ? m.to : b.sq[i]) ^ turn;
  const int n = e.table->pieceCount;
  uint32_t index = uint32_t((b.side ^ 1) ^ (e.flipped ? 1 : 0));
  for (int i = 0; i < n; ++i) index = index << 6 | uint32_t(sq[i]);
  return e.table->values[index];
}

// ------------------------------------------------------------------ solving

enum : uint8_t {
  StateIllegal = 1,
  StateDecided = 2,
  StatePropagated = 4,
  StateDrawExit = 8,
  StateWinExit = 16,  // a capture or promotion wins; `plies` holds its length
  StateWin = 32,
  StateLoss = 64,
  StateMirror = 128,  // takes the value of its canonical image
};

constexpr int NeighboursMax = 128;  // moves or predecessors of one position

// Sorts and drops repeats; returns the new count. The lists are short.
int distinct(uint32_t* list, int count) {
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    const uint32_t v = list[i];
    int j = kept;
    while (j > 0 && list[j - 1] > v) {
      list[j] = list[j - 1];
      --j;
    }
    if (j > 0 && list[j - 1] == v) {
      for (; j < kept; ++j) list[j] = list[j + 1];  // undo the shift
      continue;
    }
    list[j] = v;
    ++kept;
  }
  return kept;
}

constexpr int NoPlies = -1;

// Plies to mate for the mover, from the value of the position after its move.
// Odd: the mover wins; even: it loses; NoPlies: draw.
int moverPlies(int32_t after) {
  if (after == RetroDraw) return NoPlies;
  if (after == RetroMated) return 1;
  if (after > 0) return 2 * after;
  return 2 * -after + 1;
}

struct Work {
  // Together, as the propagation touches all three of a position at once.
  struct Cell {
    uint8_t state;
    uint8_t plies;
    uint8_t open;  // counted moves not yet known to lose
  };
  std::vector<Cell> cell;
  std::vector<std::vector<uint32_t>> level;
  bool symmetric;
};

void schedule(Work& w, uint32_t index, int plies) {
  if (size_t(plies) >= w.level.size()) w.level.resize(size_t(plies) + 1);
  w.level[size_t(plies)].push_back(index);
}

// The longest loss among the captures and promotions of a position, or
// NoPlies when it has none.
int longestExitLoss(const Geometry& g, const RetroTable& t, const ExitSet& exits, uint32_t index) {
  const Board b = decode(t, index);
  int longest = NoPlies;
  forEachMove(g, t, b, [&](const MoveRecord& m) {
    if (m.captured < 0 && !m.promotion) return;
    const int p = moverPlies(exitValue(t, exits, b, m));
    if (p > longest) longest = p;
  });
  return longest;
}

bool firstPass(const Geometry& g, const RetroTable& t, const ExitSet& exits, Work& w,
               std::string& error) {
  const uint32_t size = retroTableSize(t.pieceCount);
  for (uint32_t index = 0; index < size; ++index) {
    const int first = int(index >> (6 * (t.pieceCount - 1))) & 63;
    if (w.symmetric && g.toTriangle[first] != 0) {
      w.cell[index].state = StateMirror;
      continue;
    }
    const Board b = decode(t, index);
    if (w.symmetric && canonicalIndex(g, t, b, true) != index) {
      w.cell[index].state = StateMirror;
      continue;
    }
    if (!isLegalPlacement(g, t, b)) {
      w.cell[index].state = StateIllegal;
      continue;
    }
    // Moves to mirror images of one position count once, as that position
    // tells its predecessors once.
    uint32_t children[NeighboursMax];
    int inside = 0, shortestWin = 256, longestLoss = NoPlies;
    bool drawExit = false, broken = false;
    const int moves = forEachMove(g, t, b, [&](const MoveRecord& m) {
      if (m.captured < 0 && !m.promotion) {
        Board after = b;
        after.sq[m.piece] = m.to;
        after.side ^= 1;
        if (inside < NeighboursMax) children[inside] = canonicalIndex(g, t, after, w.symmetric);
        ++inside;
        return;
      }
      const int32_t after = exitValue(t, exits, b, m);
      if (after == RetroIllegal) broken = true;
      const int p = moverPlies(after);
      if (p == NoPlies) drawExit = true;
      else if (p % 2 == 1 && p < shortestWin) shortestWin = p;
      else if (p % 2 == 0 && p > longestLoss) longestLoss = p;
    });
    if (broken || inside > NeighboursMax) {
      error = "inconsistent position in " + t.name;
      return false;
    }
    inside = distinct(children, inside);
    w.cell[index].open = uint8_t(inside);
    uint8_t& s = w.cell[index].state;
    if (moves == 0) {
      const int us = b.side;
      if (attackedBy(g, t, b, us ^ 1, b.sq[kingSlot(t, us)], b.occ, -1)) {
        s = StateDecided | StateLoss;
        w.cell[index].plies = 0;
        schedule(w, index, 0);
      } else {
        s = StateDecided;  // stalemate
      }
      continue;
    }
    if (shortestWin < 256) {
      s |= StateWinExit;
      w.cell[index].plies = uint8_t(shortestWin);
      schedule(w, index, shortestWin);
    }
    if (drawExit) s |= StateDrawExit;
    if (inside == 0 && !(s & (StateWinExit | StateDrawExit))) {
      s = StateDecided | StateLoss;
      w.cell[index].plies = uint8_t(longestLoss);
      schedule(w, index, longestLoss);
    }
  }
  return true;
}

bool propagate(const Geometry& g, const RetroTable& t, const ExitSet& exits, Work& w,
               std::string& error) {
  for (size_t d = 0; d < w.level.size(); ++d) {
    // Entries are only added to later levels while this one is walked.
    for (size_t k = 0; k < w.level[d].size(); ++k) {
      const uint32_t index = w.level[d][k];
      uint8_t& s = w.cell[index].state;
      if (s & StatePropagated) continue;
      if (!(s & StateDecided)) s |= StateDecided | StateWin;  // its winning exit stands
      else if (w.cell[index].plies != d) continue;                 // decided sooner elsewhere
      s |= StatePropagated;
      const bool lost = s & StateLoss;
      const int next = int(d) + 1;
      if (next > 255) {
        error = "mate too long in " + t.name;
        return false;
      }
      uint32_t preds[NeighboursMax];
      int count = 0;
      forEachPredecessor(g, t, decode(t, index), [&](const Board& before) {
        if (count < NeighboursMax) preds[count++] = canonicalIndex(g, t, before, w.symmetric);
      });
      count = distinct(preds, count);
      for (int k2 = 0; k2 < count; ++k2) {
        const uint32_t before = preds[k2];
        uint8_t& ps = w.cell[before].state;
        if (ps & (StateIllegal | StateDecided)) continue;
        if (lost) {
          ps |= StateDecided | StateWin;
          w.cell[before].plies = uint8_t(next);
          schedule(w, before, next);
          continue;
        }
        if (--w.cell[before].open != 0 || (ps & (StateWinExit | StateDrawExit))) continue;
        const int exitLoss = longestExitLoss(g, t, exits, before);
        const int plies = exitLoss > next ? exitLoss : next;
        ps |= StateDecided | StateLoss;
        w.cell[before].plies = uint8_t(plies);
        schedule(w, before, plies);
      }
    }
    std::vector<uint32_t>().swap(w.level[d]);
  }
  return true;
}

bool solve(RetroTable& t, const std::vector<RetroTable>& known, std::string& error) {
  const Geometry& g = geometry();
  ExitSet exits;
  if (!buildExits(t, known, exits, error)) return false;
  const uint32_t size = retroTableSize(t.pieceCount);
  Work w;
  w.cell.assign(size, Work::Cell{});
  w.symmetric = !hasPawns(t);
  if (!firstPass(g, t, exits, w, error) || !propagate(g, t, exits, w, error)) return false;
  t.values.assign(size, RetroDraw);
  for (uint32_t index = 0; index < size; ++index) {
    const uint8_t s = w.cell[index].state;
    const int p = w.cell[index].plies;
    if (s & StateIllegal) t.values[index] = int16_t(RetroIllegal);
    else if (s & StateWin) t.values[index] = int16_t((p + 1) / 2);
    else if (s & StateLoss) t.values[index] = int16_t(p == 0 ? RetroMated : -(p / 2));
  }
  if (w.symmetric)
    for (uint32_t index = 0; index < size; ++index)
      if (w.cell[index].state & StateMirror)
        t.values[index] = t.values[canonicalIndex(g, t, decode(t, index), true)];
  return true;
}

bool generateWith(std::string_view name, RetroTable& out, std::string& error,
                  std::vector<RetroTable>& known) {
  out = RetroTable{};
  if (!parseName(name, out, error)) return false;
  for (const std::string& dep : exitNames(out)) {
    int codes[RetroPiecesMax], n = 0;
    RetroTable probe;
    if (!parseName(dep, probe, error)) return false;
    for (int i = 0; i < probe.pieceCount; ++i) codes[n++] = probe.pieces[i];
    if (findTable(known, materialName(codes, n, false)) ||
        findTable(known, materialName(codes, n, true)))
      continue;
    RetroTable made;
    if (!generateWith(dep, made, error, known)) return false;
    known.push_back(std::move(made));
  }
  return solve(out, known, error);
}

}  // namespace

uint32_t retroTableSize(int pieceCount) { return 2 * power64(pieceCount); }

bool generateTable(std::string_view name, RetroTable& out, std::string& error,
                   std::vector<RetroTable>* known) {
  std::vector<RetroTable> own;
  return generateWith(name, out, error, known ? *known : own);
}

int32_t retroValue(const RetroTable& table, int sideToMove, const uint8_t* squares) {
  uint32_t index = uint32_t(sideToMove);
  for (int i = 0; i < table.pieceCount; ++i) index = index << 6 | uint32_t(squares[i] - 1);
  return table.values[index];
}
