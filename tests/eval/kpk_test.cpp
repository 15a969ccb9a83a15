// King and pawn against king: kpkValue checked against a retrograde solution
// of the whole ending worked out here independently, on every legal
// position, with either colour owning the pawn and on both wings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/types.h"
#include "eval/kpk.h"

namespace {

// ------------------------------------------------------------------ solver

// White owns the pawn. Entries are indexed by side to move, pawn, white
// king, black king.
struct Solution {
  std::vector<uint8_t> legal = std::vector<uint8_t>(2 * SquareNb * SquareNb * SquareNb);
  std::vector<uint8_t> won = std::vector<uint8_t>(2 * SquareNb * SquareNb * SquareNb);
  static int at(int side, int pawn, int wk, int bk) {
    return ((side * SquareNb + pawn) * SquareNb + wk) * SquareNb + bk;
  }
};

bool onBoard(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

bool pawnAttacks(int pawn, int sq) {
  const int df = fileIndex(sq) - fileIndex(pawn);
  return rankIndex(sq) == rankIndex(pawn) + 1 && (df == 1 || df == -1);
}

// The up to eight king steps from sq; the list ends with 0.
struct Steps {
  int to[9];
};

Steps kingSteps(int sq) {
  Steps s{};
  int n = 0;
  for (int df = -1; df <= 1; ++df)
    for (int dr = -1; dr <= 1; ++dr)
      if ((df || dr) && onBoard(fileIndex(sq) + df, rankIndex(sq) + dr))
        s.to[n++] = makeSquare(fileIndex(sq) + df, rankIndex(sq) + dr);
  return s;
}

// A queen (or rook) on q attacks sq; only the white king can stand between.
bool sliderAttacks(int q, int sq, int wk, bool queen) {
  const int df = fileIndex(sq) - fileIndex(q), dr = rankIndex(sq) - rankIndex(q);
  if ((df == 0 && dr == 0) || !(df == 0 || dr == 0 || (queen && (df == dr || df == -dr))))
    return false;
  const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
  for (int f = fileIndex(q) + sf, r = rankIndex(q) + sr; makeSquare(f, r) != sq; f += sf, r += sr)
    if (makeSquare(f, r) == wk) return false;
  return true;
}

// Black to move just after a promotion on q. King and queen (or rook)
// against king is won in every position but two kinds: the new piece hangs,
// or Black has no move and is not in check.
bool promotionWins(int q, int wk, int bk, bool queen) {
  if (squareDistance(bk, q) <= 1 && squareDistance(wk, q) > 1) return false;
  for (const int to : kingSteps(bk).to)
    if (to && to != q && squareDistance(to, wk) > 1 && !sliderAttacks(q, to, wk, queen))
      return true;
  return sliderAttacks(q, bk, wk, queen);
}

// Pawn squares are solved from the seventh rank down: a pawn move always
// lands on a square already done. Within one pawn square only the kings
// move, and passes repeat until nothing new is won.
Solution solve() {
  Solution s;
  for (int rank = 6; rank >= 1; --rank)
    for (int file = 0; file < 8; ++file) {
      const int p = makeSquare(file, rank);
      for (int wk = 1; wk < SquareNb; ++wk)
        for (int bk = 1; bk < SquareNb; ++bk)
          if (wk != p && bk != p && squareDistance(wk, bk) > 1) {
            s.legal[Solution::at(White, p, wk, bk)] = !pawnAttacks(p, bk);
            s.legal[Solution::at(Black, p, wk, bk)] = 1;
          }
      for (bool changed = true; changed;) {
        changed = false;
        for (int wk = 1; wk < SquareNb; ++wk)
          for (int bk = 1; bk < SquareNb; ++bk) {
            const int w = Solution::at(White, p, wk, bk);
            if (s.legal[w] && !s.won[w]) {
              bool win = false;
              const int up = p + 8;
              if (up != wk && up != bk) {
                win = rank == 6
                          ? promotionWins(up, wk, bk, true) || promotionWins(up, wk, bk, false)
                          : s.won[Solution::at(Black, up, wk, bk)];
                if (rank == 1 && up + 8 != wk && up + 8 != bk)
                  win = win || s.won[Solution::at(Black, up + 8, wk, bk)];
              }
              for (const int to : kingSteps(wk).to)
                if (to && to != p && squareDistance(to, bk) > 1)
                  win = win || s.won[Solution::at(Black, p, to, bk)];
              if (win) s.won[w] = 1, changed = true;
            }
            const int b = Solution::at(Black, p, wk, bk);
            if (s.legal[b] && !s.won[b]) {
              bool moved = false, saved = false;
              for (const int to : kingSteps(bk).to) {
                if (!to || squareDistance(to, wk) <= 1 || pawnAttacks(p, to)) continue;
                moved = true;
                saved = saved || to == p || !s.won[Solution::at(White, p, wk, to)];
              }
              if (moved ? !saved : pawnAttacks(p, bk)) s.won[b] = 1, changed = true;
            }
          }
      }
    }
  return s;
}

const Solution& solution() {
  static const Solution s = solve();
  return s;
}

// ------------------------------------------------------------ positions

int square(const char* name) { return makeSquare(name[0] - 'a', name[1] - '1'); }
int flipRank(int sq) { return makeSquare(fileIndex(sq), 7 - rankIndex(sq)); }
int flipFile(int sq) { return makeSquare(7 - fileIndex(sq), rankIndex(sq)); }

std::string fen(int side, int pawnColor, int strongKing, int weakKing, int pawn) {
  char board[SquareNb] = {};
  board[strongKing] = pawnColor == White ? 'K' : 'k';
  board[weakKing] = pawnColor == White ? 'k' : 'K';
  board[pawn] = pawnColor == White ? 'P' : 'p';
  std::string out;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const char c = board[makeSquare(file, rank)];
      if (!c) {
        ++empty;
        continue;
      }
      if (empty) out += char('0' + empty), empty = 0;
      out += c;
    }
    if (empty) out += char('0' + empty);
    if (rank) out += '/';
  }
  return out + (side == White ? " w - - 0 1" : " b - - 0 1");
}

