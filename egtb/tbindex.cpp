// Position index of the table files.
//
// Everything is worked out in a normalized view: the side to move ("mover")
// owns the first king and its pawns move up. Its king goes to a canonical
// area (a1-d1-d4 without pawns, files a-d with them) and the two kings
// become one pair number. Then come the groups (like pieces of one side):
// the first few are numbered among the squares left free for the king pair,
// which drops squares that give an unblockable check to the other king; the
// rest among the squares not yet taken by earlier pieces.
#include "egtb/tbindex.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace {

constexpr uint8_t NotAllowed = 255;
constexpr int PawnlessPairs = 462;
constexpr int PawnPairs = 1806;
constexpr int EpCodes = 14;  // per king pair: capturing pawn's file and side
constexpr int GroupSizeMax = 4;

// Square sets a per-pair group may be numbered in: the mover's kinds leave
// out the squares that check the other king at contact.
enum FreeKind : uint8_t {
  MoverPawn,
  MoverKnight,
  MoverBishop,
  MoverRook,
  MoverQueen,
  OtherPiece,
  OtherPawn,
  FreeKindCount
};

// Symmetries: bit 0 turns the files, bit 1 the ranks, bit 2 then swaps
// files and ranks.
constexpr int Transpose = 4;

struct Tables {
  uint8_t number[FreeKindCount][64][64];  // [kind][k2][square] rank among the allowed
  uint8_t square[FreeKindCount][64][64];  // [kind][k2][rank] the allowed square
  uint8_t allowed[FreeKindCount][64];     // [kind][k2] how many
  uint16_t pair[2][64][64];               // [pawns][k1][k2]; the pair count for none
  uint8_t pairKings[2][PawnPairs][2];
  uint8_t symmetry[2][64][64];  // [pawns][k1][k2] into the canonical area
  uint8_t transform[8][64];
  uint64_t binomial[256][GroupSizeMax + 1];  // any uint8_t row, so odd input stays in range
  uint64_t kingNear[64];                     // the square and its neighbours
  uint64_t knight[64];
  uint64_t pawnAttack[2][64];  // 0 moving up, 1 moving down
  uint64_t between[64][64];
  uint8_t line[64][64];  // 1 rank or file, 2 diagonal, 0 neither
};

struct Group {
  uint8_t at;    // first normalized slot
  uint8_t size;  // like pieces
  uint8_t pawn;
  uint8_t freeKind;  // per-pair groups only
};

struct Layout {
  uint8_t count;      // pieces, kings included
  uint8_t otherKing;  // normalized slot of the other king
  uint8_t flip;       // 56 when the second side moves
  uint8_t pawns;
  uint8_t ep;
  uint8_t perPair;
  uint8_t groups;
  uint8_t from[TbPiecesMax];  // caller's slot of each normalized slot
  Group group[TbPiecesMax];
  uint64_t radix[TbPiecesMax];  // later groups
  uint64_t later;               // product of the later radices
  uint64_t prefixTotal;
  const uint64_t* base;  // first prefix of each pair; base[pairs] = prefixTotal
};

// Kind of each caller's slot, for the legality check.
struct Material {
  uint8_t count;
  uint8_t secondKing;
  uint8_t kind[TbPiecesMax];
};

struct IndexStore {
  Tables t;
  Layout layouts[TbRecordCount][2];
  Material materials[TbRecordCount];
  std::vector<std::vector<uint64_t>> bases;  // shared by layouts of one shape
  std::vector<uint32_t> shapeKeys;
  bool ready = false;
};

IndexStore store;

uint64_t bit(int s) { return uint64_t(1) << s; }
int fileOf(int s) { return s & 7; }
int rankOf(int s) { return s >> 3; }
bool onBoard(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }
bool inTriangle(int s) { return fileOf(s) <= 3 && rankOf(s) <= fileOf(s); }
bool onDiagonal(int s) { return fileOf(s) == rankOf(s); }

