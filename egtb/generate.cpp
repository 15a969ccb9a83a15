// Retrograde analysis over the index space of the table files.
//
// Every index of a side table is a node. Mirror images of a position share
// one value, so each position is worked on in one orientation, its
// canonical one; an index whose position is not in that orientation (the
// layout may keep some images apart) takes the value at the end.
//
// Pass 0 visits every node: moves that capture or promote leave the
// material and take their value from the smaller tables (read from their
// files); the other moves are counted, each distinct successor once. Mates
// are settled here, and so are positions whose every move leaves the
// material. Then level d = 0, 1, 2 ... takes the nodes settled d plies from
// mate and walks their predecessors by moving pieces backwards: a
// predecessor of a loss wins one ply later; a predecessor whose last
// counted move turns out to win for the opponent loses. Nodes left open
// are draws.
//
// En passant: after a double step that the opponent may take en passant,
// the position differs from the same placement without the right by the en
// passant captures alone, which always leave the material. Its value is the
// better of the two for the side to move, so it needs no node of its own:
// the double step is a counted move with a mark, settled when either the
// placement without the right settles its value or, at the level of the
// best en-passant capture, that capture does.
#include "egtb/generate.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

#include "board/types.h"
#include "egtb/compress.h"
#include "egtb/tbindex.h"
#include "egtb/tbrecords.h"
#include "platform/files.h"

