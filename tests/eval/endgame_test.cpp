// Endgame recognisers: the pawnless draws, bishop and knight against the
// bare king, the nearly equal pawnless endings, the king-and-pawn wiring and
// the rules for endings with pawns. Every case is checked again with the
// colours exchanged.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "eval/evaluate.h"
#include "eval/kpk.h"
#include "eval/passed.h"
#include "eval/pawns.h"
#include "eval/root.h"
#include "eval/terms.h"
#include "eval_fixture.h"

namespace {

using EndgameTest = EvalTest;

// What the recognisers say about a position, their own scale alone.
struct Answer {
  EndingVerdict verdict;
  int draw = 0;
  int scale = 0;
  int32_t score = 0;  // evaluatePosition, side to move's view
};

Answer recognise(const std::string& fen) {
  PlyState& ply = setupEval(fen);
  PasserScratch scratch{};
  EvalInfo info{&position, &ply, &probePawnHash(position, ply), &scratch, gameStage, true, false};
  Answer a;
  a.verdict = recogniseEnding(info, a.draw, a.scale);
  a.score = evaluatePosition(ply, ExactAlpha, ExactBeta, -1);
  return a;
}

// Recognises the position and its colour-flipped twin; the twin must give
// the mirrored answer. Returns the answer for `fen`.
Answer recogniseBoth(const std::string& fen) {
  const Answer a = recognise(fen);
  const std::string flipped = flipFen(fen);
  const Answer b = recognise(flipped);
  EXPECT_EQ(b.verdict.rule, a.verdict.rule) << flipped;
  EXPECT_EQ(b.verdict.replaces, a.verdict.replaces) << flipped;
  EXPECT_EQ(b.verdict.term, -a.verdict.term) << flipped;
  EXPECT_EQ(b.verdict.pawnTerm, -a.verdict.pawnTerm) << flipped;
  EXPECT_EQ(b.draw, a.draw) << flipped;
  EXPECT_EQ(b.scale, a.scale) << flipped;
  EXPECT_EQ(b.score, a.score) << flipped;
  return a;
}


TEST_F(EndgameTest, PawnlessDrawsAndTheirNearMisses) {
  struct Case {
    const char* fen;
    bool draw;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", true},       // two knights cannot mate
      {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", false},      // bishops on both colours can
      {"r3k3/8/8/8/8/8/8/4K2R b - - 0 1", false},       // equal rooks: only scaled
      {"4k3/2n5/8/8/8/8/5B2/4K3 w - - 0 1", true},      // bishop against knight
      {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", false},        // a rook mates
      {"r3k3/8/8/8/8/8/8/3QK3 w - - 0 1", false},       // queen against rook: too far apart
  };
  for (const Case& c : cases) {
    const Answer a = recogniseBoth(c.fen);
    EXPECT_EQ(a.draw != 0, c.draw) << c.fen;
    if (c.draw) {
      EXPECT_EQ(a.score, 0) << c.fen;
    }
  }
}

// Equal material without pawns is a dead draw only when neither side can
// mate; otherwise it is scaled towards a draw and the search may still find
// the win.
TEST_F(EndgameTest, EqualPawnlessMaterial) {
  struct Case {
    const char* fen;
    bool draw;
    int scale;  // the recogniser's own, when no draw
  };
  const Case cases[] = {
      {"4k3/2n5/8/8/8/8/8/1N2K3 w - - 0 1", true, 0},       // knight against knight
      {"4k3/2b5/8/8/8/8/8/2B1K3 w - - 0 1", true, 0},       // bishop against bishop
      {"4k3/2b5/8/8/8/8/8/1N2K3 b - - 0 1", true, 0},       // knight against bishop
      {"2q1k3/8/8/8/8/8/8/4KQ2 w - - 0 1", false, 20},      // queen against queen
      {"4k2r/8/8/8/8/8/8/R3K3 w - - 0 1", false, 20},       // rook against rook
      {"1n2k2r/8/8/8/8/8/8/R3KB2 w - - 0 1", false, 20},    // rook and minor each
      {"1n2k1n1/8/8/8/8/8/8/2B1KB2 w - - 0 1", false, 20},  // two bishops, two knights
      {"3qk3/8/8/8/8/8/8/R2QK2R w - - 0 1", false, 0},      // two rooks up: no rule
  };
  for (const Case& c : cases) {
    const Answer a = recogniseBoth(c.fen);
    EXPECT_EQ(a.draw != 0, c.draw) << c.fen;
    if (c.draw) continue;
    EXPECT_EQ(a.scale, c.scale) << c.fen;
    EvalTrace t;
    traceEvaluation(setupEval(c.fen), t);
    EXPECT_FALSE(t.draw) << c.fen;
  }
}

TEST_F(EndgameTest, BishopAndKnightValueShrinksAsTheMatingSideCloses) {
  // White is bare on d4; the value is 8 per king step between the kings and
  // 3 per step to bishop and knight, in White's favour.
  struct Case {
    const char* fen;
    int32_t value;
  };
  const Case cases[] = {
      {"n6k/8/8/8/3K4/8/8/7b w - - 0 1", 8 * 4 + 3 * (4 + 4)},
      {"8/8/5k2/8/3K4/8/1n6/7b w - - 0 1", 8 * 2 + 3 * (2 + 4)},
      {"8/8/4k3/2n2b2/3K4/8/8/8 w - - 0 1", 8 * 2 + 3 * (2 + 1)},
      {"8/8/3k4/3b4/2nK4/8/8/8 w - - 0 1", 8 * 2 + 3 * (1 + 1)},
  };
  int32_t previous = INT32_MAX;
  for (const Case& c : cases) {
    const Answer a = recogniseBoth(c.fen);
    EXPECT_EQ(a.verdict.rule, EndingBishopKnight) << c.fen;
    EXPECT_TRUE(a.verdict.replaces) << c.fen;
    EXPECT_EQ(a.verdict.term, c.value) << c.fen;
    EXPECT_LT(a.verdict.term, previous) << c.fen;
    previous = a.verdict.term;
    EvalTrace t;
    traceEvaluation(setupEval(c.fen), t);
    EXPECT_EQ(t.materialAndTempo, c.value) << c.fen;  // nothing else is added
  }
}

TEST_F(EndgameTest, NearlyEqualPawnlessEndingsAreScaledDown) {
  struct Case {
    const char* fen;
    int32_t term;  // White's view
    int scale;
  };
  const Case cases[] = {
      // Rook against bishop: the 216 cancelled, 80 more while the bishop's
      // king keeps off the edge.
      {"8/8/2b5/3k4/8/8/8/R3K3 w - - 0 1", -216 - 80, 20},
      {"3k4/8/2b5/8/8/8/8/R3K3 w - - 0 1", -216, 20},
      // Two bishops against a knight keep their 325 and most of the score.
      {"8/8/2n5/3k4/8/8/8/2B1KB2 w - - 0 1", -80, 85},
      // Against a bishop the pair is only a minor up: cancelled as well.
      {"8/8/2b5/3k4/8/8/8/2B1KB2 w - - 0 1", -325 - 80, 20},
  };
  for (const Case& c : cases) {
    const Answer a = recogniseBoth(c.fen);
    EXPECT_EQ(a.verdict.rule, EndingNoPawns) << c.fen;
    EXPECT_FALSE(a.verdict.replaces) << c.fen;
    EXPECT_EQ(a.verdict.term, c.term) << c.fen;
    EXPECT_EQ(a.scale, c.scale) << c.fen;
    EXPECT_EQ(a.draw, 0) << c.fen;
  }
  // The whole score of rook against bishop is a fifth, the rook's extra
  // material gone from it.
  EvalTrace t;
  traceEvaluation(setupEval(cases[0].fen), t);
  EXPECT_EQ(t.scale, 20);
  EXPECT_LT(std::abs(evaluatePosition(setupEval(cases[0].fen), ExactAlpha, ExactBeta, -1)), 50);
}

TEST_F(EndgameTest, KingAndPawnAgainstKingIsWhatKpkValueSays) {
  struct Case {
    const char* fen;
    const char* strongKing;
    const char* weakKing;
    const char* pawn;
  };
  const Case cases[] = {
      {"k7/8/8/8/P7/8/8/4K3 w - - 0 1", "e1", "a8", "a4"},  // defender in front of a rook pawn
      {"k7/8/8/8/P7/8/8/4K3 b - - 0 1", "e1", "a8", "a4"},
      {"8/4P3/8/8/8/8/k7/7K b - - 0 1", "h1", "a2", "e7"},  // the pawn runs
      {"8/8/8/3k4/8/3K4/3P4/8 w - - 0 1", "d3", "d5", "d2"},
  };
  for (const Case& c : cases) {
    for (const bool flip : {false, true}) {
      const std::string fen = flip ? flipFen(c.fen) : std::string(c.fen);
      PlyState& ply = setupEval(fen);
      const int pawnColor = flip ? Black : White;
      auto at = [flip](const char* name) { return flip ? ((sq(name) - 1) ^ 56) + 1 : sq(name); };
      const int32_t v = kpkValue(ply.side, pawnColor, at(c.strongKing), at(c.weakKing), at(c.pawn));
      const Answer a = recognise(fen);
      EXPECT_EQ(a.verdict.rule, EndingKpk) << fen;
      EXPECT_EQ(a.draw != 0, v == 0) << fen;
      if (v == 0) {
        EXPECT_EQ(a.score, 0) << fen;
      } else {
        EXPECT_TRUE(a.verdict.replaces) << fen;
        EXPECT_EQ(a.verdict.term, pawnColor == White ? v : -v) << fen;
      }
    }
  }
}

// Won king-and-pawn endings must score as wins, not end the line as dead
// draws; the rook pawn with the defender in front still is one.
TEST_F(EndgameTest, WonKingAndPawnEndingsAreNotDeadDraws) {
  struct Case {
    const char* fen;
    bool won;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/2P5/2K5/8 w - - 0 1", true},
      {"8/8/8/1K1k4/8/8/P7/8 b - - 0 1", true},
      {"5k2/8/2P5/8/2K5/8/8/8 b - - 0 1", true},
      {"k7/8/8/8/P7/8/8/4K3 w - - 0 1", false},
  };
  for (const Case& c : cases) {
    const Answer a = recogniseBoth(c.fen);
    EXPECT_EQ(a.verdict.rule, EndingKpk) << c.fen;
    EXPECT_EQ(a.draw != 0, !c.won) << c.fen;
    EXPECT_EQ(a.verdict.term, c.won ? KpkWin : 0) << c.fen;
    const int sign = c.fen[std::string(c.fen).find(' ') + 1] == 'w' ? 1 : -1;
    if (c.won) {
      EXPECT_GT(sign * a.score, KpkWin / 2) << c.fen;
    }
  }
}

TEST_F(EndgameTest, EndingsWithPawns) {
  struct Case {
    const char* fen;
    EndingRule rule;
    bool draw;
    int scale;  // the recognisers' own, 0 = none
  };
  const Case cases[] = {
      // Queen against a rook pawn on the 7th with its king beside it: the
      // queen's king is too far, but close by it wins.
      {"7K/6Q1/8/8/8/8/p7/1k6 w - - 0 1", EndingQueenPawn, true, 0},
      {"8/6Q1/8/8/3K4/8/p7/1k6 w - - 0 1", EndingQueenPawn, false, 0},
      // Bishop pawn with the king in the far corner: the stalemate defence.
      {"7K/8/6Q1/8/8/8/2p5/k7 w - - 0 1", EndingQueenPawn, true, 0},
      // King shut in the corner by its rook pawn, queen to move: Qc1 mates.
      {"2Q4K/8/8/8/8/8/p7/k7 w - - 0 1", EndingQueenPawn, false, 0},
      {"2Q4K/8/8/8/8/8/p7/k7 b - - 0 1", EndingQueenPawn, true, 0},
      // Bishop pawn: a king four steps off draws only from the corner's
      // side; a blocking king gives the queen's side a tempo.
      {"6Q1/8/8/K7/8/8/2p5/1k6 w - - 0 1", EndingQueenPawn, true, 0},
      {"6Q1/8/8/4K3/8/8/2p5/1k6 w - - 0 1", EndingQueenPawn, false, 0},
      {"6Q1/8/8/8/8/7K/2p5/2k5 w - - 0 1", EndingQueenPawn, false, 0},
      {"6Q1/8/8/8/8/7K/2p5/2k5 b - - 0 1", EndingQueenPawn, true, 0},
      // Bishop and pawn against knight: a blockader on a square the bishop
      // never reaches holds; on its own colour it can be checked away.
      {"1n6/8/4k3/8/4P3/8/8/2B1K3 w - - 0 1", EndingMinorPawn, true, 0},
      {"1n6/4k3/8/8/4P3/8/8/2B1K3 w - - 0 1", EndingMinorPawn, false, 20},
      {"1n6/8/3k4/8/4P3/8/8/2B1K3 w - - 0 1", EndingMinorPawn, false, 70},
      {"1n6/8/3k4/8/7P/8/8/2B1K3 w - - 0 1", EndingNone, false, 0},  // a rook pawn
      // Rook and knight pawn against rook: king in front, rook beside it on
      // its rank; the rook on another rank only scales.
      {"1k5r/8/8/8/1P6/8/8/3RK3 w - - 0 1", EndingRookPawn, true, 0},
      {"1k6/7r/8/8/1P6/8/8/3RK3 w - - 0 1", EndingRookPawn, false, 30},
      {"k6r/2K5/6R1/8/P7/8/8/8 w - - 0 1", EndingRookPawn, false, 30},  // Ra6 mates
      {"1k6/8/7r/8/1P6/8/8/3RK3 w - - 0 1", EndingNone, false, 0},  // rook on the 6th
      // King not in front: no rule, and the pawn-up rule leaves it alone.
      {"2k4r/8/8/8/1P6/8/8/3RK3 w - - 0 1", EndingNone, false, 0},
      // A pawn up against no pawns, with the king in front or not.
      {"rn2k3/8/8/8/4P3/8/8/R3KN2 w - - 0 1", EndingPawnUp, false, 20},
      {"rn1k4/8/8/8/4P3/8/8/R3KN2 w - - 0 1", EndingPawnUp, false, 30},
      {"3qk3/8/8/8/4P3/8/8/3QK3 w - - 0 1", EndingPawnUp, false, 40},
      // Rook pawn and the bishop of the wrong colour: the king next to the
      // corner holds, and one step away it holds when it may step in.
      {"8/1k6/8/P7/8/8/8/2B1K3 w - - 0 1", EndingWrongBishop, true, 0},
      {"8/8/2k5/P7/8/8/8/2B1K3 b - - 0 1", EndingWrongBishop, true, 0},
      {"8/8/P1k5/8/8/8/8/2B1K3 b - - 0 1", EndingNone, false, 0},  // a6 guards b7
      {"8/8/2k5/P7/8/8/8/2B1K3 w - - 0 1", EndingNone, false, 0},  // the bishop's side moves
      // In check from e5 with b7 guarded: b8 lies behind the king on the
      // checking line, so it cannot go there.
      {"8/2k5/P7/4B3/8/8/8/4K3 b - - 0 1", EndingNone, false, 0},
      {"k7/8/8/P7/8/8/8/3BK3 w - - 0 1", EndingNone, false, 0},     // the bishop reaches a8
  };
  for (const Case& c : cases) {
    const Answer a = recogniseBoth(c.fen);
    EXPECT_EQ(a.verdict.rule, c.rule) << c.fen;
    EXPECT_EQ(a.draw != 0, c.draw) << c.fen;
    EXPECT_EQ(a.scale, c.scale) << c.fen;
    if (c.draw) {
      EXPECT_EQ(a.score, 0) << c.fen;
    }
  }
}

TEST_F(EndgameTest, QueenAgainstPawnTermsGoToThePawnSum) {
  // Queen on the promotion square, king three steps from it: 60 + 24 * 5.
  const Answer a = recogniseBoth("8/8/8/8/3K4/8/1kp5/2Q5 b - - 0 1");
  EXPECT_EQ(a.verdict.rule, EndingQueenPawn);
  EXPECT_EQ(a.draw, 0);
  EXPECT_EQ(a.verdict.pawnTerm, 60 + 24 * 5);
  EXPECT_EQ(a.verdict.term, 0);
}

}  // namespace