constexpr int Steps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
constexpr int KnightSteps[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                   {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};

void buildGeometry(Tables& t) {
  for (int s = 0; s < 64; ++s) {
    const int f = fileOf(s), r = rankOf(s);
    t.kingNear[s] = bit(s);
    for (const auto& d : Steps)
      if (onBoard(f + d[0], r + d[1])) t.kingNear[s] |= bit(s + d[0] + 8 * d[1]);
    for (const auto& d : KnightSteps)
      if (onBoard(f + d[0], r + d[1])) t.knight[s] |= bit(s + d[0] + 8 * d[1]);
    for (int df = -1; df <= 1; df += 2) {
      if (onBoard(f + df, r + 1)) t.pawnAttack[0][s] |= bit(s + df + 8);
      if (onBoard(f + df, r - 1)) t.pawnAttack[1][s] |= bit(s + df - 8);
    }
    for (int d = 0; d < 8; ++d) {
      uint64_t passed = 0;
      for (int nf = f + Steps[d][0], nr = r + Steps[d][1]; onBoard(nf, nr);
           nf += Steps[d][0], nr += Steps[d][1]) {
        t.between[s][nf + 8 * nr] = passed;
        t.line[s][nf + 8 * nr] = d < 4 ? 1 : 2;
        passed |= bit(nf + 8 * nr);
      }
    }
    for (int x = 0; x < 8; ++x) {
      int ts = s ^ (x & 1 ? 7 : 0) ^ (x & 2 ? 56 : 0);
      if (x & Transpose) ts = fileOf(ts) * 8 + rankOf(ts);
      t.transform[x][s] = uint8_t(ts);
    }
  }
  for (int n = 0; n < 256; ++n) {
    t.binomial[n][0] = 1;
    for (int k = 1; k <= GroupSizeMax; ++k)
      t.binomial[n][k] = n == 0 ? 0 : t.binomial[n - 1][k - 1] + t.binomial[n - 1][k];
  }
}

// Squares from which a piece of `kind` checks a king on `k2` at contact
// (or, for the other side's groups, nothing).
uint64_t contactChecks(const Tables& t, int kind, int k2) {
  const uint64_t near = t.kingNear[k2] & ~bit(k2);
  uint64_t orthogonal = 0;
  for (uint64_t b = near; b; b &= b - 1) {
    const int s = std::countr_zero(b);
    if (fileOf(s) == fileOf(k2) || rankOf(s) == rankOf(k2)) orthogonal |= bit(s);
  }
  switch (kind) {
    case MoverPawn: return t.pawnAttack[1][k2];  // a pawn moving up on s hits s+7 / s+9
    case MoverKnight: return t.knight[k2];
    case MoverBishop: return near & ~orthogonal;
    case MoverRook: return orthogonal;
    case MoverQueen: return near;
    default: return 0;
  }
}

void buildFreeSquares(Tables& t) {
  constexpr uint64_t PawnRanks = 0x00FFFFFFFFFFFF00ull;
  for (int kind = 0; kind < FreeKindCount; ++kind)
    for (int k2 = 0; k2 < 64; ++k2) {
      uint64_t allowed = kind == MoverPawn || kind == OtherPawn ? PawnRanks : ~uint64_t(0);
      allowed &= ~bit(k2) & ~contactChecks(t, kind, k2);
      int n = 0;
      for (int s = 0; s < 64; ++s) {
        t.square[kind][k2][s] = 0;
        t.number[kind][k2][s] = NotAllowed;
        if (allowed & bit(s)) {
          t.square[kind][k2][n] = uint8_t(s);
          t.number[kind][k2][s] = uint8_t(n++);
        }
      }
      t.allowed[kind][k2] = uint8_t(n);
    }
}

void buildKingPairs(Tables& t) {
  for (int pawns = 0; pawns < 2; ++pawns) {
    const int none = pawns ? PawnPairs : PawnlessPairs;
    int n = 0;
    for (int k1 = 0; k1 < 64; ++k1)
      for (int k2 = 0; k2 < 64; ++k2) {
        t.pair[pawns][k1][k2] = uint16_t(none);
        int x = fileOf(k1) >= 4 ? 1 : 0;
        if (!pawns) {
          x |= rankOf(k1) >= 4 ? 2 : 0;
          const int a = t.transform[x][k1], b = t.transform[x][k2];
          if (!inTriangle(a) || (onDiagonal(a) && fileOf(b) < rankOf(b))) x |= Transpose;
        }
        t.symmetry[pawns][k1][k2] = uint8_t(x);
      }
    for (int k1 = 0; k1 < 64; ++k1) {
      if (pawns ? fileOf(k1) >= 4 : !inTriangle(k1)) continue;
      for (int k2 = 0; k2 < 64; ++k2) {
        if (t.kingNear[k1] & bit(k2)) continue;
        if (!pawns && onDiagonal(k1) && fileOf(k2) < rankOf(k2)) continue;
        t.pair[pawns][k1][k2] = uint16_t(n);
        t.pairKings[pawns][n][0] = uint8_t(k1);
        t.pairKings[pawns][n][1] = uint8_t(k2);
        ++n;
      }
    }
  }
}

int kindOfLetter(char c) {
  switch (c) {
    case 'p': return TbPawn;
    case 'n': return TbKnight;
    case 'b': return TbBishop;
    case 'r': return TbRook;
    case 'q': return TbQueen;
    default: return TbKingKind;
  }
}

uint8_t moverFreeKind(int kind) {
  switch (kind) {
    case TbPawn: return MoverPawn;
    case TbKnight: return MoverKnight;
    case TbBishop: return MoverBishop;
    case TbRook: return MoverRook;
    default: return MoverQueen;
  }
}

// Base table of the layout's shape (pawns or not, its per-pair groups),
// made on first use and shared after.
const uint64_t* shapeBase(IndexStore& st, const Layout& l) {
  uint32_t key = l.pawns;
  for (int g = 0; g < l.perPair; ++g)
    key = key * 64 + uint32_t(l.group[g].freeKind) * 8 + l.group[g].size;
  key = key * 8 + l.perPair;
  for (size_t i = 0; i < st.shapeKeys.size(); ++i)
    if (st.shapeKeys[i] == key) return st.bases[i].data();
  const Tables& t = st.t;
  const int pairs = l.pawns ? PawnPairs : PawnlessPairs;
  std::vector<uint64_t> base(size_t(pairs) + 1);
  for (int p = 0; p < pairs; ++p) {
    const int k1 = t.pairKings[l.pawns][p][0], k2 = t.pairKings[l.pawns][p][1];
    uint64_t product = 1;
    for (int g = 0; g < l.perPair; ++g) {
      const Group& gr = l.group[g];
      const int count = t.allowed[gr.freeKind][k2] - (t.number[gr.freeKind][k2][k1] != NotAllowed);
      product *= t.binomial[count][gr.size];
    }
    base[size_t(p) + 1] = base[size_t(p)] + product;
  }
  st.shapeKeys.push_back(key);
  st.bases.push_back(std::move(base));
  return st.bases.back().data();
}

// Adds the runs of like letters of `letters` as groups starting at slot `at`.
void addGroups(Layout& l, const char* letters, int length, int at, bool mover, bool pawns) {
  for (int i = 0; i < length;) {
    int j = i;
    while (j < length && letters[j] == letters[i]) ++j;
    const int kind = kindOfLetter(letters[i]);
    if ((kind == TbPawn) == pawns) {
      Group& g = l.group[l.groups++];
      g.at = uint8_t(at + i);
      g.size = uint8_t(j - i);
      g.pawn = kind == TbPawn;
      g.freeKind = mover ? moverFreeKind(kind) : uint8_t(g.pawn ? OtherPawn : OtherPiece);
    }
    i = j;
  }
}

void buildLayout(IndexStore& st, int record, int side) {
  const TbRecord& r = tbRecord(record);
  const char* name = r.name;
  const int count = r.pieceCount;
  const int second = int(std::strchr(name + 1, 'k') - name);
  Material& m = st.materials[record];
  m.count = uint8_t(count);
  m.secondKing = uint8_t(second);
  for (int i = 0; i < count; ++i) m.kind[i] = uint8_t(kindOfLetter(name[i]));

  Layout& l = st.layouts[record][side];
  l = Layout{};
  l.count = uint8_t(count);
  l.flip = side ? 56 : 0;
  const int moverKing = side ? second : 0, otherKing = side ? 0 : second;
  const int moverPieces = side ? count - second - 1 : second - 1;
  const int otherPieces = count - 2 - moverPieces;
  l.otherKing = uint8_t(moverPieces + 1);
  for (int i = 0; i <= moverPieces; ++i) l.from[i] = uint8_t(moverKing + i);
  for (int i = 0; i <= otherPieces; ++i) l.from[l.otherKing + i] = uint8_t(otherKing + i);
  for (int i = 0; i < count; ++i) l.pawns |= m.kind[i] == TbPawn;
  l.ep = count == 4 && r.counts[0] == 1 && r.counts[5] == 1;

  const char* mover = name + moverKing + 1;
  const char* other = name + otherKing + 1;
  addGroups(l, mover, moverPieces, 1, true, false);
  addGroups(l, mover, moverPieces, 1, true, true);
  const int moverGroups = l.groups;
  addGroups(l, other, otherPieces, l.otherKing + 1, false, true);
  addGroups(l, other, otherPieces, l.otherKing + 1, false, false);
  l.perPair = uint8_t(moverGroups > 0 ? moverGroups : std::min<int>(l.groups, 1));

  int placed = 0, placedPawns = 0;
  l.later = 1;
  for (int g = 0; g < l.groups; ++g) {
    const Group& gr = l.group[g];
    if (g >= l.perPair) {
      l.radix[g] =
          gr.pawn ? st.t.binomial[48 - placedPawns][gr.size] : st.t.binomial[62 - placed][gr.size];
      l.later *= l.radix[g];
    }
    placed += gr.size;
    if (gr.pawn) placedPawns += gr.size;
  }
  l.base = shapeBase(st, l);
  l.prefixTotal = l.base[l.pawns ? PawnPairs : PawnlessPairs];
}

// Number of a set of like pieces from the numbers of its members.
uint64_t setNumber(const Tables& t, uint8_t* n, int size) {
  for (int i = 1; i < size; ++i)  // at most four: insertion
    for (int j = i; j > 0 && n[j - 1] > n[j]; --j) std::swap(n[j - 1], n[j]);
  uint64_t x = 0;
  for (int j = 0; j < size; ++j) x += t.binomial[n[j]][j + 1];
  return x;
}

// Members' numbers (ascending) of set number `x`.
void splitSet(const Tables& t, uint64_t x, int size, uint8_t* n) {
  for (int k = size; k >= 1; --k) {
    int lo = k - 1, hi = 63;  // largest c with C(c, k) <= x
    while (lo < hi) {
      const int mid = (lo + hi + 1) / 2;
      if (t.binomial[mid][k] <= x)
        lo = mid;
      else
        hi = mid - 1;
    }
    n[k - 1] = uint8_t(lo);
    x -= t.binomial[lo][k];
  }
}

// The square numbered `n` among those not in `blockers`, counting from
// `first`.
int unblockedSquare(int n, int first, uint64_t blockers) {
  int s = n + first;
  for (; blockers; blockers &= blockers - 1)
    if (std::countr_zero(blockers) <= s) ++s;
  return s;
}

bool attacks(const Tables& t, int kind, int up, int from, int target, uint64_t occ) {
  switch (kind) {
    case TbPawn: return t.pawnAttack[up ? 0 : 1][from] & bit(target);
    case TbKnight: return t.knight[from] & bit(target);
    case TbBishop: return t.line[from][target] == 2 && !(t.between[from][target] & occ);
    case TbRook: return t.line[from][target] == 1 && !(t.between[from][target] & occ);
    case TbQueen: return t.line[from][target] != 0 && !(t.between[from][target] & occ);
    default: return false;
  }
}

// Whether `ep` can be the target of a double step the side not to move
// just made, with a pawn of the side to move beside it to take.
bool enPassantFits(const Material& m, int side, const uint8_t* squares, int ep, uint64_t occ) {
  if (ep < 0 || ep > 63) return false;
  // The pawn that moved goes down when the first side is to move.
  const int targetRank = side == 0 ? 5 : 2;
  const int step = side == 0 ? -8 : 8;
  if (rankOf(ep) != targetRank || (occ & (bit(ep) | bit(ep - step)))) return false;
  const int pawnAt = ep + step;
  bool moved = false, taker = false;
  for (int i = 0; i < m.count; ++i) {
    if (m.kind[i] != TbPawn) continue;
    const bool ofMover = (i < m.secondKing) == (side == 0);
    if (!ofMover && squares[i] == pawnAt) moved = true;
    if (ofMover && rankOf(squares[i]) == rankOf(pawnAt) &&
        (fileOf(squares[i]) - fileOf(pawnAt) == 1 || fileOf(pawnAt) - fileOf(squares[i]) == 1))
      taker = true;
  }
  return moved && taker;
}

// Decodes an index below the en-passant range into normalized squares.
// Returns -1, or the first group whose pieces land on taken squares.
int decodeOrdinary(const Layout& l, uint64_t index, uint8_t* sq) {
  const Tables& t = store.t;
  const int pairs = l.pawns ? PawnPairs : PawnlessPairs;
  const uint64_t prefix = index / l.later;
  uint64_t rest = index % l.later;
  const int pair = int(std::upper_bound(l.base, l.base + pairs + 1, prefix) - l.base) - 1;
  const int k1 = t.pairKings[l.pawns][pair][0], k2 = t.pairKings[l.pawns][pair][1];
  sq[0] = uint8_t(k1);
  sq[l.otherKing] = uint8_t(k2);

  uint64_t value[TbPiecesMax];
  uint64_t digit = prefix - l.base[pair];
  for (int g = l.perPair - 1; g >= 0; --g) {
    const Group& gr = l.group[g];
    const int k1Allowed = t.number[gr.freeKind][k2][k1] != NotAllowed;
    const uint64_t c = t.binomial[t.allowed[gr.freeKind][k2] - k1Allowed][gr.size];
    value[g] = g > 0 ? digit % c : digit;
    digit /= c;
  }
  for (int g = l.groups - 1; g >= l.perPair; --g) {
    value[g] = rest % l.radix[g];
    rest /= l.radix[g];
  }

  uint64_t occupied = bit(k1) | bit(k2), placed = occupied, pawnsPlaced = 0;
  uint8_t n[GroupSizeMax];
  for (int g = 0; g < l.groups; ++g) {
    const Group& gr = l.group[g];
    splitSet(t, value[g], gr.size, n);
    uint64_t mine = 0;
    for (int j = 0; j < gr.size; ++j) {
      int s;
      if (g < l.perPair) {
        const uint8_t* square = t.square[gr.freeKind][k2];
        s = square[n[j]];
        if (t.number[gr.freeKind][k2][k1] != NotAllowed && s >= k1) s = square[n[j] + 1];
      } else {
        s = gr.pawn ? unblockedSquare(n[j], 8, pawnsPlaced) : unblockedSquare(n[j], 0, placed);
      }
      if (occupied & bit(s)) return g;
      occupied |= bit(s);
      mine |= bit(s);
      sq[gr.at + j] = uint8_t(s);
    }
    placed |= mine;
    if (gr.pawn) pawnsPlaced |= mine;
  }
  return -1;
}

// Decodes an index of the en-passant range into normalized squares and the
// target square.
bool decodeEnPassant(const Layout& l, uint64_t rest, uint8_t* sq, int* target) {
  const Tables& t = store.t;
  const int pair = int(rest / EpCodes), code = int(rest % EpCodes);
  const int s = 32 + (code < 7 ? code + 1 : code - 7);  // the taking pawn, on rank 5
  const int k1 = t.pairKings[1][pair][0], k2 = t.pairKings[1][pair][1];
  const int moved = code < 7 ? s - 1 : s + 1;
  sq[0] = uint8_t(k1);
  sq[l.otherKing] = uint8_t(k2);
  sq[l.group[0].at] = uint8_t(s);
  sq[l.group[1].at] = uint8_t(moved);
  *target = moved + 8;
  return std::popcount(bit(k1) | bit(k2) | bit(s) | bit(moved)) == 4;
}

void toCaller(const Layout& l, const uint8_t* sq, uint8_t* squares) {
  for (int i = 0; i < l.count; ++i) squares[l.from[i]] = uint8_t(sq[i] ^ l.flip);
}

// Whether the other side's later pieces could still shield the other king
// from the mover's pieces, which give check as decoded in `sq`: every
// checking line needs a later piece of its own on a square between.
bool checksBlockable(const Layout& l, const Material& m, const uint8_t* sq) {
  const Tables& t = store.t;
  int laterPieces = 0;
  bool laterPawnsOnly = true;
  for (int g = l.perPair; g < l.groups; ++g) {
    laterPieces += l.group[g].size;
    laterPawnsOnly &= l.group[g].pawn != 0;
  }
  uint64_t fixed = bit(sq[0]) | bit(sq[l.otherKing]);
  for (int g = 0; g < l.perPair; ++g)
    for (int j = 0; j < l.group[g].size; ++j) fixed |= bit(sq[l.group[g].at + j]);
  const uint64_t landing = laterPawnsOnly ? 0x00FFFFFFFFFFFF00ull : ~uint64_t(0);
  const int k2 = sq[l.otherKing];
  int lines = 0;
  for (int i = 1; i < l.otherKing; ++i) {
    if (!attacks(t, m.kind[l.from[i]], 1, sq[i], k2, fixed)) continue;
    if (!(t.between[sq[i]][k2] & landing)) return false;
    ++lines;
  }
  return lines <= laterPieces;
}

// One more than the largest index of a legal position. Indices are passed
// over in blocks: a group that lands on taken squares does so for every
// choice of the groups after it, and a check no later piece can block
// rules out the whole prefix.
uint64_t tableSize(int record, int side) {
  const Layout& l = store.layouts[record][side];
  const Material& m = store.materials[record];
  const uint64_t ordinary = l.prefixTotal * l.later;
  if (l.ep) return ordinary + uint64_t(PawnPairs) * EpCodes;
  uint8_t sq[TbPiecesMax], squares[TbPiecesMax];
  for (uint64_t i = ordinary; i > 0;) {
    const uint64_t at = i - 1;
    const int failed = decodeOrdinary(l, at, sq);
    if (failed >= 0) {
      uint64_t span = 1;
      for (int g = std::max<int>(failed + 1, l.perPair); g < l.groups; ++g) span *= l.radix[g];
      i = at - at % span;
      continue;
    }
    toCaller(l, sq, squares);
    if (tbLegalPlacement(record, side, squares, TbNoEnPassant)) return at + 1;
    i = checksBlockable(l, m, sq) ? at : at - at % l.later;
  }
  return 0;
}

}  // namespace

