// The per-search preparation: game stage, piece-square tables with their
// adjustments and option shifts, root-derived weights and the stamps.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "board/game.h"
#include "board/makemove.h"
#include "board/setup.h"
#include "eval/prepare.h"
#include "eval/root.h"
#include "eval/tables.h"
#include "board_fixture.h"
#include "eval_fixture.h"

namespace {


const char* const StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Queens, rooks and minors on both sides, developed: a middlegame.
const char* const MiddlegameFen = "r4rk1/pppq1b2/2n5/8/8/2N5/PPPQ1B2/R4RK1 w - - 0 1";
const char* const EndingFen = "4k3/pp3p2/2n5/8/8/2N5/PP3P2/4K3 w - - 0 1";
const char* const WhiteBareFen = "4k3/8/8/8/3K4/8/5n2/2b5 w - - 0 1";

using PrepareTest = EvalTest;

struct StageCase {
  const char* fen;
  int stage;
};

const StageCase StageCases[] = {
    {StartFen, StageOpening},
    {MiddlegameFen, StageMiddlegame},
    {EndingFen, StageEnding},
    {"4k3/pp6/8/8/8/8/PP6/4K3 w - - 0 1", StageEnding | StagePawnEnding},
    {WhiteBareFen, StageWhiteBare},
    {"4k3/8/8/8/8/8/8/R3K3 b - - 0 1", StageBlackBare},
    // A lone pawn against a bare king is not enough to call the king bare.
    {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", StageEnding | StagePawnEnding},
};

TEST_F(PrepareTest, StageFromTheRoot) {
  for (const StageCase& c : StageCases) {
    setupEval(c.fen);
    EXPECT_EQ(gameStage, c.stage) << c.fen;
  }
}

TEST_F(PrepareTest, StartPositionIsNoLongerAnOpeningAfterThirtyPlies) {
  setupEval(StartFen);
  // The same board reached after 32 plies of knight shuffles.
  for (int i = 0; i < 8; ++i)
    for (const Move m : {makeMoveWord(sq("g1"), sq("f3"), WKnight), makeMoveWord(sq("g8"), sq("f6"), BKnight),
                         makeMoveWord(sq("f3"), sq("g1"), WKnight), makeMoveWord(sq("f6"), sq("g8"), BKnight)})
      applyGameMove(m);
  loadSearchBoard(position);
  prepareRoot(position);
  EXPECT_EQ(gameStage, StageMiddlegame);
}

TEST_F(PrepareTest, CastlingRightsRaiseTheCastlingTargetsInTheOpening) {
  setupEval(StartFen);
  EXPECT_EQ(pieceSquare[WKing][sq("g1")], tableValue(kingOpeningTable, White, sq("g1")) + 8);
  EXPECT_EQ(pieceSquare[WKing][sq("c1")], tableValue(kingOpeningTable, White, sq("c1")) + 6);
  EXPECT_EQ(pieceSquare[BKing][sq("g8")], tableValue(kingOpeningTable, White, sq("g1")) + 8);
  setupEval("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w Qk - 0 1");
  EXPECT_EQ(pieceSquare[WKing][sq("g1")], tableValue(kingOpeningTable, White, sq("g1")));
  EXPECT_EQ(pieceSquare[WKing][sq("c1")], tableValue(kingOpeningTable, White, sq("c1")) + 6);
  EXPECT_EQ(pieceSquare[BKing][sq("g8")], tableValue(kingOpeningTable, White, sq("g1")) + 8);
  EXPECT_EQ(pieceSquare[BKing][sq("c8")], tableValue(kingOpeningTable, White, sq("c1")));
}

TEST_F(PrepareTest, OpeningPenalisesBishopsAtHomeAndRewardsTheQueenThere) {
  setupEval(StartFen);
  EXPECT_EQ(pieceSquare[WBishop][sq("c1")], tableValue(bishopTable, White, sq("c1")) - 15 + 4);
  EXPECT_EQ(pieceSquare[BBishop][sq("f8")], tableValue(bishopTable, White, sq("f1")) - 15 + 4);
  EXPECT_EQ(pieceSquare[WBishop][sq("d3")], tableValue(bishopTable, White, sq("d3")) + 4);
  EXPECT_EQ(pieceSquare[WQueen][sq("d1")], tableValue(queenTable, White, sq("d1")) + 15);
  EXPECT_EQ(pieceSquare[BQueen][sq("d8")], tableValue(queenTable, White, sq("d1")) + 15);
}

TEST_F(PrepareTest, ShelteredCornerInTheMiddlegame) {
  // White's king on g1 behind f2 and g3; Black's on g8 without the f7 pawn.
  setupEval("r4rk1/ppq2pbp/2n3p1/8/8/2N3P1/PPQ2PBP/R4RK1 w - - 0 1");
  ASSERT_EQ(gameStage, StageMiddlegame);
  EXPECT_EQ(pieceSquare[WKing][sq("g1")], tableValue(kingOpeningTable, White, sq("g1")) + 6);
  EXPECT_EQ(pieceSquare[WKing][sq("h1")], tableValue(kingOpeningTable, White, sq("h1")) - 6);
  EXPECT_EQ(pieceSquare[WKing][sq("h2")], tableValue(kingOpeningTable, White, sq("h2")) - 6);
  EXPECT_EQ(pieceSquare[BKing][sq("g8")], tableValue(kingOpeningTable, Black, sq("g8")) + 6);
  setupEval("r4rk1/ppq3bp/2n3p1/8/8/2N3P1/PPQ2PBP/R4RK1 w - - 0 1");
  EXPECT_EQ(pieceSquare[BKing][sq("g8")], tableValue(kingOpeningTable, Black, sq("g8")));
}

TEST_F(PrepareTest, KingActiveAgainstASideWithoutQueen) {
  // Black has no queen: White's king may come forward; Black's stays sheltered.
  setupEval("r4rk1/pp3pbp/2n3p1/8/8/2N3P1/PPQ2PBP/R4RK1 w - - 0 1");
  ASSERT_EQ(gameStage, StageMiddlegame);
  EXPECT_EQ(pieceSquare[WKing][sq("d3")], tableValue(kingActiveTable, White, sq("d3")));
  EXPECT_EQ(pieceSquare[BKing][sq("d6")], tableValue(kingOpeningTable, Black, sq("d6")));
}

TEST_F(PrepareTest, BareKingTables) {
  // Bishop and knight against the bare king: the corners of the bishop's colour.
  setupEval("8/8/8/3k4/8/8/5N2/4KB2 b - - 0 1");  // light-square bishop on f1
  ASSERT_EQ(gameStage, StageBlackBare);
  std::vector<int> values;
  for (int s = 1; s < SquareNb; ++s) values.push_back(pieceSquare[BKing][s]);
  const int lowest = *std::min_element(values.begin(), values.end());
  EXPECT_EQ(pieceSquare[BKing][sq("a8")], lowest);
  EXPECT_EQ(pieceSquare[BKing][sq("h1")], lowest);
  EXPECT_GT(pieceSquare[BKing][sq("a1")], lowest);
  EXPECT_EQ(pieceSquare[WKing][sq("e4")], tableValue(kingEndingTable, White, sq("e4")));

  setupEval("8/8/8/3k4/8/8/5N2/4K1B1 b - - 0 1");  // dark-square bishop on g1
  EXPECT_EQ(pieceSquare[BKing][sq("a1")], -124);
  EXPECT_EQ(pieceSquare[BKing][sq("h8")], -124);
  EXPECT_EQ(pieceSquare[BKing][sq("a8")], -48);

  setupEval(WhiteBareFen);  // the same for a bare white king, dark bishop on c1
  EXPECT_EQ(pieceSquare[WKing][sq("a1")], -124);
  EXPECT_EQ(pieceSquare[WKing][sq("h1")], -48);

  // Against a rook the bare king only keeps to the centre.
  setupEval("8/8/8/3k4/8/8/8/R3K3 b - - 0 1");
  EXPECT_EQ(pieceSquare[BKing][sq("d5")], 42);
  EXPECT_EQ(pieceSquare[BKing][sq("a8")], -30);
}

struct OptionShiftCase {
  const char* fen;
  int32_t EvalSettings::*option;
  int32_t value;
  int piece;
  int shift;
};

const OptionShiftCase OptionShiftCases[] = {
    {MiddlegameFen, &EvalSettings::knightPct, 200, WKnight, 325},
    {MiddlegameFen, &EvalSettings::knightPct, 200, BKnight, 325},
    {MiddlegameFen, &EvalSettings::knightPct, 25, BKnight, -243},
    {StartFen, &EvalSettings::queenPct, 150, BQueen, 527},
    {StartFen, &EvalSettings::pawnPct, 400, WPawn, 300},
    {MiddlegameFen, &EvalSettings::rookPct, 101, WRook, 5},
    // The endgame options act only on an ending or bare-king root.
    {MiddlegameFen, &EvalSettings::knightEndgamePct, 200, WKnight, 0},
    {EndingFen, &EvalSettings::knightPct, 200, WKnight, 0},
    {EndingFen, &EvalSettings::knightEndgamePct, 200, BKnight, 325},
    {WhiteBareFen, &EvalSettings::bishopEndgamePct, 50, BBishop, -162},
    {WhiteBareFen, &EvalSettings::bishopPct, 50, BBishop, 0},
};

TEST_F(PrepareTest, PieceValueOptionsShiftEveryEntryByTheRootStage) {
  for (const OptionShiftCase& c : OptionShiftCases) {
    setupEval(c.fen);
    int32_t before[SquareNb];
    std::copy(pieceSquare[c.piece], pieceSquare[c.piece] + SquareNb, before);
    EvalSettings changed;
    changed.*c.option = c.value;
    setupEval(c.fen, changed);
    for (int s = 1; s < SquareNb; ++s)
      ASSERT_EQ(pieceSquare[c.piece][s], before[s] + c.shift) << c.fen << " square " << s;
  }
}

TEST_F(PrepareTest, RootPstScoreMatchesMakeAfterTheTablesChange) {
  EvalSettings settings;
  settings.knightPct = 300;
  settings.pawnPct = 50;
  PlyState& root = setupEval(MiddlegameFen, settings);
  auto fromScratch = [](int side) {
    int32_t pst = 0;
    for (int s = 1; s < SquareNb; ++s)
      if (int p = position.board[s]) pst += colorOf(p) == side ? pieceSquare[p][s] : -pieceSquare[p][s];
    return pst;
  };
  EXPECT_EQ(root.pstScore, fromScratch(White));
  root.move = makeMoveWord(sq("c3"), sq("d5"), WKnight);
  PlyState* child = makeMove(position, root);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->pstScore, fromScratch(Black));
  unmakeMove(position, root);
}

TEST_F(PrepareTest, WeightsFromTheSettings) {
  setupEval(MiddlegameFen);
  EXPECT_EQ(bishopPairValue, 28);
  EXPECT_EQ(lazyWidth, 40);
  EvalSettings s;
  s.bishopPairPct = 150;
  s.bishopPairEndgamePct = 50;
  s.knowledgeOrSpeed = -500;
  setupEval(MiddlegameFen, s);
  EXPECT_EQ(bishopPairValue, 42);
  EXPECT_EQ(lazyWidth, -460);
  setupEval(EndingFen, s);
  EXPECT_EQ(bishopPairValue, 14);
}

TEST_F(PrepareTest, RootPawnCountsOnlyWithMoreThanFivePawnsEach) {
  setupEval(StartFen);
  EXPECT_EQ(rootPawnCount[White], 8);
  EXPECT_EQ(rootPawnCount[Black], 8);
  setupEval("4k3/ppppp3/8/8/8/8/PPPPPPP1/4K3 w - - 0 1");
  EXPECT_EQ(rootPawnCount[White], RootPawnsNone);
  EXPECT_EQ(rootPawnCount[Black], RootPawnsNone);
}

// Ending mode through captures after the moves from a middlegame root (or
// an ending root, which never needs it).
TEST_F(PrepareTest, EndingAfterCaptures) {
  struct Case {
    const char* fen;
    const char* moves;
    bool ending;
    const char* why;
  };
  // Two rooks, three minors and five pawns a side.
  const char* const TwoRooks = "r3k2r/pp3ppp/3b4/8/2B1b3/1n1NP1P1/PBP2P2/R3K2R b - - 0 1";
  // Queens that can be traded, and a white pawn about to promote.
  const char* const Queens = "rn3r2/pppq1bPk/8/8/8/2N5/PPPQ1B2/R4RK1 w - - 0 1";
  const char* const EndingRoot = "4k3/pp3p2/1n6/3N4/8/8/PP3P2/4K3 w - - 0 1";
  const Case cases[] = {
      {TwoRooks, "", false, "the root"},
      {TwoRooks, "b3a1", false, "one rook taken"},
      {TwoRooks, "b3a1 e1e2 e4h1", true, "both of White's rooks taken"},
      {Queens, "d2d7", false, "one queen taken"},
      {Queens, "d2d7 b8d7", true, "queens traded"},
      {Queens, "d2d7 b8d7 g7g8q", false, "a new queen"},
      {EndingRoot, "d5b6", false, "an ending root"},
  };
  for (const Case& c : cases) {
    PlyState* node = &setupEval(c.fen);
    ASSERT_EQ(gameStage, c.fen == EndingRoot ? StageEnding : StageMiddlegame) << c.why;
    std::istringstream words(c.moves);
    for (std::string text; words >> text;) {
      node->move = findMove(*node, text);
      ASSERT_NE(node->move, MoveNone) << c.why << ": " << text;
      node = makeMove(position, *node);
      ASSERT_NE(node, nullptr) << c.why << ": " << text;
    }
    EXPECT_EQ(endingByCaptures(position, *node), c.ending) << c.why;
  }
}

TEST_F(PrepareTest, AnySettingChangesTheStamps) {
  setupEval(MiddlegameFen);
  const uint32_t base = evalStamp & 0xFFFF;
  const uint32_t baseSearch = searchStamp;
  setupEval(MiddlegameFen);
  EXPECT_EQ(evalStamp & 0xFFFF, base) << "the stamp must be repeatable";
  const std::vector<int32_t EvalSettings::*> evalFields = {
      &EvalSettings::queenPct, &EvalSettings::queenEndgamePct, &EvalSettings::rookPct,
      &EvalSettings::rookEndgamePct, &EvalSettings::bishopPct, &EvalSettings::bishopEndgamePct,
      &EvalSettings::knightPct, &EvalSettings::knightEndgamePct, &EvalSettings::pawnPct,
      &EvalSettings::pawnEndgamePct, &EvalSettings::kingSafetyPct, &EvalSettings::centerControlPct,
      &EvalSettings::pawnStructurePct, &EvalSettings::pawnStructureEndgamePct,
      &EvalSettings::passedPawnsPct, &EvalSettings::passedPawnsEndgamePct,
      &EvalSettings::bishopPairPct, &EvalSettings::bishopPairEndgamePct,
      &EvalSettings::knowledgeOrSpeed, &EvalSettings::drawScore,
      &EvalSettings::preferOpenPositions, &EvalSettings::test1, &EvalSettings::test2,
      &EvalSettings::test3, &EvalSettings::combinationsFlagA};
  for (int32_t EvalSettings::*field : evalFields)
    for (int32_t delta : {1, -1, 256, -75}) {
      EvalSettings s;
      s.*field += delta;
      setupEval(MiddlegameFen, s);
      EXPECT_NE(evalStamp & 0xFFFF, base) << "delta " << delta;
      EXPECT_NE(searchStamp, baseSearch) << "delta " << delta;
    }
  // Search-only settings leave cached evaluations valid.
  for (int32_t EvalSettings::*field :
       {&EvalSettings::selectivity, &EvalSettings::forwardPruning, &EvalSettings::styleFlagA,
        &EvalSettings::combinationsFlagB}) {
    EvalSettings s;
    s.*field += 1;
    setupEval(MiddlegameFen, s);
    EXPECT_EQ(evalStamp & 0xFFFF, base);
    EXPECT_NE(searchStamp, baseSearch);
  }
}

TEST_F(PrepareTest, TheRootStageIsInTheStamp) {
  setupEval(MiddlegameFen);
  const uint32_t middlegame = evalStamp;
  setupEval(StartFen);
  EXPECT_NE(evalStamp, middlegame);
}

// The table's stamp is the options' alone: a root one capture further on,
// whose root-derived values differ, keeps the old entries' right to cut.
TEST_F(PrepareTest, RootsACaptureApartShareTheSearchStamp) {
  const struct {
    const char* before;
    const char* after;
  } cases[] = {
      // Queens exchanged: the stage becomes an ending.
      {"r1b2rk1/pp3ppp/2n2n2/2q5/8/2N2NQ1/PP3PPP/R1B2RK1 w - - 0 1",
       "r1b2rk1/pp3ppp/2n2n2/8/8/2N2N2/PP3PPP/R1B2RK1 w - - 0 1"},
      // A pawn taken: the root pawn counts change.
      {"r1bqr1k1/pppp1ppp/2n2n2/8/8/2N2N2/PPPP1PPP/R1BQR1K1 w - - 0 1",
       "r1bqr1k1/ppp2ppp/2n2n2/8/8/2N2N2/PPPP1PPP/R1BQR1K1 w - - 0 1"},
  };
  for (const auto& c : cases) {
    setupEval(c.before);
    const uint32_t search = searchStamp, eval = evalStamp;
    setupEval(c.after);
    EXPECT_NE(evalStamp, eval) << c.after;  // the root values did change
    EXPECT_EQ(searchStamp, search) << c.after;
  }
}

// Root-derived king values that evaluations read: a cached score must not
// survive a change of them.
TEST_F(PrepareTest, RootKingValuesAreInTheEvalStamp) {
  const struct {
    const char* one;
    const char* other;
  } cases[] = {
      // Both kings short, then the white king on the other wing (sameWing).
      {"r4rk1/pppq1b2/2n5/8/3P4/2N5/PPPQ1B2/R4RK1 w - - 0 1",
       "r4rk1/pppq1b2/2n5/8/3P4/2N5/PPPQ1B2/R1K2R2 w - - 0 1"},
      // Castling rights shape the opening king table.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w kq - 0 1"},
      // A castled king behind f2 and g2, then behind g2 alone (sheltered corner).
      {"r4rk1/pppq1b2/2n5/8/3P4/2N5/PPPQ1PP1/R4RK1 w - - 0 1",
       "r4rk1/pppq1b2/2n5/8/3P4/2N2P2/PPPQ2P1/R4RK1 w - - 0 1"},
  };
  for (const auto& c : cases) {
    setupEval(c.one);
    const uint32_t one = evalStamp & 0xFFFF;
    setupEval(c.other);
    EXPECT_NE(evalStamp & 0xFFFF, one) << c.other;
  }
}

}  // namespace
