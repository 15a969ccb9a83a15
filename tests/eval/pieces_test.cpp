// Piece activity: per-piece terms and the late terms, hand-counted on small
// boards, and each case again with colours exchanged.
#include <gtest/gtest.h>

#include <string>

#include "eval/evaluate.h"
#include "eval/passed.h"
#include "eval/pawns.h"
#include "eval/root.h"
#include "eval/settings.h"
#include "eval/terms.h"
#include "eval_fixture.h"

namespace {

class PiecesTest : public EvalTest {
 protected:
  const EvalInfo& setup(const std::string& fen) {
    PlyState& ply = setupEval(fen);
    info = EvalInfo{&position, &ply, &probePawnHash(position, ply), &scratch, gameStage,
                    (gameStage & StageEndingMask) != 0, false};
    return info;
  }
  PasserScratch scratch{};
  EvalInfo info{};
};

int squareOf(const char* name) { return makeSquare(name[0] - 'a', name[1] - '1'); }
int flipSquare(int sq) { return ((sq - 1) ^ 56) + 1; }

int32_t pieceTerm(const EvalInfo& info, int color, int sq) {
  switch (kindOf(info.pos->board[sq])) {
    case Knight: return evaluateKnight(info, color, sq);
    case Bishop: return evaluateBishop(info, color, sq);
    case Rook: return evaluateRook(info, color, sq);
    case Queen: return evaluateQueen(info, color, sq);
  }
  ADD_FAILURE() << "no piece on " << sq;
  return 0;
}

TEST_F(PiecesTest, PieceTermsByHand) {
  struct Case {
    const char* fen;
    const char* square;  // White's piece
    int32_t expected;
  };
  const Case cases[] = {
      // 14 empty squares, none under a pawn: c capped at 11, (11 + 28) / 2 - 5.
      {"7k/8/8/8/3R4/8/8/K7 w - - 0 1", "d4", 14},
      // Seventh rank against a king on the eighth, in an ending: mobility
      // 14 (7 + 7 squares) and 24.
      {"6k1/2R5/8/8/8/8/8/K7 w - - 0 1", "c7", 38},
      // Shut in on h1 by its own king and pawn: c = s = 0, -5 - 14, boxed -8.
      {"7k/8/8/8/8/8/7P/6KR w - - 0 1", "h1", -27},
      // Pinned to its king by the bishop: -10 - 6 x one attacker.
      {"4k3/8/8/8/1b6/8/3N4/4K3 w - - 0 1", "d2", -16},
      // Bishop took on a7 and b6 shut it in: -60, +6 for the open centre.
      {"4k3/B7/1p6/8/8/8/8/4K3 w - - 0 1", "a7", -54},
      // ... and with c7 too, it will be lost at once.
      {"4k3/B1p5/1p6/8/8/8/8/4K3 w - - 0 1", "a7", -114},
  };
  for (const Case& c : cases) {
    const int sq = squareOf(c.square);
    EXPECT_EQ(pieceTerm(setup(c.fen), White, sq), c.expected) << c.fen;
    EXPECT_EQ(pieceTerm(setup(flipFen(c.fen)), Black, flipSquare(sq)), c.expected)
        << flipFen(c.fen);
  }
}

TEST_F(PiecesTest, LateTermsByHand) {
  struct Case {
    const char* fen;
    int32_t knights, bishops;  // White's view
  };
  const Case cases[] = {
      // Na1: b3 and c2 both under black pawns (-3 each), nothing held:
      // the trapped knight's -30 outside an ending.
      {"r2qk2r/2pppppp/8/8/p7/3p4/5PPP/N2QK2R w Kkq - 0 1", -36, 0},
      // Ba1 on an empty long diagonal: m = 7, table sum 1+3+4+4+3+2+1 = 18,
      // (10 + 18) / 2.
      {"7k/8/8/8/8/8/8/BK6 w - - 0 1", 0, 14},
      // The same bishop looking at a black pawn on e5, guarded from d6: b2,
      // c3 safe (1 + 3), d4 under the pawn (+1), e5 counted under d6's guard
      // (+1), the walk ends there: m = 2, reach -5.
      {"7k/8/3p4/4p3/8/8/8/BK6 w - - 0 1", 0, -5},
  };
  for (const Case& c : cases) {
    for (bool flipped : {false, true}) {
      const EvalInfo& i = setup(flipped ? flipFen(c.fen) : c.fen);
      const int sign = flipped ? -1 : 1;
      EXPECT_EQ(evaluateKnightControl(i), sign * c.knights) << c.fen << " flipped " << flipped;
      EXPECT_EQ(evaluateBishopMobility(i), sign * c.bishops) << c.fen << " flipped " << flipped;
      // A second reading comes from the cache.
      EXPECT_EQ(evaluateBishopMobility(i), sign * c.bishops) << c.fen << " cached";
    }
  }
}

// Center Control scales the centre term, truncating towards zero.
TEST_F(PiecesTest, CenterControlWeighsTheCentreTerm) {
  // After 1. e4 White holds more of the centre.
  const char* fen = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
  for (const std::string& f : {std::string(fen), flipFen(fen)}) {
    const int32_t raw = evaluateCentreControl(setup(f));
    ASSERT_NE(raw % 4, 0) << "pick a position whose centre term a quarter does not divide";
    for (int pct : {25, 100, 400}) {
      EvalSettings s;
      s.centerControlPct = pct;
      EvalTrace t{};
      traceEvaluation(setupEval(f, s), t);
      EXPECT_EQ(t.centre, raw * pct / 100) << f << " at " << pct;
    }
  }
}

}  // namespace