void initTbIndex() {
  if (store.ready) return;
  initTbRecords();
  buildGeometry(store.t);
  buildFreeSquares(store.t);
  buildKingPairs(store.t);
  for (int record = 0; record < TbRecordCount; ++record)
    for (int side = 0; side < 2; ++side) buildLayout(store, record, side);
  for (int record = 1; record < TbRecordCount; ++record) {
    const uint64_t first = tableSize(record, 0);
    const uint64_t second = tbRecord(record).flags & TbSymmetric ? first : tableSize(record, 1);
    setTbRecordSizes(record, first, second);
  }
  store.ready = true;
}

bool tbHasEnPassantRange(int record) { return store.layouts[record][0].ep; }

uint64_t tbIndex(int record, int side, const uint8_t* squares, int ep) {
  const Tables& t = store.t;
  const Layout& l = store.layouts[record][side & 1];
  uint8_t sq[TbPiecesMax] = {};
  for (int i = 0; i < l.count; ++i) sq[i] = uint8_t((squares[l.from[i]] ^ l.flip) & 63);
  const uint8_t* turn = t.transform[t.symmetry[l.pawns][sq[0]][sq[l.otherKing]]];
  for (int i = 0; i < l.count; ++i) sq[i] = turn[sq[i]];
  const int k1 = sq[0], k2 = sq[l.otherKing];
  const uint64_t pair = t.pair[l.pawns][k1][k2];

  if (l.ep && ep != TbNoEnPassant) {
    const int target = turn[(ep ^ l.flip) & 63];
    const int s = sq[l.group[0].at];
    const int code = target == s + 7 ? fileOf(s) - 1 : fileOf(s) + 7;
    return l.prefixTotal * l.later + pair * EpCodes + uint64_t(code);
  }

  uint8_t n[GroupSizeMax];
  uint64_t digit = 0;
  uint64_t placed = bit(k1) | bit(k2), pawnsPlaced = 0;
  for (int g = 0; g < l.perPair; ++g) {
    const Group& gr = l.group[g];
    const uint8_t* number = t.number[gr.freeKind][k2];
    const int k1Allowed = number[k1] != NotAllowed;
    for (int j = 0; j < gr.size; ++j) {
      const int s = sq[gr.at + j];
      n[j] = uint8_t(number[s] - (k1Allowed & (k1 < s)));
      placed |= bit(s);
      if (gr.pawn) pawnsPlaced |= bit(s);
    }
    const int count = t.allowed[gr.freeKind][k2] - k1Allowed;
    digit = digit * t.binomial[count][gr.size] + setNumber(t, n, gr.size);
  }

  uint64_t index = l.base[pair] + digit;
  for (int g = l.perPair; g < l.groups; ++g) {
    const Group& gr = l.group[g];
    uint64_t mine = 0;
    for (int j = 0; j < gr.size; ++j) {
      const int s = sq[gr.at + j];
      const uint64_t below = bit(s) - 1;
      n[j] = gr.pawn ? uint8_t(s - 8 - std::popcount(pawnsPlaced & below))
                     : uint8_t(s - std::popcount(placed & below));
      mine |= bit(s);
    }
    placed |= mine;
    if (gr.pawn) pawnsPlaced |= mine;
    index = index * l.radix[g] + setNumber(t, n, gr.size);
  }
  return index;
}

