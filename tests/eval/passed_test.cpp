// Passed pawns: the dynamic value of one passer, the escort and unstoppable
// terms, the sorted-passer discount, the king-distance terms, the pawn race
// and colour symmetry. The pawn entry is filled by hand: every pawn on the
// board counts as passed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "eval/passed.h"
#include "eval/pawns.h"
#include "eval/prepare.h"
#include "eval/root.h"
#include "eval/terms.h"
#include "eval_fixture.h"

namespace {

int mirror(int s) { return ((s - 1) ^ 56) + 1; }

class PassedTest : public EvalTest {
 protected:
  // Sets up the FEN and the record the driver would pass.
  EvalInfo& setup(const std::string& fen) {
    ply = &setupEval(fen);
    entry = PawnEntry{};
    scratch = PasserScratch{};
    for (auto& row : value)
      for (int32_t& v : row) v = 0;
    for (int s = 1; s < SquareNb; ++s)
      if (kindOf(position.board[s]) == Pawn)
        entry.passed[colorOf(position.board[s])] |= uint64_t(1) << (s - 1);
    int stage = gameStage & ~StagePawnEnding;
    if (ply->phase[White] == 0 && ply->phase[Black] == 0) stage |= StagePawnEnding;
    const bool byCaptures = endingByCaptures(position, *ply);
    info = EvalInfo{&position, ply, &entry, &scratch, stage,
                    (stage & StageEndingMask) != 0 || byCaptures, byCaptures};
    return info;
  }

  // The driver's pawn loop: evaluatePasser for every pawn, White's first.
  // Fills value[color][square] with each result (owner's view).
  void pawnLoop() {
    for (int c = White; c <= Black; ++c)
      for (const uint8_t* s = pieceList(position, c) + 1; *s; ++s)
        if (*s != SlotRemoved && kindOf(position.board[*s]) == Pawn)
          value[c][*s] = evaluatePasser(info, c, *s);
  }

