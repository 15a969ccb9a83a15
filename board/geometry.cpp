#include "board/geometry.h"

namespace {

// Walking is done on 0x88 indices so that leaving the board is one test.
constexpr int to88(int sq) { return fileIndex(sq) + 16 * rankIndex(sq); }
constexpr int from88(int x) { return 1 + (x & 7) + 8 * (x >> 4); }
constexpr bool off88(int x) { return (x & 0x88) != 0; }

constexpr int QueenDirs[] = {15, 16, 17, 1, -15, -16, -17, -1};  // NW N NE E SE S SW W
constexpr int RookDirs[] = {16, 1, -16, -1};                     // N E S W
constexpr int BishopDirs[] = {15, 17, -15, -17};                 // NW NE SE SW
constexpr int KingSteps[] = {-1, -17, -16, -15, 1, 17, 16, 15};  // W SW S SE E NE N NW
constexpr int KnightSteps[] = {-18, -14, -33, -31, 18, 14, 33, 31};
constexpr int WhitePawnSteps[] = {17, 15};
constexpr int BlackPawnSteps[] = {-17, -15};

template <int N>
constexpr void buildRays(Geometry& g, int cls, const int (&dirs)[N]) {
  for (int s = 1; s < SquareNb; ++s) {
    int prev = s;       // square whose rayNext is still to be linked
    int rayStart = 0;   // first square of the ray being built
    uint8_t pending[8] = {};  // squares of the previous ray awaiting raySkip
    int pendingCount = 0;
    for (int d : dirs) {
      int x = to88(s) + d;
      if (off88(x)) continue;
      rayStart = from88(x);
      for (int i = 0; i < pendingCount; ++i) g.raySkip[cls][s][pending[i]] = uint8_t(rayStart);
      pendingCount = 0;
      for (; !off88(x); x += d) {
        int t = from88(x);
        g.rayNext[cls][s][prev] = uint8_t(t);
        prev = t;
        pending[pendingCount++] = uint8_t(t);
      }
    }
    g.rayNext[cls][s][prev] = 0;
    for (int i = 0; i < pendingCount; ++i) g.raySkip[cls][s][pending[i]] = 0;
  }
}

template <int N>
constexpr void buildSteps(Geometry& g, int cls, const int (&steps)[N]) {
  for (int s = 1; s < SquareNb; ++s) {
    int n = 0;
    for (int d : steps)
      if (!off88(to88(s) + d)) g.stepTargets[cls][s][n++] = uint8_t(from88(to88(s) + d));
    g.stepTargets[cls][s][n] = 0;
  }
}

// Square step for a 0x88 direction.
constexpr int squareStep(int d88) {
  switch (d88) {
    case 16: return 8;
    case -16: return -8;
    case 1: return 1;
    case -1: return -1;
    case 17: return 9;
    case 15: return 7;
    case -15: return -7;
    case -17: return -9;
  }
  return 0;
}

constexpr void buildLines(Geometry& g) {
  for (int a = 1; a < SquareNb; ++a)
    for (int d : QueenDirs)
      for (int x = to88(a) + d; !off88(x); x += d) {
        int b = from88(x);
        g.lineInfo[a][b] = int8_t(squareStep(d));
        int n = 0;
        for (int y = x + d; !off88(y); y += d) g.beyond[b][a][n++] = uint8_t(from88(y));
        g.beyond[b][a][n] = 0;
      }
}

constexpr void setVector(Geometry& g, int from, int to, int32_t bits) {
  g.attackVector[to88(to) - to88(from) + AttackVectorOffset] |= bits;
}

constexpr void buildAttackVector(Geometry& g) {
  constexpr int e4 = 29;
  const struct { int cls; int32_t bit; } steppers[] = {
      {StepKing, VecKing}, {StepKnight, VecKnight},
      {StepWhitePawn, VecWhitePawn}, {StepBlackPawn, VecBlackPawn}};
  for (auto st : steppers)
    for (const uint8_t* t = g.stepTargets[st.cls][e4]; *t; ++t) setVector(g, e4, *t, st.bit);
  for (int s = 1; s < SquareNb; ++s) {
    for (int d : RookDirs)
      for (int x = to88(s) + d; !off88(x); x += d) setVector(g, s, from88(x), VecRook | VecQueen);
    for (int d : BishopDirs)
      for (int x = to88(s) + d; !off88(x); x += d)
        setVector(g, s, from88(x), VecBishop | VecQueen);
  }
}

constexpr Geometry makeGeometry() {
  Geometry g{};
  buildRays(g, RayQueen, QueenDirs);
  buildRays(g, RayRook, RookDirs);
  buildRays(g, RayBishop, BishopDirs);
  buildSteps(g, StepKing, KingSteps);
  buildSteps(g, StepKnight, KnightSteps);
  buildSteps(g, StepWhitePawn, WhitePawnSteps);
  buildSteps(g, StepBlackPawn, BlackPawnSteps);
  buildLines(g);
  for (int s = 1; s < SquareNb; ++s) {
    g.behind[0][s] = uint8_t(s <= 56 ? s + 8 : 0);
    g.behind[1][s] = uint8_t(s >= 9 ? s - 8 : 0);
    g.square88[s] = uint8_t(to88(s));
  }
  buildAttackVector(g);
  for (int d = 0; d < 8; ++d) {
    for (int s = 1; s < SquareNb; ++s) {
      for (int x = to88(s) + QueenDirs[d]; !off88(x); x += QueenDirs[d])
        g.rayBits[d][s] |= squareBit(from88(x));
    }
    g.directionOfStep[squareStep(QueenDirs[d]) + 9] = uint8_t(d);
  }
  for (int f = 0; f < 8; ++f) {
    for (int r = 0; r < 8; ++r) g.fileSquares[f][r] = uint8_t(makeSquare(f, r));
    g.fileSquares[f][8] = 0;
  }
  return g;
}

}  // namespace

constexpr Geometry geo = makeGeometry();

// A few fixed facts, checked by the compiler.
static_assert(geo.rayNext[RayRook][1][1] == 9);        // a1: north first
static_assert(geo.raySkip[RayRook][1][57] == 2);       // a-file done: east
static_assert(geo.stepTargets[StepKnight][1][0] == 11);  // a1: c2 first
static_assert(geo.lineInfo[1][64] == 9 && geo.lineInfo[2][64] == 0);
static_assert(geo.beyond[10][1][0] == 19);             // a1 through b2: c3
static_assert(geo.rayBits[7][1] == 0 && geo.rayBits[3][1] == 0xFEull);  // a1: west none, east b1..h1
static_assert(geo.rayBits[1][1] == 0x0101010101010100ull);       // a1 north: a2..a8
// rayReach's sentinels: nothing lies past h8 upwards or past a1 downwards.
static_assert(geo.rayBits[0][64] == 0 && geo.rayBits[1][64] == 0 && geo.rayBits[2][64] == 0 &&
              geo.rayBits[3][64] == 0);
static_assert(geo.rayBits[4][1] == 0 && geo.rayBits[5][1] == 0 && geo.rayBits[6][1] == 0 &&
              geo.rayBits[7][1] == 0);
static_assert(geo.directionOfStep[9 + 9] == 2);        // +9 is north-east
