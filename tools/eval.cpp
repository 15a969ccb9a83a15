/*
 * Prints the evaluation of one position term by term. The FEN from the arguments is set up and the
 * root prepared, then traceEvaluation fills a trace and returns the positional part. The terms are
 * printed from White's view, followed by the ending rule, the scale, and the total for the side to
 * move and for White.
 */
#include "tools/tools.h"

#include <cstdio>
#include <string>

#include "board/game.h"
#include "board/position.h"
#include "board/setup.h"
#include "eval/evaluate.h"
#include "eval/prepare.h"
#include "eval/root.h"
#include "tools/args.h"

namespace {

std::string stageText(int stage) {
  // The first set bit in the order opening, middlegame, ending, white bare decides the name, and
  // any other stage reads as black bare. An ending with the pawn-ending bit set prints "ending,
  // pawn ending".
  std::string text = stage & StageOpening      ? "opening"
                     : stage & StageMiddlegame ? "middlegame"
                     : stage & StageEnding     ? "ending"
                     : stage & StageWhiteBare  ? "white bare"
                                               : "black bare";
  if (stage & StagePawnEnding) text += ", pawn ending";
  return text;
}

const char* endingName(EndingRule rule) {
  switch (rule) {
    case EndingNone: return "none";
    case EndingBitbase: return "bitbase";
    case EndingNoPawns: return "no pawns";
    case EndingBishopKnight: return "bishop and knight against king";
    case EndingKpk: return "king and pawn against king";
    case EndingQueenPawn: return "queen against pawn";
    case EndingMinorPawn: return "minor and pawn against minor";
    case EndingRookPawn: return "rook and pawn against rook";
    case EndingPawnUp: return "a pawn up against no pawns";
    case EndingWrongBishop: return "wrong bishop";
  }
  // Reached only for a value outside the listed cases.
  return "?";
}

}  // namespace

int runEvalView(int argc, const char* const* args) {
  // Words are split at blanks, so the FEN may be given quoted or as separate words.
  const std::string fen = fenText(toolWords(argc, args));
  if (!setupToolPosition(fen)) return 2;
  PlyState& root = prepareRoot(position);
  EvalTrace t{};
  const int32_t v = traceEvaluation(root, t);
  // A dead draw totals 0 whatever the parts. Otherwise a material score of 120 and a positional
  // part of -20 total 100.
  const int32_t total = t.draw ? 0 : t.materialPart + v;
  // Turns the side-to-move total into White's view, so a total of 100 with Black to move prints
  // -100 for White.
  const int sign = root.side == White ? 1 : -1;

  std::printf("stage            %s%s\n", stageText(t.stage).c_str(),
              t.endingMode ? " (ending mode)" : "");
  std::printf("terms, White's view:\n");
  std::printf("  pawn structure %6d\n", t.pawns);
  std::printf("  passed pawns   %6d\n", t.passed);
  std::printf("  knights        %6d\n", t.knights);
  std::printf("  bishops        %6d\n", t.bishops);
  std::printf("  rooks          %6d\n", t.rooks);
  std::printf("  queens         %6d\n", t.queens);
  std::printf("  king safety    %6d (white king %d, black king %d, board %d, weighted)\n",
              t.kingSafety, t.kings.white, t.kings.black, t.kings.board);
  std::printf("  material table %6d (scale %d)\n", t.materialTableValue, t.materialTableScale);
  std::printf("  material, tempo and patterns %6d (patterns %d)\n", t.materialAndTempo,
              t.patterns);
  std::printf("  late terms     %6d (centre %d, knight squares %d, bishop mobility %d)\n", t.late,
              t.centre, t.knightControl, t.bishopMobility);
  if (t.endingMode)
    std::printf("ending rule      %s%s\n", endingName(t.endingRule),
                t.draw ? " (draw)" : t.endingRule != EndingNone && t.scale ? " (scaled)" : "");
  std::printf("scale            %d%s\n", t.scale, t.scale ? "%" : " (none)");
  std::printf("material score   %6d (side to move)\n", t.materialPart);
  std::printf("positional part  %6d (side to move)\n", v);
  if (t.draw) std::printf("dead draw\n");
  std::printf("total            %6d (side to move), %d (White)\n", total, sign * total);
  std::fflush(stdout);
  return 0;
}