bool tbPositionAt(int record, int side, uint64_t index, uint8_t* squares, int* ep) {
  *ep = TbNoEnPassant;
  if (record <= 0 || record >= TbRecordCount) return false;
  const Layout& l = store.layouts[record][side & 1];
  const uint64_t ordinary = l.prefixTotal * l.later;
  uint8_t sq[TbPiecesMax];
  if (index < ordinary) {
    if (decodeOrdinary(l, index, sq) >= 0) return false;
  } else {
    int target;
    if (!l.ep || index - ordinary >= uint64_t(PawnPairs) * EpCodes ||
        !decodeEnPassant(l, index - ordinary, sq, &target))
      return false;
    *ep = target ^ l.flip;
  }
  toCaller(l, sq, squares);
  return true;
}

bool tbLegalPlacement(int record, int side, const uint8_t* squares, int ep) {
  if (record <= 0 || record >= TbRecordCount) return false;
  const Tables& t = store.t;
  const Material& m = store.materials[record];
  uint64_t occ = 0;
  for (int i = 0; i < m.count; ++i) {
    const int s = squares[i];
    if (s > 63 || (occ & bit(s))) return false;
    if (m.kind[i] == TbPawn && (rankOf(s) == 0 || rankOf(s) == 7)) return false;
    occ |= bit(s);
  }
  if (t.kingNear[squares[0]] & bit(squares[m.secondKing])) return false;
  // The side to move may not take the other king.
  const int target = squares[side == 0 ? m.secondKing : 0];
  const int from = side == 0 ? 1 : m.secondKing + 1, to = side == 0 ? m.secondKing : m.count;
  for (int i = from; i < to; ++i)
    if (attacks(t, m.kind[i], side == 0, squares[i], target, occ)) return false;
  return ep == TbNoEnPassant || enPassantFits(m, side, squares, ep, occ);
}
