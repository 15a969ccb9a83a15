// The search on positions whose answer is known: mates, draws, forced
// moves and a few tactics, and the board left as it was found.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/game.h"
#include "board/makemove.h"
#include "board/setup.h"
#include "board/validate.h"
#include "board_fixture.h"
#include "eval/prepare.h"
#include "eval/root.h"
#include "search/nodescore.h"
#include "search/search.h"
#include "search/searchvars.h"
#include "search/think.h"
#include "search_fixture.h"

namespace {

struct ForcedCase {
  const char* name;
  const char* fen;
  bool chess960;
  const char* answer;  // "0000" when there is no legal move
};

const ForcedCase ForcedCases[] = {
    {"EnPassant", "k7/8/4p3/3pP3/8/8/5q2/7K w - d6 0 1", false, "e5d6"},
    {"Promotion", "8/1P6/8/3k4/8/8/5q2/7K w - - 0 1", false, "b7b8q"},
    {"Chess960Castling", "k3r3/8/8/8/8/6p1/6P1/5KRB w G - 0 1", true, "f1g1"},
    {"Stalemate", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false, "0000"},
    {"Mated", "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", false, "0000"},
};

class Forced : public SearchTest, public ::testing::WithParamInterface<ForcedCase> {};

TEST_P(Forced, AnswersTheOnlyMoveAndLeavesTheBoardAsFound) {
  const ForcedCase& c = GetParam();
  setupFen(c.fen, c.chess960);
  uint8_t board[SquareNb], lists[sizeof position.listSquares];
  std::memcpy(board, position.board, sizeof board);
  std::memcpy(lists, position.listSquares, sizeof lists);
  const Move m = searchFen(c.fen, 4, c.chess960);
  EXPECT_EQ(m ? uci(m) : "0000", c.answer);
  EXPECT_EQ(std::memcmp(board, position.board, sizeof board), 0);
  EXPECT_EQ(std::memcmp(lists, position.listSquares, sizeof lists), 0);
  const char* why = "";
  EXPECT_TRUE(positionIsConsistent(position, position.ply[0], &why)) << why;
  EXPECT_EQ(position.repetitionTop, position.ply[0].repetitionBase);
}

INSTANTIATE_TEST_SUITE_P(Positions, Forced, ::testing::ValuesIn(ForcedCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct TacticCase {
  const char* name;
  const char* fen;
  int depth;
  std::vector<std::string> best;  // any of these
  int32_t minScore;
};

const TacticCase TacticCases[] = {
    {"MateInOne", "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 2, {"a1a8"}, 30000 - 1},
    {"MateInTwoQueenSacrifice", "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1", 4,
     {"g3g6"}, 30000 - 3},
    {"MateInTwoOnH7", "r1bq2rk/pp3pbp/2p1p1pQ/7P/3P4/2PB1N2/PP3PPR/2KR4 w - - 0 1", 4, {"h6h7"},
     30000 - 3},
    {"MateInTwoForBlack", "5k2/6pp/p1qN4/1p1p4/3P4/2PKP2Q/PP3r2/3R4 b - - 0 1", 4, {"c6c4"},
     30000 - 3},
    // A second pawn: with the lone d-pawn left after the capture Black's king
    // catches it, a draw that the king-and-pawn rule sees.
    {"FreeQueen", "4k3/8/8/3q4/4P3/8/7P/4K3 w - - 0 1", 3, {"e4d5"}, 100},
    {"ParryTheBackRankMate", "6k1/5ppp/8/8/8/8/r4PPP/6K1 w - - 0 1", 5,
     {"g2g3", "g2g4", "h2h3", "h2h4", "f2f3", "f2f4", "g1f1"}, -1000},
};

class Tactic : public SearchTest, public ::testing::WithParamInterface<TacticCase> {};

TEST_P(Tactic, FindsTheMoveAtAModestDepth) {
  const TacticCase& c = GetParam();
  const std::string move = uci(searchFen(c.fen, c.depth));
  EXPECT_NE(std::find(c.best.begin(), c.best.end(), move), c.best.end()) << move;
  EXPECT_GE(rootScore(), c.minScore);
}

INSTANTIATE_TEST_SUITE_P(Positions, Tactic, ::testing::ValuesIn(TacticCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchTest, MatedSideScoresTheDistance) {
  // Black's only move walks into Rh8 mate.
  searchFen("k7/8/1K6/8/8/8/8/7R b - - 0 1", 3);
  EXPECT_EQ(rootScore(), -(30000 - 2));
}

TEST_F(SearchTest, MateEndsTheDeepeningOnceProven) {
  searchFen("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 30);
  EXPECT_EQ(rootScore(), 30000 - 1);
  EXPECT_LE(sv.iterationDepth, 2);
}

// The main search called directly on the root, after think has set up the
// per-search values.
int32_t searchRoot(int depth) {
  PlyState& root = position.ply[0];
  return search(root, -30000, 30000, depth, true, 0, 0);
}

TEST_F(SearchTest, BareMinorIsADrawAtOnceButARookIsNot) {
  searchFen("8/8/4k3/8/8/8/3B4/4K3 w - - 0 1", 1);
  EXPECT_EQ(searchRoot(3), 0);
  searchFen("8/8/4k3/8/8/8/3R4/4K3 w - - 0 1", 1);
  EXPECT_GT(searchRoot(3), 200);
}

// Fills the keys since the last irreversible move with `count` distinct
// keys, the root's own last.
void pretendReversibleMoves(int count) {
  PlyState& root = position.ply[0];
  for (int i = 0; i < count; ++i) position.repetition[i] = 0xA5A50000u + uint32_t(i);
  position.repetition[count] = root.key[1];
  root.repetitionBase = position.repetition;
  position.repetitionTop = position.repetition + count;
}

TEST_F(SearchTest, FiftyMovesDrawUnlessMated) {
  const char* winning = "4k3/8/8/8/8/8/8/QQ2K3 w - - 0 1";
  // 98 before the root: its children at 99 still evaluate.
  searchFen(winning, 1);
  pretendReversibleMoves(98);
  EXPECT_GT(searchRoot(1), 1000);
  searchFen(winning, 1);
  pretendReversibleMoves(100);
  EXPECT_EQ(searchRoot(2), 0);
  // In check with a way out: still a draw, once a legal move is found.
  searchFen("4k3/8/8/8/8/8/3q4/4K3 w - - 0 1", 1);
  pretendReversibleMoves(100);
  EXPECT_EQ(searchRoot(2), 0);
  // Mated: the mate counts.
  searchFen("4k3/8/8/8/8/8/3qq3/4K3 w - - 0 1", 1);
  pretendReversibleMoves(100);
  EXPECT_EQ(searchRoot(2), -30000);
}

TEST_F(SearchTest, RepeatedPositionIsADraw) {
  // White is a queen up; after Nf3 Nf6 Ng1 Ng8 Nf3 Nf6 Ng1 black can
  // repeat the position for the third time with Ng8.
  const std::string fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  searchFen(fen, 1);
  const char* moves[] = {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1"};
  for (const char* text : moves) {
    PlyState& root = prepareRoot(position);
    applyGameMove(findMove(root, text));
    loadSearchBoard(position);
  }
  PlyState& root = prepareRoot(position);
  root.move = findMove(root, "f6g8");
  PlyState* child = makeMove(position, root);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(repetitions(position, *child, 2), 2);
  EXPECT_EQ(search(*child, -30000, 30000, 3, true, 0, 0), 0);
  unmakeMove(position, root);
}

}  // namespace
