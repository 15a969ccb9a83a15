// "position" and "go" seen from outside. Each case ends in a position whose
// answer is forced (a single legal move, or none), so the bestmove line shows
// which position the engine really has.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/engine_process.h"

namespace {

// White's only move is e5xd6 en passant.
const std::string EnPassantWhite = "k7/8/4p3/3pP3/8/8/5q2/7K w - d6 0 1";
// Black's only move is e4xd3 en passant.
const std::string EnPassantBlack = "7k/5Q2/8/8/3Pp3/4P3/8/K7 b - d3 0 1";
// Only b7-b8 with any of the four pieces.
const std::string PromotionWhite = "8/1P6/8/3k4/8/8/5q2/7K w - - 0 1";
const std::string PromotionBlack = "7k/5Q2/8/8/3K4/8/1p6/8 b - - 0 1";
// Chess960: the king on f1 may only castle with the g1 rook (right "G").
// Without Chess960 the G is no castling right and nothing is legal.
const std::string Castling960 = "k3r3/8/8/8/8/6p1/6P1/5KRB w G - 0 1";
const std::string Stalemate = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
// Fool's mate: after these moves White is mated.
const std::string FoolsMate = " f2f3 e7e5 g2g4 d8h4";

struct GoCase {
  const char* name;
  std::string setup;                 // lines before "go"
  std::vector<std::string> answers;  // the acceptable moves
  std::string go = "go";
};

void PrintTo(const GoCase& c, std::ostream* os) { *os << c.name; }

const GoCase GoCases[] = {
    {"EnPassantWhite", "position fen " + EnPassantWhite + "\n", {"e5d6"}},
    {"EnPassantBlack", "position fen " + EnPassantBlack + "\n", {"e4d3"}},
    {"PromotionWhite", "position fen " + PromotionWhite + "\n",
     {"b7b8q", "b7b8r", "b7b8b", "b7b8n"}},
    {"PromotionBlack", "position fen " + PromotionBlack + "\n",
     {"b2b1q", "b2b1r", "b2b1b", "b2b1n"}},
    {"Castling960", "setoption name UCI_Chess960 value true\nposition fen " + Castling960 + "\n",
     {"f1g1"}},
    {"Castling960OptionNameAndValueAnyCase",
     "setoption name uci_chess960 value TRUE\nposition fen " + Castling960 + "\n", {"f1g1"}},
    {"Castling960NeedsTheOption", "position fen " + Castling960 + "\n", {"0000"}},
    {"Castling960OptionSwitchedOff",
     "setoption name UCI_Chess960 value true\nsetoption name UCI_Chess960 value false\n"
     "position fen " + Castling960 + "\n",
     {"0000"}},
    {"Stalemate", "position fen " + Stalemate + "\n", {"0000"}},
    {"Mated", "position startpos moves" + FoolsMate + "\n", {"0000"}},
    {"FenWithMoves",
     "position fen rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq g3 0 2 moves d8h4\n",
     {"0000"}},
    {"FenWithoutCountersThenMoves",
     "position fen rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq g3 moves d8h4\n",
     {"0000"}},
    {"UnreadableWordSkipped", "position startpos moves f2f3 xyz e7e5 g2g4 d8h4\n", {"0000"}},
    {"UnreadableWordsOfEveryKindSkipped",
     "position startpos moves f2f3 e7e8k e7e5 i2i4 e2 g2g4 e3e4 e2e4e d8h4 zz\n", {"0000"}},
    {"IllegalKingMoveSkipped", "position startpos moves f2f3 e7e5 e1e3 g2g4 d8h4\n", {"0000"}},
    {"MoveOfTheWrongSideSkipped", "position startpos moves e7e5 f2f3 e7e5 g2g4 d8h4\n", {"0000"}},
    {"IllegalMoveInFenPositionSkipped", "position fen " + EnPassantWhite + " moves e5e6 h1g1\n",
     {"e5d6"}},
    {"PositionAloneKeepsThePosition", "position fen " + EnPassantWhite + "\nposition\n", {"e5d6"}},
    {"GoPonderAnswers", "position fen " + EnPassantWhite + "\n", {"e5d6"}, "go ponder"},
    {"GoWithClocksAnswers", "position fen " + EnPassantWhite + "\n", {"e5d6"},
     "go wtime 1000 btime 1000 winc 0 binc 0"},
};

// The move of a "bestmove" line (a ponder move after it is not looked at).
std::string answerOf(const std::string& line) {
  if (line.rfind("bestmove ", 0) != 0) return "(not a bestmove line: " + line + ")";
  return line.substr(9, line.find(' ', 9) - 9);
}

class GoTest : public testing::TestWithParam<GoCase> {};

TEST_P(GoTest, AnswersTheForcedMove) {
  const GoCase& c = GetParam();
  SessionResult r = runSession({}, c.setup + c.go + "\nquit\n");
  ASSERT_FALSE(r.hung);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = protocolLines(r.out);
  ASSERT_EQ(lines.size(), 1u) << r.out;
  std::string move = answerOf(lines[0]);
  EXPECT_NE(std::find(c.answers.begin(), c.answers.end(), move), c.answers.end())
      << "unexpected " << lines[0];
}

INSTANTIATE_TEST_SUITE_P(Positions, GoTest, testing::ValuesIn(GoCases),
                         [](const auto& info) { return std::string(info.param.name); });

// FENs the reader rejects or the search cannot work on.
const char* const RefusedFens[] = {
    "rnbqkbnr/pppp?ppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",   // no such piece
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",   // no such side
    "rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",  // nine squares on a rank
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",                // no side at all
    "8/8/8/8/8/8/8/K7 w - - 0 1",                                 // no black king
    "kk6/8/8/8/8/8/8/K7 w - - 0 1",                               // two black kings
    "k7/8/8/8/8/8/8/K6P w - - 0 1",                               // pawn on the first rank
    "k7/8/8/8/8/8/8/R6K w - - 0 1",                               // side not to move in check
    "k7/pppppppp/pppppppp/8/8/8/8/K7 w - - 0 1",                  // seventeen black pieces
    "",                                                           // nothing
};

class RefusedFenTest : public testing::TestWithParam<const char*> {};

TEST_P(RefusedFenTest, KeepsThePreviousPositionAndSaysSoOnce) {
  std::string fen = GetParam();
  // The moves after a refused FEN must not be played on the old position either.
  SessionResult r = runSession(
      {}, "position fen " + EnPassantWhite + "\nposition fen " + fen + " moves e5d6\ngo\nquit\n");
  ASSERT_FALSE(r.hung);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = protocolLines(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  EXPECT_EQ(lines[0].rfind("info string ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "bestmove e5d6");
}

INSTANTIATE_TEST_SUITE_P(Fens, RefusedFenTest, testing::ValuesIn(RefusedFens));

TEST(PositionTest, StartposWithoutMovesWordPlaysNothing) {
  // Every variant that plays nothing must answer as the start position does.
  // One session each: a search reads (and ignores) a "go" that arrives
  // while it runs.
  const std::string variants[] = {
      "position startpos\n",
      "position startpos" + FoolsMate + "\n",
      "position startpos moves\n",
      "position nonsense moves" + FoolsMate + "\n",
      "position fen " + EnPassantWhite + "\nposition startpos\n",
  };
  std::vector<std::string> lines;
  for (const std::string& setup : variants) {
    SessionResult r = runSession({}, setup + "go\nquit\n");
    ASSERT_FALSE(r.hung);
    std::vector<std::string> got = protocolLines(r.out);
    ASSERT_EQ(got.size(), 1u) << r.out;
    lines.push_back(got[0]);
  }
  std::string first = lines[0];
  EXPECT_NE(first, "bestmove 0000");
  for (const std::string& line : lines) EXPECT_EQ(line, first);
  // A white first move: from the first or second rank.
  std::string move = answerOf(first);
  ASSERT_EQ(move.size(), 4u);
  EXPECT_TRUE(move[1] == '1' || move[1] == '2') << move;
}

TEST(PositionTest, ThousandMoveLineIsOneCommand) {
  std::string line = "position startpos moves";
  for (int i = 0; i < 250; ++i) line += " g1f3 g8f6 f3g1 f6g8";
  line += FoolsMate;
  ASSERT_GT(line.size(), 4096u);
  SessionResult r = runSession({}, line + "\ngo\nisready\nquit\n");
  ASSERT_FALSE(r.hung);
  EXPECT_EQ(protocolLines(r.out),
            (std::vector<std::string>{"bestmove 0000", NoBookLine, NoBitbasesLine, "readyok"}));
  EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