namespace {

constexpr int PiecesMax = TbGeneratedPiecesMax;

// ----------------------------------------------------------------- geometry

// Squares are 0..63 (a1 = 0). Colour 0 is the first-named side, whose pawns
// move up the board, as in the tables' index.
struct Geometry {
  uint64_t king[64];
  uint64_t knight[64];
  uint64_t pawnAttack[2][64];
  uint64_t between[64][64];  // squares strictly between two squares on a line
  uint8_t line[64][64];      // 1 same rank or file, 2 same diagonal, 0 neither
  // The eight symmetries: bit 0 turns files, bit 1 ranks, bit 2 swaps both.
  uint8_t transform[8][64];
  uint8_t toTriangle[64];  // a symmetry that brings the square into a1-d1-d4
};

constexpr int Transpose = 4;

constexpr int Steps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
constexpr int KnightSteps[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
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
    for (int c = 0; c < 2; ++c) {
      const int dr = c == 0 ? 1 : -1;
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

struct Material {
  int record = 0;
  int count = 0;                 // pieces, kings included
  uint8_t code[PiecesMax] = {};  // in name order; colour 0 the first-named side
  bool pawns = false;            // only the file mirror keeps pawns moving the same way
  bool symmetric = false;        // one table, the second side to move read with colours exchanged
  bool epRange = false;          // en-passant positions have indices of their own
  int sides = 2;                 // side tables
  int8_t swap[PiecesMax] = {};   // symmetric: the slot of the same piece, colours exchanged
};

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

bool loadMaterial(int record, Material& m, std::string& error) {
  const TbRecord& rec = tbRecord(record);
  m = Material{};
  m.record = record;
  m.count = rec.pieceCount;
  if (m.count > PiecesMax) {
    error = std::string(rec.name) + ": records of more than five pieces are not generated";
    return false;
  }
  if (rec.flags & (TbTwoByte | TbSplit)) {
    error = std::string(rec.name) + ": only whole 1-byte tables are generated";
    return false;
  }
  const std::string name = rec.name;
  const size_t second = name.find('k', 1);
  if (name.size() != size_t(m.count) || name.size() > size_t(PiecesMax) || name[0] != 'k' ||
      second == std::string::npos) {
    error = "unexpected record name " + name;
    return false;
  }
  for (size_t i = 0; i < name.size(); ++i) {
    const int kind = kindOfLetter(name[i]);
    if (kind == Empty) {
      error = "unexpected record name " + name;
      return false;
    }
    m.code[i] = uint8_t(makePiece(i < second ? 0 : 1, kind));
    m.pawns |= kind == Pawn;
  }
  m.symmetric = (rec.flags & TbSymmetric) != 0;
  m.sides = m.symmetric ? 1 : 2;
  m.epRange = tbHasEnPassantRange(record);
  if (m.symmetric)
    for (int i = 0; i < m.count && i < PiecesMax; ++i)
      m.swap[i] = int8_t(size_t(i) < second ? i + int(second) : i - int(second));
  return true;
}

// ---------------------------------------------------------------- positions

struct Pos {
  uint8_t sq[PiecesMax];
  uint8_t side;
};

uint64_t occupancy(const Material& m, const Pos& p) {
  uint64_t occ = 0;
  for (int i = 0; i < m.count; ++i) occ |= 1ull << p.sq[i];
  return occ;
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

// Whether `color`'s pieces attack `target`; `skip` is a captured slot.
bool attackedBy(const Geometry& g, const Material& m, const Pos& p, int color, int target,
                uint64_t occ, int skip) {
  for (int i = 0; i < m.count; ++i)
    if (i != skip && colorOf(m.code[i]) == color && attacks(g, m.code[i], p.sq[i], target, occ))
      return true;
  return false;
}

int kingSlot(const Material& m, int color) {
  for (int i = 0; i < m.count; ++i)
    if (m.code[i] == makePiece(color, King)) return i;
  return 0;
}

bool legalPlacement(const Geometry& g, const Material& m, const Pos& p) {
  const uint64_t occ = occupancy(m, p);
  if (__builtin_popcountll(occ) != m.count) return false;
  for (int i = 0; i < m.count; ++i)
    if (kindOf(m.code[i]) == Pawn && (p.sq[i] < 8 || p.sq[i] >= 56)) return false;
  return !attackedBy(g, m, p, p.side, p.sq[kingSlot(m, p.side ^ 1)], occ, -1);
}

bool inCheck(const Geometry& g, const Material& m, const Pos& p) {
  return attackedBy(g, m, p, p.side ^ 1, p.sq[kingSlot(m, p.side)], occupancy(m, p), -1);
}

// Identical pieces stand in name order by square, so that one placement
// has one spelling.
void sortIdentical(const Material& m, uint8_t* sq) {
  for (int i = 1; i < m.count; ++i)
    for (int j = i; j > 0 && m.code[j] == m.code[j - 1] && sq[j] < sq[j - 1]; --j)
      std::swap(sq[j], sq[j - 1]);
}

// The orientation a position is worked on in: the first king in a1-d1-d4
// (files a-d with pawns), and of two images with that king on the diagonal
// the smaller spelling. Works on bytes in place: copying whole positions
// right after single squares changed stalls the processor.
void canonicalSquares(const Geometry& g, const Material& m, uint8_t* sq) {
  const int n = std::min(m.count, PiecesMax);
  if (m.pawns) {
    if ((sq[0] & 7) > 3)
      for (int i = 0; i < n; ++i) sq[i] ^= 7;
    sortIdentical(m, sq);
    return;
  }
  const uint8_t* turn = g.transform[g.toTriangle[sq[0]]];
  for (int i = 0; i < n; ++i) sq[i] = turn[sq[i]];
  sortIdentical(m, sq);
  if ((sq[0] & 7) != (sq[0] >> 3)) return;
  uint8_t other[PiecesMax];
  for (int i = 0; i < n; ++i) other[i] = g.transform[Transpose][sq[i]];
  sortIdentical(m, other);
  for (int i = 0; i < n; ++i)
    if (other[i] != sq[i]) {
      if (other[i] < sq[i]) std::copy(other, other + n, sq);
      return;
    }
}

struct Node {
  uint8_t side;
  uint64_t index;
};

// The node of a position: for a symmetric record seen with the first side
// to move, in its canonical orientation.
Node nodeOf(const Geometry& g, const Material& m, const Pos& p) {
  uint8_t sq[PiecesMax] = {};
  const int n = std::min(m.count, PiecesMax);
  int side = p.side;
  if (m.symmetric && side == 1) {
    for (int i = 0; i < n; ++i) sq[i] = uint8_t(p.sq[m.swap[i]] ^ 56);
    side = 0;
  } else {
    for (int i = 0; i < n; ++i) sq[i] = p.sq[i];
  }
  canonicalSquares(g, m, sq);
  return Node{uint8_t(side), tbIndex(m.record, side, sq, TbNoEnPassant)};
}

// ------------------------------------------------------------------- moves

struct MoveRec {
  int8_t slot;
  uint8_t to;
  int8_t captured;    // slot, or -1
  uint8_t promotion;  // kind, or 0
  bool doubleStep;
};

// Calls visit(move) for every legal move of the side to move; returns how
// many there were.
template <class Visit>
int forEachMove(const Geometry& g, const Material& m, const Pos& p, Visit&& visit) {
  const int us = p.side;
  const int kingSq = p.sq[kingSlot(m, us)];
  const uint64_t occ = occupancy(m, p);
  uint64_t own = 0;
  int slotAt[64];
  for (int i = 0; i < m.count; ++i) {
    slotAt[p.sq[i]] = i;
    if (colorOf(m.code[i]) == us) own |= 1ull << p.sq[i];
  }
  int count = 0;
  // Out of check, a piece off every line through its king cannot expose it.
  const bool checked = attackedBy(g, m, p, us ^ 1, kingSq, occ, -1);
  auto tryMove = [&](int i, int to, int promotion, bool doubleStep) {
    const int captured = (occ >> to) & 1 ? slotAt[to] : -1;
    const bool king = kindOf(m.code[i]) == King;
    if (king || checked || g.line[p.sq[i]][kingSq] != 0) {
      const uint64_t after = (occ & ~(1ull << p.sq[i])) | 1ull << to;
      Pos moved = p;
      moved.sq[i] = uint8_t(to);
      if (attackedBy(g, m, moved, us ^ 1, king ? to : kingSq, after, captured)) return;
    }
    ++count;
    visit(MoveRec{int8_t(i), uint8_t(to), int8_t(captured), uint8_t(promotion), doubleStep});
  };
  for (int i = 0; i < m.count; ++i) {
    const int code = m.code[i];
    if (colorOf(code) != us) continue;
    const int from = p.sq[i];
    const int kind = kindOf(code);
    if (kind == King || kind == Knight) {
      uint64_t targets = (kind == King ? g.king[from] : g.knight[from]) & ~own;
      for (; targets; targets &= targets - 1) tryMove(i, __builtin_ctzll(targets), 0, false);
    } else if (kind == Pawn) {
      const int forward = us == 0 ? 8 : -8;
      const int lastRank = us == 0 ? 7 : 0;
      auto pawnTo = [&](int to) {
        if ((to >> 3) != lastRank) {
          tryMove(i, to, 0, false);
          return;
        }
        for (int promo : {Queen, Rook, Bishop, Knight}) tryMove(i, to, promo, false);
      };
      const int one = from + forward;
      if (!((occ >> one) & 1)) {
        pawnTo(one);
        const int startRank = us == 0 ? 1 : 6;
        if ((from >> 3) == startRank && !((occ >> (one + forward)) & 1))
          tryMove(i, one + forward, 0, true);
      }
      uint64_t takes = g.pawnAttack[us][from] & occ & ~own;
      for (; takes; takes &= takes - 1) pawnTo(__builtin_ctzll(takes));
    } else {
      for (int d = kind == Bishop ? 4 : 0; d < (kind == Rook ? 4 : 8); ++d) {
        for (int f = (from & 7) + Steps[d][0], r = (from >> 3) + Steps[d][1]; onBoard(f, r);
             f += Steps[d][0], r += Steps[d][1]) {
          const int to = f + 8 * r;
          if ((own >> to) & 1) break;
          tryMove(i, to, 0, false);
          if ((occ >> to) & 1) break;
        }
      }
    }
  }
  return count;
}

// Calls visit(before, passed) for every legal position of the material from
// which the side that just moved reached `p` by a move that neither
// captured nor promoted; `passed` is the square a double step went over,
// or -1.
template <class Visit>
void forEachPredecessor(const Geometry& g, const Material& m, const Pos& p, Visit&& visit) {
  const int mover = p.side ^ 1;
  const uint64_t occ = occupancy(m, p);
  Pos before = p;
  before.side = uint8_t(mover);
  const int otherKing = p.sq[kingSlot(m, p.side)];
  auto emit = [&](int i, int from, int passed) {
    before.sq[i] = uint8_t(from);
    // The side to move in `p` may not stand in check before the move.
    const uint64_t was = (occ & ~(1ull << p.sq[i])) | 1ull << from;
    if (!attackedBy(g, m, before, mover, otherKing, was, -1)) visit(before, passed);
    before.sq[i] = p.sq[i];
  };
  for (int i = 0; i < m.count; ++i) {
    const int code = m.code[i];
    if (colorOf(code) != mover) continue;
    const int at = p.sq[i];
    const int kind = kindOf(code);
    if (kind == King || kind == Knight) {
      uint64_t froms = (kind == King ? g.king[at] : g.knight[at]) & ~occ;
      for (; froms; froms &= froms - 1) emit(i, __builtin_ctzll(froms), -1);
    } else if (kind == Pawn) {
      const int back = mover == 0 ? -8 : 8;
      const int rank = mover == 0 ? at >> 3 : 7 - (at >> 3);  // as the mover sees it
      if (rank < 2 || ((occ >> (at + back)) & 1)) continue;
      emit(i, at + back, -1);
      if (rank == 3 && !((occ >> (at + 2 * back)) & 1)) emit(i, at + 2 * back, at + back);
    } else {
      for (int d = kind == Bishop ? 4 : 0; d < (kind == Rook ? 4 : 8); ++d) {
        for (int f = (at & 7) + Steps[d][0], r = (at >> 3) + Steps[d][1]; onBoard(f, r);
             f += Steps[d][0], r += Steps[d][1]) {
          const int from = f + 8 * r;
          if ((occ >> from) & 1) break;
          emit(i, from, -1);
        }
      }
    }
  }
}

// ------------------------------------------------------------------ values

// Work values are plies to mate for the side to move: odd, it mates; even,
// it is mated (0: now). NoPlies is a draw.
constexpr int NoPlies = -1;
constexpr int Broken = -2;  // a smaller table had no entry for a legal position
constexpr int WinPliesMax = 2 * 126 - 1;
constexpr int LossPliesMax = 2 * (126 - 1);

int pliesOfByte(int8_t b) {
  if (b == 0) return NoPlies;
  if (b >= 1 && b <= 126) return 2 * (127 - b) - 1;
  if (b >= -126 && b <= -1) return 2 * (b + 126);
  return Broken;
}

int8_t byteOfPlies(int plies) {
  if (plies == NoPlies) return TbByteDraw;
  if (plies % 2 == 1) return int8_t(127 - (plies + 1) / 2);
  return int8_t(plies / 2 + 1 - 127);
}

// The mover's plies from the value after its move.
int moverPlies(int after) { return after == NoPlies ? NoPlies : after + 1; }

// Higher is better for the side to move.
int rankOf(int plies) {
  if (plies == NoPlies) return 0;
  return plies % 2 == 1 ? 1000 - plies : plies - 1000;
}

int better(int a, int b) { return rankOf(a) >= rankOf(b) ? a : b; }

// ------------------------------------------------------------------- exits

struct Loaded {
  int record;
  std::string bytes[2];
};

// Where a capture and/or a promotion leads: a record (possibly naming our
// second side first, then the board is turned) and our slots in its order.
struct Route {
  bool possible = false;
  bool kingsOnly = false;
  bool flipped = false;
  Material target;
  const Loaded* table = nullptr;
  int8_t slot[PiecesMax] = {};  // -1 for the captured piece
};

constexpr int PromotionKinds[4] = {Queen, Rook, Bishop, Knight};

int promotionIndex(int kind) {
  for (int i = 0; i < 4; ++i)
    if (PromotionKinds[i] == kind) return i;
  return 0;
}

// Indexed by captured slot + 1 (0 none), promoting slot + 1 (0 none) and
// promotion kind.
struct Routes {
  Route route[PiecesMax + 1][PiecesMax + 1][4];
};

int countIndex(int code) {
  // Count arrays run p n b r q per side.
  const int kind = kindOf(code);
  const int within = kind == Pawn     ? 0
                     : kind == Knight ? 1
                     : kind == Bishop ? 2
                     : kind == Rook   ? 3
                                      : 4;
  return 5 * colorOf(code) + within;
}

bool buildRoutes(const Material& m, Routes& routes, std::vector<int>& targets, std::string& error) {
  routes = Routes{};
  for (int c = -1; c < m.count; ++c)
    for (int p = -1; p < m.count; ++p)
      for (int k = 0; k < 4; ++k) {
        if ((c < 0 && p < 0) || (p < 0 && k > 0)) continue;
        if (c >= 0 && kindOf(m.code[c]) == King) continue;
        if (p >= 0 && kindOf(m.code[p]) != Pawn) continue;
        if (c >= 0 && p >= 0 && colorOf(m.code[c]) == colorOf(m.code[p])) continue;
        Route& r = routes.route[c + 1][p + 1][k];
        r.possible = true;
        int codes[PiecesMax];
        int32_t counts[10] = {};
        bool pieces = false;
        for (int i = 0; i < m.count; ++i) {
          codes[i] = i == p ? makePiece(colorOf(m.code[i]), PromotionKinds[k]) : m.code[i];
          if (i != c && kindOf(codes[i]) != King) {
            ++counts[countIndex(codes[i])];
            pieces = true;
          }
        }
        if (!pieces) {
          r.kingsOnly = true;
          continue;
        }
        const int found = tbRecordOf(counts);
        if (found == 0) {
          error = std::string("no record for a material reached from ") + tbRecord(m.record).name;
          return false;
        }
        r.flipped = found < 0;
        if (!loadMaterial(found < 0 ? -found : found, r.target, error)) return false;
        bool taken[PiecesMax] = {};
        for (int i = 0; i < m.count; ++i) {
          r.slot[i] = -1;
          if (i == c) continue;
          const int want = r.flipped ? codes[i] ^ BlackBit : codes[i];
          for (int s = 0; s < r.target.count && r.slot[i] < 0; ++s)
            if (!taken[s] && r.target.code[s] == want) {
              taken[s] = true;
              r.slot[i] = int8_t(s);
            }
          if (r.slot[i] < 0) {
            error = std::string("record ") + tbRecord(r.target.record).name + " does not match";
            return false;
          }
        }
        if (std::find(targets.begin(), targets.end(), r.target.record) == targets.end())
          targets.push_back(r.target.record);
      }
  return true;
}

// The value, for the side to move after it, of a move that captures or
// promotes.
int exitValue(const Routes& routes, const Material& m, const Pos& p, const MoveRec& mv) {
  const int promoter = mv.promotion ? mv.slot : -1;
  const Route& r =
      routes.route[mv.captured + 1][promoter + 1][mv.promotion ? promotionIndex(mv.promotion) : 0];
  if (r.kingsOnly) return NoPlies;
  const int turn = r.flipped ? 56 : 0;
  Pos t{};
  for (int i = 0; i < m.count; ++i)
    if (r.slot[i] >= 0) t.sq[r.slot[i]] = uint8_t((i == mv.slot ? mv.to : p.sq[i]) ^ turn);
  t.side = uint8_t((p.side ^ 1) ^ (r.flipped ? 1 : 0));
  if (r.target.symmetric && t.side == 1) {
    Pos s{};
    for (int i = 0; i < r.target.count; ++i) s.sq[i] = uint8_t(t.sq[r.target.swap[i]] ^ 56);
    t = s;
  }
  const uint64_t index = tbIndex(r.target.record, t.side, t.sq, TbNoEnPassant);
  const std::string& bytes = r.table->bytes[t.side];
  if (index >= bytes.size()) return Broken;
  return pliesOfByte(int8_t(bytes[index]));
}

// The en-passant captures open after a double step to `p` that passed
// `passed`: whether there is a legal one, and the best value for the side
// to move among them.
struct EpResult {
  bool any;
  int best;
};

EpResult epCaptures(const Geometry& g, const Routes& routes, const Material& m, const Pos& p,
                    int passed) {
  EpResult out{false, NoPlies};
  const int us = p.side, them = us ^ 1;
  const int pawnSq = passed + (them == 0 ? 8 : -8);
  int victim = -1;
  for (int i = 0; i < m.count; ++i)
    if (p.sq[i] == pawnSq) victim = i;
  const uint64_t occ = occupancy(m, p);
  const int kingSq = p.sq[kingSlot(m, us)];
  for (int i = 0; i < m.count; ++i) {
    if (m.code[i] != makePiece(us, Pawn) || !((g.pawnAttack[them][passed] >> p.sq[i]) & 1))
      continue;
    Pos moved = p;
    moved.sq[i] = uint8_t(passed);
    const uint64_t after = (occ & ~(1ull << p.sq[i]) & ~(1ull << pawnSq)) | 1ull << passed;
    if (attackedBy(g, m, moved, them, kingSq, after, victim)) continue;
    const int v =
        exitValue(routes, m, p, MoveRec{int8_t(i), uint8_t(passed), int8_t(victim), 0, false});
    if (v == Broken) return EpResult{true, Broken};
    const int mine = moverPlies(v);
    out.best = out.any ? better(out.best, mine) : mine;
    out.any = true;
  }
  return out;
}

// --------------------------------------------------------------------- work

enum : uint8_t {
  StateSkip = 1,    // no legal position: stays unavailable
  StateMirror = 2,  // a position not in its canonical orientation
  StateEpSlot = 4,  // an en-passant position with an index of its own
  StateDecided = 8,
  StateWinExit = 16,  // a capture or promotion wins; `plies` holds the length
  StateDrawExit = 32,
};

constexpr uint8_t PliesNone = 255;
constexpr int KeysMax = 255;  // counts fit a byte

struct Event {
  Node p;  // the position that made the double step
  Node n;  // the placement after it without the en-passant right
};

struct Work {
  const Geometry* g;
  Material m;
  Routes routes;
  std::vector<uint8_t> state[2], plies[2], open[2];
  std::vector<std::vector<Event>> events;  // by level
  int highest = 0;                         // the highest level anything waits at
  bool failed = false;
  bool compress = false;  // write NAME.emd files
  std::string error;
};

struct Successor {
  uint64_t key;  // index * 4 + side * 2 + en-passant mark
  int16_t ep;    // with the mark: the best en-passant capture's value
};

// What the moves of a position show: exits, and the distinct successors.
struct Scan {
  int moves = 0;
  int shortestWin = 256;
  int longestLoss = NoPlies;
  bool drawExit = false;
  bool broken = false;
  int count = 0;  // kept in `next`
  int total = 0;  // distinct successors
  Successor next[KeysMax];

  void reset() {
    moves = count = total = 0;
    shortestWin = 256;
    longestLoss = NoPlies;
    drawExit = broken = false;
  }
};

uint64_t keyOf(Node n, int mark) { return n.index * 4 + n.side * 2u + uint64_t(mark); }
Node nodeOfKey(uint64_t key) { return Node{uint8_t((key >> 1) & 1), key >> 2}; }

void noteExit(Scan& s, int mover) {
  if (mover == NoPlies) s.drawExit = true;
  else if (mover % 2 == 1) s.shortestWin = std::min(s.shortestWin, mover);
  else s.longestLoss = std::max(s.longestLoss, mover);
}

int countMoves(const Geometry& g, const Material& m, const Pos& p) {
  return forEachMove(g, m, p, [](const MoveRec&) {});
}

// Whether a symmetry other than the identity maps all but at most three
// pieces onto pieces of their kind: only then can two moves reach images of
// one position (the moved pieces, and the one whose image is a moved
// piece's new square, are the exceptions).
bool nearlySymmetric(const Geometry& g, const Material& m, const Pos& p) {
  for (int x = 1; x < (m.pawns ? 2 : 8); ++x) {
    int off = 0;
    for (int i = 0; i < m.count && off <= 3; ++i) {
      const int t = g.transform[x][p.sq[i]];
      bool found = false;
      for (int j = 0; j < m.count && !found; ++j) found = m.code[j] == m.code[i] && p.sq[j] == t;
      off += !found;
    }
    if (off <= 3) return true;
  }
  return false;
}

// With `withSuccessors` the distinct successors are counted in `total`, and
// kept in `next` where needed: all of them when two moves may reach one
// position, else only the double steps with an en-passant answer.
void scanMoves(Work& w, const Pos& p, bool withSuccessors, Scan& s) {
  const Geometry& g = *w.g;
  const bool keepAll = withSuccessors && nearlySymmetric(g, w.m, p);
  int uncounted = 0;
  s.moves = forEachMove(g, w.m, p, [&](const MoveRec& mv) {
    if (mv.captured >= 0 || mv.promotion) {
      const int v = exitValue(w.routes, w.m, p, mv);
      if (v == Broken) s.broken = true;
      else noteExit(s, moverPlies(v));
      return;
    }
    Pos after = p;
    after.sq[mv.slot] = mv.to;
    after.side ^= 1;
    int mark = 0, ep = NoPlies;
    if (mv.doubleStep) {
      const int passed = (p.sq[mv.slot] + mv.to) / 2;
      const EpResult e = epCaptures(g, w.routes, w.m, after, passed);
      if (e.best == Broken) {
        s.broken = true;
        return;
      }
      if (e.any && countMoves(g, w.m, after) == 0) {
        // The capture is the only answer: the move is as good as an exit.
        noteExit(s, moverPlies(e.best));
        return;
      }
      if (e.any) mark = 1, ep = e.best;
    }
    if (!withSuccessors) return;
    if (!keepAll && !mark) {
      ++uncounted;
      return;
    }
    if (s.count == KeysMax) {
      s.broken = true;
      return;
    }
    s.next[s.count++] = Successor{keyOf(nodeOf(g, w.m, after), mark), int16_t(ep)};
  });
  std::sort(s.next, s.next + s.count,
            [](const Successor& a, const Successor& b) { return a.key < b.key; });
  s.count = int(std::unique(s.next, s.next + s.count,
                            [](const Successor& a, const Successor& b) { return a.key == b.key; }) -
                s.next);
  s.total = s.count + uncounted;
  if (s.total > KeysMax) s.broken = true;
}

void fail(Work& w, const std::string& why) {
  if (!w.failed) w.error = why;
  w.failed = true;
}

void settle(Work& w, Node n, int plies) {
  if (plies > (plies % 2 ? WinPliesMax : LossPliesMax)) {
    fail(w, std::string(tbRecord(w.m.record).name) + ": a mate longer than a 1-byte table holds");
    return;
  }
  w.state[n.side][n.index] |= StateDecided;
  w.plies[n.side][n.index] = uint8_t(plies);
  w.highest = std::max(w.highest, plies);
}

bool positionAt(Work& w, Node n, Pos& p) {
  int ep = TbNoEnPassant;
  if (!tbPositionAt(w.m.record, n.side, n.index, p.sq, &ep)) {
    fail(w, "an index lost its position");
    return false;
  }
  p.side = n.side;
  return true;
}

void firstPass(Work& w, const TbGenerateReport& report) {
  const Geometry& g = *w.g;
  const TbRecord& rec = tbRecord(w.m.record);
  uint64_t total = 0, done = 0;
  for (int side = 0; side < w.m.sides; ++side) total += rec.size[side];
  int shown = -1;
  Scan s;
  for (int side = 0; side < w.m.sides && !w.failed; ++side) {
    for (uint64_t index = 0; index < rec.size[side]; ++index, ++done) {
      if (report.progress && int(100 * done / total) != shown)
        report.progress(report.context, w.m.record, 0, shown = int(100 * done / total));
      uint8_t& st = w.state[side][index];
      Pos p{};
      int ep = TbNoEnPassant;
      if (!tbPositionAt(w.m.record, side, index, p.sq, &ep)) {
        st = StateSkip;
        continue;
      }
      p.side = uint8_t(side);
      if (ep != TbNoEnPassant) {
        st = w.m.epRange ? StateEpSlot : StateSkip;
        continue;
      }
      if (!legalPlacement(g, w.m, p)) {
        st = StateSkip;
        continue;
      }
      const Node home = nodeOf(g, w.m, p);
      if (home.side != side || home.index != index) {
        st = StateMirror;
        continue;
      }
      s.reset();
      scanMoves(w, p, true, s);
      if (s.broken) {
        fail(w, std::string(rec.name) + ": a smaller table misses a position, or too many moves");
        return;
      }
      const Node self{uint8_t(side), index};
      w.open[side][index] = uint8_t(s.total);
      if (s.moves == 0) {
        if (inCheck(g, w.m, p)) settle(w, self, 0);
        else st |= StateDrawExit;  // stalemate
        continue;
      }
      if (s.shortestWin < 256) {
        st |= StateWinExit;
        w.plies[side][index] = uint8_t(std::min(s.shortestWin, 255));
        w.highest = std::max(w.highest, s.shortestWin);
      }
      if (s.drawExit) st |= StateDrawExit;
      if (s.total == 0 && !(st & (StateWinExit | StateDrawExit))) settle(w, self, s.longestLoss);
      // Until it is settled, a node that may still lose keeps the longest
      // loss among its exits where its length will go.
      else if (!(st & (StateWinExit | StateDecided)) && s.longestLoss != NoPlies)
        w.plies[side][index] = uint8_t(s.longestLoss);
      // A double step whose en-passant answer decides on its own is settled
      // at that answer's level.
      for (int k = 0; k < s.count; ++k) {
        if (!(s.next[k].key & 1) || s.next[k].ep == NoPlies) continue;
        const size_t level = size_t(s.next[k].ep);
        if (level >= w.events.size()) w.events.resize(level + 1);
        w.events[level].push_back(Event{self, nodeOfKey(s.next[k].key)});
        w.highest = std::max(w.highest, int(level));
      }
    }
  }
}

// A successor of `n` settled `plies` from mate (for its own side to move).
void tell(Work& w, Node n, int plies) {
  uint8_t& st = w.state[n.side][n.index];
  if (st & (StateDecided | StateSkip | StateMirror | StateEpSlot)) return;
  if (plies % 2 == 0) {
    settle(w, n, plies + 1);
    return;
  }
  uint8_t& open = w.open[n.side][n.index];
  if (open == 0) {
    fail(w, "a position heard from more successors than it has");
    return;
  }
  if (--open != 0 || (st & (StateWinExit | StateDrawExit))) return;
  const int exitLoss = w.plies[n.side][n.index];
  settle(w, n, exitLoss == PliesNone ? plies + 1 : std::max(plies + 1, exitLoss));
}

// Whether the placement without the en-passant right, settled at `plies`,
// settles the position with it too (the better of it and `ep`).
bool settlesWithEp(int plies, int ep) {
  if (plies % 2 == 1) return !(ep != NoPlies && ep % 2 == 1 && ep < plies);
  return ep != NoPlies && ep % 2 == 0 && ep <= plies;
}

void propagate(Work& w, Node n, int level) {
  const Geometry& g = *w.g;
  Pos p{};
  if (!positionAt(w, n, p)) return;
  Successor preds[KeysMax];
  int count = 0;
  forEachPredecessor(g, w.m, p, [&](const Pos& before, int passed) {
    int mark = 0, ep = NoPlies;
    if (passed >= 0) {
      const EpResult e = epCaptures(g, w.routes, w.m, p, passed);
      if (e.any) mark = 1, ep = e.best;
    }
    if (count == KeysMax) {
      fail(w, "too many predecessors");
      return;
    }
    preds[count++] = Successor{keyOf(nodeOf(g, w.m, before), mark), int16_t(ep)};
  });
  std::sort(preds, preds + count,
            [](const Successor& a, const Successor& b) { return a.key < b.key; });
  count = int(std::unique(preds, preds + count,
                          [](const Successor& a, const Successor& b) { return a.key == b.key; }) -
              preds);
  for (int k = 0; k < count; ++k) {
    if (preds[k].key & 1) {
      // Mated without the right: the double step was counted as an exit.
      if (level == 0 || !settlesWithEp(level, preds[k].ep)) continue;
    }
    tell(w, nodeOfKey(preds[k].key), level);
  }
}

void deliverEvent(Work& w, const Event& e, int level) {
  const uint8_t st = w.state[e.n.side][e.n.index];
  const int np = w.plies[e.n.side][e.n.index];
  const bool known = (st & (StateDecided | StateWinExit)) && np != PliesNone;
  if (level % 2 == 1) {
    // The capture wins unless the placement without the right won as fast.
    if (known && np % 2 == 1 && np <= level) return;
  } else if (!((st & StateDecided) && np % 2 == 0 && np < level)) {
    return;  // the capture's loss counts only after a quicker loss without the right
  }
  tell(w, e.p, level);
}

void solve(Work& w, const TbGenerateReport& report) {
  const TbRecord& rec = tbRecord(w.m.record);
  for (int level = 0; level <= w.highest && !w.failed; ++level) {
    uint64_t total = 0, done = 0;
    for (int side = 0; side < w.m.sides; ++side) total += rec.size[side];
    int shown = -1;
    for (int side = 0; side < w.m.sides && !w.failed; ++side) {
      const uint8_t* plies = w.plies[side].data();
      const uint64_t size = rec.size[side];
      // The nodes of this level are found a block at a time with memchr.
      constexpr uint64_t Block = 1 << 20;
      for (uint64_t begin = 0; begin < size && !w.failed; begin += Block) {
        if (report.progress && int(100 * (done + begin) / total) != shown)
          report.progress(report.context, w.m.record, level + 1,
                          shown = int(100 * (done + begin) / total));
        const uint8_t* end = plies + std::min(size, begin + Block);
        for (const uint8_t* at = plies + begin;
             (at = static_cast<const uint8_t*>(std::memchr(at, level, size_t(end - at)))); ++at) {
          const uint64_t index = uint64_t(at - plies);
          uint8_t& st = w.state[side][index];
          if (!(st & (StateDecided | StateWinExit))) continue;
          st |= StateDecided;
          propagate(w, Node{uint8_t(side), index}, level);
        }
      }
      done += size;
    }
    if (size_t(level) < w.events.size()) {
      for (const Event& e : w.events[size_t(level)]) deliverEvent(w, e, level);
      std::vector<Event>().swap(w.events[size_t(level)]);
    }
  }
}

// -------------------------------------------------------------- final bytes

int valueOf(const Work& w, Node n) {
  const uint8_t st = w.state[n.side][n.index];
  return st & StateDecided ? int(w.plies[n.side][n.index]) : NoPlies;
}

// The value of a slot in the finished table.
int8_t finalByte(Work& w, int side, uint64_t index) {
  const Geometry& g = *w.g;
  const uint8_t st = w.state[side][index];
  if (st & StateSkip) return TbByteUnavailable;
  if (!(st & (StateMirror | StateEpSlot)))
    return byteOfPlies(valueOf(w, Node{uint8_t(side), index}));
  Pos p{};
  int ep = TbNoEnPassant;
  if (!tbPositionAt(w.m.record, side, index, p.sq, &ep)) return TbByteUnavailable;
  p.side = uint8_t(side);
  if (!(st & StateEpSlot)) return byteOfPlies(valueOf(w, nodeOf(g, w.m, p)));
  // An en-passant slot: the pawn of the side not to move has just gone
  // past `ep` from its second rank.
  const int them = side ^ 1;
  const int pawnSq = ep + (them == 0 ? 8 : -8);
  const int fromSq = ep - (them == 0 ? 8 : -8);
  bool pawnThere = false;
  for (int i = 0; i < w.m.count; ++i)
    if (w.m.code[i] == makePiece(them, Pawn) && p.sq[i] == pawnSq) pawnThere = true;
  const uint64_t occ = occupancy(w.m, p);
  if (ep < 16 || ep >= 48 || (ep >> 3) != (them == 0 ? 2 : 5) || !pawnThere || ((occ >> ep) & 1) ||
      ((occ >> fromSq) & 1) || !legalPlacement(g, w.m, p))
    return TbByteUnavailable;
  const EpResult e = epCaptures(g, w.routes, w.m, p, ep);
  const int without = valueOf(w, nodeOf(g, w.m, p));
  if (!e.any) return byteOfPlies(without);
  if (countMoves(g, w.m, p) == 0) return byteOfPlies(e.best);
  return byteOfPlies(better(without, e.best));
}

// -------------------------------------------------------------------- files

std::string pathOf(const std::string& directory, int record, int side) {
  return directory + "/" + tbFileName(record, side);
}

bool writeTables(Work& w, const std::string& directory, const TbGenerateReport& report) {
  const TbRecord& rec = tbRecord(w.m.record);
  for (int side = 0; side < w.m.sides; ++side) std::vector<uint8_t>().swap(w.open[side]);
  for (int side = 0; side < w.m.sides; ++side) {
    std::string bytes(rec.size[side], char(TbByteUnavailable));
    TbTableSummary sum{w.m.record, side, 0, 0, 0, 0, 0};
    for (uint64_t index = 0; index < rec.size[side]; ++index) {
      const int8_t b = finalByte(w, side, index);
      bytes[index] = char(b);
      if (b == TbByteUnavailable) continue;
      ++sum.positions;
      if (b == 0) ++sum.draws;
      else if (b > 0) ++sum.wins, sum.longestMate = std::max(sum.longestMate, 127 - b);
      else ++sum.losses;
    }
    const std::string path = pathOf(directory, w.m.record, side);
    if (w.compress) {
      const std::string packed =
          compressTable(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      if (!writeFileReplacing(path + ".emd", packed, w.error)) return false;
      std::remove(path.c_str());  // an older plain file would be read first
    } else {
      if (!writeFileReplacing(path, bytes, w.error)) return false;
      std::remove((path + ".emd").c_str());
    }
    if (report.written) report.written(report.context, sum);
  }
  return true;
}

bool generateWith(int record, const std::string& directory, const TbGenerateReport& report,
                  bool compress, std::string& error, int depth) {
  if (depth > 16) {
    error = "records lead into each other";
    return false;
  }
  Work w;
  w.g = &geometry();
  w.compress = compress;
  if (!loadMaterial(record, w.m, error)) return false;
  std::vector<int> targets;
  if (!buildRoutes(w.m, w.routes, targets, error)) return false;
  std::deque<Loaded> loaded;
  for (int target : targets) {
    if (!tbFilesPresent(target, directory)) {
      if (report.dependency) report.dependency(report.context, target);
      if (!generateWith(target, directory, report, compress, error, depth + 1)) return false;
    }
    Loaded& l = loaded.emplace_back();
    l.record = target;
    const int sides = tbRecord(target).flags & TbSymmetric ? 1 : 2;
    for (int side = 0; side < sides; ++side)
      if (!readTableFile(target, side, directory, l.bytes[side], error)) return false;
  }
  for (auto& a : w.routes.route)
    for (auto& b : a)
      for (Route& r : b)
        for (const Loaded& l : loaded)
          if (r.possible && !r.kingsOnly && l.record == r.target.record) r.table = &l;
  const TbRecord& rec = tbRecord(record);
  for (int side = 0; side < w.m.sides; ++side) {
    w.state[side].assign(rec.size[side], 0);
    w.plies[side].assign(rec.size[side], PliesNone);
    w.open[side].assign(rec.size[side], 0);
  }
  firstPass(w, report);
  if (!w.failed) solve(w, report);
  if (w.failed || !writeTables(w, directory, report)) {
    error = w.error;
    return false;
  }
  return true;
}

}  // namespace

std::string tbFileName(int record, int side) {
  return std::string(tbRecord(record).name) + (side == TbFirstToMove ? ".nbw" : ".nbb");
}

bool tbFilesPresent(int record, const std::string& directory) {
  const TbRecord& rec = tbRecord(record);
  const int sides = rec.flags & TbSymmetric ? 1 : 2;
  for (int side = 0; side < sides; ++side) {
    const std::string path = pathOf(directory, record, side);
    uint64_t size = 0;
    if (fileSize(path, size) ? size != rec.size[side]
                             : compressedFileLength(path + ".emd") != int64_t(rec.size[side]))
      return false;
  }
  return true;
}

bool readTableFile(int record, int side, const std::string& directory, std::string& bytes,
                   std::string& error) {
  const std::string path = pathOf(directory, record, side);
  const uint64_t want = tbRecord(record).size[side];
  std::FILE* f = std::fopen(path.c_str(), "rb");
  bool ok;
  if (f) {
    bytes.assign(want, '\0');
    ok = std::fread(bytes.data(), 1, want, f) == want && std::fgetc(f) == EOF;
    std::fclose(f);
  } else {
    ok = decompressFile(path + ".emd", bytes) && bytes.size() == want;
  }
  if (!ok) error = "cannot read " + path + " at its size";
  return ok;
}

bool generateTables(int record, const std::string& directory, const TbGenerateReport& report,
                    std::string& error, bool compress) {
  initTbRecords();
  initTbIndex();
  if (record <= 0 || record >= TbRecordCount) {
    error = "no such record";
    return false;
  }
  return generateWith(record, directory, report, compress, error, 0);
}