// ------------------------------------------------------------------ tests

struct Known {
  const char* name;
  int side;
  const char *whiteKing, *pawn, *blackKing;
  bool won;
};

// Textbook results the solver must reproduce before anything is measured
// against it.
const Known KnownResults[] = {
    {"RookPawnDefenderInCorner", White, "c5", "a5", "a8", false},
    {"RookPawnDefenderInCornerEarly", Black, "b2", "a2", "a8", false},
    {"OutsideTheSquare", White, "h1", "b4", "g5", true},
    {"StepsIntoTheSquare", Black, "h1", "b4", "g5", false},
    {"DefenderHasTheOpposition", White, "e5", "e4", "e7", false},
    {"AttackerHasTheOpposition", Black, "e5", "e4", "e7", true},
    {"KingOnTheSixthInFront", White, "e6", "e5", "e8", true},
    {"KingOnTheSixthInFrontEitherToMove", Black, "e6", "e5", "e8", true},
    {"StalematedInFrontOfThePawn", Black, "e6", "e7", "e8", false},
    {"StepAsideAndQueen", White, "e6", "e7", "e8", true},
    {"KnightPawnStalemate", Black, "c7", "b6", "a8", false},
    // A queen on c8 stalemates; a rook leaves b7 free and wins.
    {"OnlyARookPromotionWins", White, "a5", "c7", "a7", true},
};

TEST(KpkSolver, ReproducesTextbookResults) {
  const Solution& s = solution();
  for (const Known& k : KnownResults) {
    const int i = Solution::at(k.side, square(k.pawn), square(k.whiteKing), square(k.blackKing));
    ASSERT_TRUE(s.legal[i]) << k.name;
    EXPECT_EQ(s.won[i] != 0, k.won) << k.name;
  }
}

TEST(KpkSolver, CountsTheWholeEnding) {
  const Solution& s = solution();
  int legal[ColorNb] = {}, won[ColorNb] = {};
  for (int side = White; side <= Black; ++side)
    for (int p = 9; p <= 56; ++p)
      for (int wk = 1; wk < SquareNb; ++wk)
        for (int bk = 1; bk < SquareNb; ++bk) {
          legal[side] += s.legal[Solution::at(side, p, wk, bk)];
          won[side] += s.won[Solution::at(side, p, wk, bk)];
        }
  // The usual count of legal positions with White to move and a white pawn.
  EXPECT_EQ(legal[White], 163328);
  EXPECT_EQ(legal[Black], 168024);
  EXPECT_EQ(won[White], 124960);
  EXPECT_EQ(won[Black], 97604);
}

