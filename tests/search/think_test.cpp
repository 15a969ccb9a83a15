// The placeholder search: a legal move, and the board left as it was.
#include <gtest/gtest.h>

#include <cstring>

#include "board/game.h"
#include "board/setup.h"
#include "board/validate.h"
#include "search/think.h"

namespace {

struct ThinkCase {
  const char* fen;
  bool chess960;
  Move from;  // origin and destination of the only legal move; 0 0 for none
  Move to;
};

const ThinkCase ThinkCases[] = {
    {"k7/8/4p3/3pP3/8/8/5q2/7K w - d6 0 1", false, 37, 44},  // en passant
    {"8/1P6/8/3k4/8/8/5q2/7K w - - 0 1", false, 50, 58},     // a promotion
    {"k3r3/8/8/8/8/6p1/6P1/5KRB w G - 0 1", true, 6, 7},     // castling, king onto rook
    {"k3r3/8/8/8/8/6p1/6P1/5KRB w G - 0 1", false, 0, 0},    // without the right
    {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false, 0, 0},         // stalemate
};

void setUp(const char* fen, bool is960) {
  chess960 = is960;
  std::string text = std::string(fen) + " ";
  ASSERT_EQ(parseFen(text.c_str()), 1) << fen;
  newGame();
  loadSearchBoard(position);
}

TEST(Think, FindsTheOnlyMoveAndLeavesTheBoardAlone) {
  for (const ThinkCase& c : ThinkCases) {
    setUp(c.fen, c.chess960);
    uint8_t before[SquareNb];
    std::memcpy(before, position.board, SquareNb);
    Move m = think(position);
    EXPECT_EQ(Move(moveFrom(m)), c.from) << c.fen;
    EXPECT_EQ(Move(moveTo(m)), c.to) << c.fen;
    EXPECT_EQ(std::memcmp(before, position.board, SquareNb), 0) << c.fen;
    const char* why = nullptr;
    EXPECT_TRUE(positionIsConsistent(position, position.ply[0], &why)) << c.fen << ": " << why;
  }
  chess960 = 0;
}

TEST(Think, StartPositionAnswerIsLegal) {
  setStartPosition();
  newGame();
  loadSearchBoard(position);
  Move m = think(position);
  ASSERT_NE(m, MoveNone);
  EXPECT_EQ(legalGameMove(position, m), m);
}

}  // namespace