  PlyState* ply = nullptr;
  PawnEntry entry{};
  PasserScratch scratch{};
  EvalInfo info{};
  int32_t value[ColorNb][SquareNb] = {};
};

TEST_F(PassedTest, ABlockaderInFrontIsScoredByItsKind) {
  struct Case {
    char blocker;
    int32_t expected;
  };
  // A black rook there also stands above the pawn on its file: +4 and +10.
  for (const Case& c : {Case{'n', -10}, Case{'b', -5}, Case{'r', 14}, Case{'q', 6}}) {
    setup(std::string("k7/8/8/3") + c.blocker + "4/3P4/8/8/6K1 w - - 0 1");
    EXPECT_EQ(evaluatePassedPawn(info, White, sq("d4")), c.expected) << c.blocker;
  }
}

TEST_F(PassedTest, DynamicValueOfOnePasser) {
  enum Tables { RootTables, Middlegame, MiddlegameRootButCaptures };
  struct Case {
    const char* fen;
    const char* pawn;
    Tables tables;
    int32_t expected;
  };
  const Case cases[] = {
      // Ending tables: next square free 4, free path 40 + 15.
      {"7k/8/8/8/3P4/8/8/K7 w - - 0 1", "d4", RootTables, 59},
      // Middlegame tables: 2, free path 30 + 15.
      {"7k/8/8/8/3P4/8/8/K7 w - - 0 1", "d4", Middlegame, 47},
      {"7k/8/8/8/3P4/8/8/K7 w - - 0 1", "d4", MiddlegameRootButCaptures, 59},
      // The black king next to the file ahead: -20, and d6 is its.
      {"8/4k3/8/8/3P4/8/8/K7 w - - 0 1", "d4", RootTables, 4 - 20},
      // A white rook behind: +5, and it outweighs the king on the path.
      {"8/4k3/8/8/3P4/8/8/K2R4 w - - 0 1", "d4", RootTables, 5 + 4 + 55 - 20},
      // A queen behind supports or opposes the same way, for no bonus.
      {"8/4k3/8/8/3P4/8/8/K2Q4 w - - 0 1", "d4", RootTables, 4 + 55 - 20},
      // A black rook behind: -10, and even d5 is no longer free.
      {"8/4k3/8/8/3P4/K7/8/3r4 w - - 0 1", "d4", RootTables, -10 - 20},
      {"8/4k3/8/8/3P4/K7/8/3q4 w - - 0 1", "d4", RootTables, -20},
      // 6th rank, 13 + 130 + 20, guarded by a bishop, knight, king; the
      // guard needs more than one minor piece on White's side.
      {"7k/8/3P4/4B3/8/8/8/K1N5 w - - 0 1", "d6", RootTables, 163 + 21},
      {"7k/8/3P4/8/4N3/8/8/KB6 w - - 0 1", "d6", RootTables, 163 + 12},
      {"7k/8/3P4/2K5/8/8/8/NB6 w - - 0 1", "d6", RootTables, 163 + 10},
      {"7k/8/3P4/4B3/8/8/8/K7 w - - 0 1", "d6", RootTables, 163},
  };
  for (const Case& c : cases) {
    setup(c.fen);
    if (c.tables != RootTables) {
      info.stage = StageMiddlegame;
      info.endingByCaptures = c.tables == MiddlegameRootButCaptures;
    }
    EXPECT_EQ(evaluatePassedPawn(info, White, sq(c.pawn)), c.expected) << c.fen << " " << c.tables;
  }
}

TEST_F(PassedTest, TheEnemyKingOutsideTheSquareMakesThePasserUnstoppable) {
  struct Case {
    const char* fen;
    const char* pawn;
    int32_t bonus;
    bool counted;  // unstoppable by the king, for the race and the pair term
  };
  const Case cases[] = {
      {"8/8/2P3k1/8/8/8/8/4K3 w - - 0 1", "c6", 400, true},  // four squares from c8
      {"8/8/2P3k1/8/8/8/8/4K3 b - - 0 1", "c6", 400, true},
      {"8/8/2P5/5k2/8/8/8/4K3 w - - 0 1", "c6", 400, true},  // three, White to move
      {"8/8/2P5/5k2/8/8/8/4K3 b - - 0 1", "c6", 0, false},   // three, Black to move
      // Against a piece the king's distance proves nothing.
      {"8/8/2P3k1/8/8/8/8/4K2n w - - 0 1", "c6", 0, true},
      // Anything on the path stops the count: the own king, an own piece,
      // an enemy piece.
      {"2K3k1/8/8/2P5/8/8/8/8 w - - 0 1", "c5", 0, false},
      {"2N3k1/8/2P5/8/8/8/8/4K3 w - - 0 1", "c6", 0, false},
      {"2n5/8/2P3k1/8/8/8/8/4K3 w - - 0 1", "c6", 0, false},
      // From the 2nd rank the double step saves a move: five to go, the
      // king six away, so only with Black to move does it come in time.
      {"8/8/8/8/8/8/1P5k/4K3 w - - 0 1", "b2", 400, true},
      {"8/8/8/8/8/8/1P5k/4K3 b - - 0 1", "b2", 0, false},
      {"8/8/8/8/8/1n6/1P5k/4K3 w - - 0 1", "b2", 0, false},  // no step at all
  };
  for (const Case& c : cases) {
    setup(c.fen);
    const int pawn = sq(c.pawn);
    const int32_t dynamic = evaluatePassedPawn(info, White, pawn);
    EXPECT_EQ(evaluatePasser(info, White, pawn) - dynamic, c.bonus) << c.fen;
    EXPECT_EQ(scratch.unstoppable[White], c.counted ? 1 : 0) << c.fen;
    ASSERT_EQ(scratch.count[White], 1);
    EXPECT_EQ(scratch.dynamic[White][0], dynamic);
  }
}

TEST_F(PassedTest, TheOwnKingNextToTheSquareInFrontEscortsAFarPasser) {
  struct Case {
    const char* fen;
    const char* pawn;
    bool endingMode;
    int32_t escort;
  };
  const Case cases[] = {
      {"2k5/8/3K4/4P3/8/8/8/8 w - - 0 1", "e5", true, 11},
      {"2k5/5K2/4P3/8/8/8/8/8 w - - 0 1", "e6", true, 35},
      {"8/3KPk2/8/8/8/8/8/8 w - - 0 1", "e7", true, 60},
      {"2k5/8/4K3/4P3/8/8/8/8 w - - 0 1", "e5", true, 11},   // on the square itself
      {"2k5/8/4K3/4P3/8/8/8/8 w - - 0 1", "e5", false, 0},   // not in ending mode
      {"2k5/8/8/4P3/4K3/8/8/8 w - - 0 1", "e5", true, 0},    // two squares away
      {"2k5/8/8/3K4/4P3/8/8/8 w - - 0 1", "e4", true, 0},    // rank 4 is too far back
  };
  for (const Case& c : cases) {
    setup(c.fen);
    info.endingMode = c.endingMode;
    const int pawn = sq(c.pawn);
    EXPECT_EQ(evaluatePasser(info, White, pawn) - evaluatePassedPawn(info, White, pawn), c.escort)
        << c.fen << " " << c.endingMode;
    EXPECT_EQ(scratch.unstoppable[White], 0) << c.fen;
  }
}

TEST_F(PassedTest, EveryFurtherPasserCountsALittleLess) {
  struct Case {
    int color;
    std::vector<int32_t> dynamic;
    int32_t expected;  // White's view
  };
  const Case cases[] = {
      {White, {100, 40}, -3},  // 8% of 40, truncated
      {White, {40, 100}, -3},
      {Black, {30, 50}, 2},
      {White, {100, 60, -20}, -4},
      {White, {100, 100, 100}, -8 - 16},
      {White, {100}, 0},
  };
  for (const Case& c : cases) {
    setup("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    info.endingMode = false;
    for (int32_t v : c.dynamic) scratch.dynamic[c.color][scratch.count[c.color]++] = v;
    EXPECT_EQ(evaluatePasserExtras(info), c.expected) << c.color << " " << c.dynamic.size();
  }
}

TEST_F(PassedTest, KingDistancesToTheKeySquareAndThePawnFile) {
  struct Case {
    const char* fen;
    bool endingMode;
    int32_t expected;
  };
  // Key square d4: White's king c3 is 2 from d5 (-7), Black's h6 is 4 from
  // d3 (-28). Average file d: the kings stand 1 and 4 files away.
  const Case cases[] = {
      {"8/8/7k/8/3P4/2K5/8/8 w - - 0 1", true, 21 + 40},
      {"8/8/7k/8/3P4/2K5/8/n7 w - - 0 1", true, 21 + 25},
      {"8/8/7k/8/3P4/2K5/8/8 w - - 0 1", false, 0},
  };
  for (const Case& c : cases) {
    setup(c.fen);
    info.endingMode = c.endingMode;
    entry.keySquare = int8_t(sq("d4"));
    entry.averageFile = 4;
    pawnLoop();
    EXPECT_EQ(evaluatePasserExtras(info), c.expected) << c.fen;
  }
}

TEST_F(PassedTest, PawnRaceBetweenUnstoppablePassers) {
  struct Case {
    const char* fen;
    int32_t expected;
  };
  const Case cases[] = {
      {"K6k/8/1P6/6p1/8/8/8/8 w - - 0 1", 300},   // 2 moves against 4
      {"K6k/8/1P6/8/8/6p1/8/8 w - - 0 1", 0},     // 2 against 2
      {"K6k/8/1P6/8/6p1/8/8/8 w - - 0 1", 300},   // one ahead, with the move
      {"K6k/8/1P6/8/6p1/8/8/8 b - - 0 1", 0},     // one ahead, without it
      {"K6k/8/8/8/1P6/6p1/8/8 b - - 0 1", -300},  // 4 against 2
      // b2 double-steps: 5 against 4 with White to move.
      {"K7/8/8/6p1/8/8/1P6/7k w - - 0 1", 0},
      // The same with Black to move: 5 against 4, Black a tempo ahead.
      {"K7/8/8/6p1/8/8/1P6/7k b - - 0 1", -300},
      // Two unstoppable white passers against one black: no race.
      {"4K2k/8/PP6/8/8/6p1/8/8 w - - 0 1", -200},
  };
  for (const Case& c : cases) {
    setup(c.fen);
    ASSERT_TRUE(info.stage & StagePawnEnding);
    pawnLoop();
    ASSERT_GE(scratch.unstoppable[White], 1) << c.fen;
    ASSERT_GE(scratch.unstoppable[Black], 1) << c.fen;
    EXPECT_EQ(evaluatePawnRace(info), c.expected) << c.fen;
  }
}

TEST_F(PassedTest, ColourFlipNegatesEveryTerm) {
  struct Case {
    const char* fen;
    const char* keySquare;  // or null
    int averageFile;
  };
  const Case cases[] = {
      {"8/4k3/8/8/3P4/8/8/K2R4 w - - 0 1", "d4", 4},
      {"k7/8/8/3n4/3P4/8/8/6K1 b - - 0 1", nullptr, 0},
      {"r2q1rk1/1p3ppp/p1nP4/8/2p5/2N2N2/PP3PPP/R2Q1RK1 w - - 0 1", nullptr, 5},
      {"7k/8/3P4/4B3/8/8/8/K1N5 w - - 0 1", "d6", 4},
      {"7k/1K6/8/1P6/6p1/8/8/8 b - - 0 1", "d4", 4},
      {"K6k/8/1P6/8/6p1/8/8/8 w - - 0 1", "c5", 5},
      {"8/3KPk2/8/8/8/8/8/8 w - - 0 1", "e7", 5},
      {"4K2k/8/PP6/8/8/8/8/7n w - - 0 1", "b6", 2},
  };
  for (const Case& c : cases) {
    int32_t values[2][ColorNb][SquareNb] = {};
    int32_t extras[2], race[2];
    for (int flipped = 0; flipped < 2; ++flipped) {
      setup(flipped ? flipFen(c.fen) : c.fen);
      if (c.keySquare) entry.keySquare = int8_t(flipped ? mirror(sq(c.keySquare)) : sq(c.keySquare));
      entry.averageFile = int8_t(c.averageFile);
      pawnLoop();
      std::copy(&value[0][0], &value[0][0] + ColorNb * SquareNb, &values[flipped][0][0]);
      extras[flipped] = evaluatePasserExtras(info);
      race[flipped] = evaluatePawnRace(info);
    }
    for (int c2 = White; c2 <= Black; ++c2)
      for (int s = 1; s < SquareNb; ++s)
        EXPECT_EQ(values[0][c2][s], values[1][1 - c2][mirror(s)]) << c.fen << " " << s;
    EXPECT_EQ(extras[0], -extras[1]) << c.fen;
    EXPECT_EQ(race[0], -race[1]) << c.fen;
  }
}

}  // namespace