// The table must agree everywhere: a missed win is a won ending scored as a
// dead draw, an invented one a drawn ending scored as won.
TEST(KpkValue, AgreesWithTheSolverInEveryOrientation) {
  initKpk();
  const Solution& s = solution();
  int falseWins = 0, missedWins = 0;
  std::vector<std::string> shown;
  for (int side = White; side <= Black; ++side)
    for (int p = 9; p <= 56; ++p)
      for (int wk = 1; wk < SquareNb; ++wk)
        for (int bk = 1; bk < SquareNb; ++bk) {
          const int i = Solution::at(side, p, wk, bk);
          if (!s.legal[i]) continue;
          const int32_t truth = s.won[i] ? KpkWin : 0;
          // As solved; colours exchanged with the board turned; and each
          // of those mirrored left to right.
          for (int turn = 0; turn < 2; ++turn)
            for (int mirror = 0; mirror < 2; ++mirror) {
              auto place = [&](int sq) {
                if (turn) sq = flipRank(sq);
                return mirror ? flipFile(sq) : sq;
              };
              const int stm = side ^ turn, owner = turn ? Black : White;
              const int32_t v = kpkValue(stm, owner, place(wk), place(bk), place(p));
              if (v == truth) continue;
              (v == KpkWin ? falseWins : missedWins) += 1;
              if (shown.size() < 8 && (v == KpkWin || shown.size() < 4))
                shown.push_back(fen(stm, owner, place(wk), place(bk), place(p)) +
                                (v == KpkWin ? "  claimed won" : "  missed win"));
            }
        }
  std::string report;
  for (const std::string& line : shown) report += "\n  " + line;
  EXPECT_EQ(falseWins, 0) << report;
  EXPECT_EQ(missedWins, 0) << report;
}

// Wins that need a king walk of several moves before the pawn can go; an
// answer by rules called them draws. Given as the pawn's side White.
TEST(KpkValue, WinsThatTakeAKingWalk) {
  initKpk();
  const Known cases[] = {
      {"KingBehindTheBishopPawn", White, "c2", "c3", "e8", true},
      {"KingBesideTheRookPawn", White, "b2", "a2", "d3", true},
      {"FarKingAgainstTheCentrePawn", White, "e1", "e4", "a8", true},
      {"KingAheadOnTheSide", White, "f5", "c6", "e8", true},
      {"DefenderToMoveTooSlow", Black, "b5", "a2", "d5", true},
      {"DefenderToMoveBehind", Black, "c4", "c6", "f8", true},
      // The rook pawn with the defender in its corner stays a draw.
      {"RookPawnDefenderInTheCorner", White, "b2", "a2", "b8", false},
  };
  const Solution& s = solution();
  for (const Known& k : cases) {
    const int i = Solution::at(k.side, square(k.pawn), square(k.whiteKing), square(k.blackKing));
    ASSERT_EQ(s.won[i] != 0, k.won) << k.name;
    for (int turn = 0; turn < 2; ++turn) {
      auto place = [turn](const char* name) { return turn ? flipRank(square(name)) : square(name); };
      const int v = kpkValue(k.side ^ turn, turn ? Black : White, place(k.whiteKing),
                             place(k.blackKing), place(k.pawn));
      EXPECT_EQ(v, k.won ? KpkWin : 0) << k.name << (turn ? " (colours exchanged)" : "");
    }
  }
}

// Positions the engine never reaches still get one of the two answers, and
// no square arithmetic leaves the board: pawns on the first and last ranks,
// kings on one square or side by side, the side not to move in check.
TEST(KpkValue, AnswersIllegalPositions) {
  initKpk();
  int answered = 0, asked = 0;
  for (int side = White; side <= Black; ++side)
    for (int owner = White; owner <= Black; ++owner)
      for (const char* pawn : {"a1", "d1", "h8", "e8", "b7", "g2"})
        for (int sk = 1; sk < SquareNb; ++sk)
          for (int wk = 1; wk < SquareNb; ++wk) {
            const int p = square(pawn);
            if (rankIndex(p) > 0 && rankIndex(p) < 7 && squareDistance(sk, wk) > 1 && sk != p &&
                wk != p &&
                !(side == owner && pawnAttacks(owner == White ? p : flipRank(p),
                                               owner == White ? wk : flipRank(wk))))
              continue;
            const int32_t v = kpkValue(side, owner, sk, wk, p);
            ++asked;
            answered += v == 0 || v == KpkWin;
          }
  EXPECT_EQ(answered, asked);
  EXPECT_GT(asked, 0);
}

}  // namespace
