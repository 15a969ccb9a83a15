// Root patterns: the set-ups found at the root and the nodes' terms for
// them, and the pawn-table lean of Prefer Open Positions.
#include <gtest/gtest.h>

#include <string>

#include "eval/passed.h"
#include "eval/pawns.h"
#include "eval/root.h"
#include "eval/settings.h"
#include "eval/terms.h"
#include "eval_fixture.h"

namespace {

class PatternsTest : public EvalTest {};

int squareOf(const char* name) { return makeSquare(name[0] - 'a', name[1] - '1'); }

// The node's pattern term under the patterns of `root`, White's view.
int32_t patternTerm(const std::string& root, const std::string& node, bool& warning) {
  setupEval(root);
  const uint8_t saved[ColorNb] = {rootPatterns[White], rootPatterns[Black]};
  PlyState& ply = setupEval(node);
  rootPatterns[White] = saved[White], rootPatterns[Black] = saved[Black];
  PasserScratch scratch{};
  const EvalInfo info{&position, &ply, &probePawnHash(position, ply), &scratch, gameStage,
                      (gameStage & StageEndingMask) != 0, false};
  ply.evalWarning = 0;
  const int32_t v = evaluateRootPatterns(info);
  warning = ply.evalWarning != 0;
  return v;
}

TEST_F(PatternsTest, NodesScoreWhatBecameOfTheRootSetUp) {
  // Castled long against a king castled short, rook on h1 behind the h-pawn.
  const char* const Storm = "r1bq1rk1/pppp1ppp/2n2n2/2b1p3/4P3/2NP1N2/PPPQ1PPP/2KR1B1R w - - 0 8";
  // Short castled behind a fianchetto.
  const char* const Fianchetto = "rnbq1rk1/ppp1ppbp/3p1np1/8/2PP4/2N2NP1/PP2PPBP/R1BQ1RK1 w - - 0 7";
  struct Case {
    const char* root;
    const char* node;
    int32_t expected;
    bool warning;
  };
  const Case cases[] = {
      {Storm, "r1bq1rk1/pppp1pp1/2n2n2/2b1p2P/4P3/2NP1N2/PPPQ1PP1/2KR1B1R w - - 0 10", 10, false},
      // The h-pawn took on g6: the file is open at the king.
      {Storm, "r1bq1rk1/pppp1pp1/2n2nP1/2b1p3/4P3/2NP1N2/PPPQ1PP1/2KR1B1R w - - 0 10", 30, true},
      {Storm, "r1bq1rk1/pppp1p2/2n2npP/2b1p3/4P3/2NP1N2/PPPQ1PP1/2KR1B1R w - - 0 10", 20, false},
      // The h-file opened at the king: the rook's attack marks the node.
      {Storm, "r1bq1rk1/pppp1pp1/2n2n2/2b1p3/4P3/2NP1N2/PPPQ1PP1/2KR1B1R w - - 0 10", 30, true},
      // The king left the corner: no more storm to reward.
      {Storm, "r1bq1r2/ppppkpp1/2n2n2/2b1p2P/4P3/2NP1N2/PPPQ1PP1/2KR1B1R w - - 0 10", 0, false},
      // Both fianchetto bishops exchanged: each side's holes.
      {Fianchetto, "rn1q1rk1/ppp1pp1p/3p1np1/8/2PP4/2N2NP1/PP2PP1P/R1BQ1RK1 w - - 0 9", 0, false},
      {Fianchetto, "rn1q1rk1/ppp1ppbp/3p1np1/8/2PP4/2N2NP1/PP2PP1P/R1BQ1RK1 w - - 0 9", -12,
       false},
      // The light-squared bishop elsewhere still guards the holes.
      {Fianchetto, "rn1q1rk1/ppp1ppbp/3p1np1/8/2PP4/2NB1NP1/PP2PP1P/R1BQ1RK1 w - - 0 9", 0, false},
  };
  for (const Case& c : cases) {
    bool warning = false;
    EXPECT_EQ(patternTerm(c.root, c.node, warning), c.expected) << c.node;
    EXPECT_EQ(warning, c.warning) << c.node;
    EXPECT_EQ(patternTerm(flipFen(c.root), flipFen(c.node), warning), -c.expected) << c.node;
    EXPECT_EQ(warning, c.warning) << flipFen(c.node);
  }
}

// Under Prefer Open Positions the engine's own c-pawn is pushed to break
// a d4/d5 structure; the opponent's table is left as it was.
TEST_F(PatternsTest, PreferOpenPositionsLeansOnTheEnginesCPawn) {
  const std::string fen = "rnbqkb1r/ppp2ppp/4pn2/3p4/3P4/4PN2/PPP2PPP/RNBQKB1R w KQkq - 0 4";
  for (int side : {White, Black}) {
    const std::string f = side == White ? fen : flipFen(fen);
    const int c2 = side == White ? squareOf("c2") : squareOf("c7");
    const int c3 = side == White ? squareOf("c3") : squareOf("c6");
    const int theirC2 = side == White ? squareOf("c7") : squareOf("c2");
    EvalSettings off;
    off.engineSide = side;
    setupEval(f, off);
    const int32_t own2 = pieceSquare[makePiece(side, Pawn)][c2];
    const int32_t own3 = pieceSquare[makePiece(side, Pawn)][c3];
    const int32_t theirs = pieceSquare[makePiece(1 - side, Pawn)][theirC2];
    EvalSettings on = off;
    on.preferOpenPositions = 1;
    setupEval(f, on);
    EXPECT_EQ(pieceSquare[makePiece(side, Pawn)][c2], own2 - 6);
    EXPECT_EQ(pieceSquare[makePiece(side, Pawn)][c3], own3 - 6);
    EXPECT_EQ(pieceSquare[makePiece(1 - side, Pawn)][theirC2], theirs);
  }
}

}  // namespace
