/*
 * Turns evalSettings and the root position into the search's style values, lazyWidth and contempt,
 * once per search after gameStage is set. Multi-cut stays on outside an ending, and in an ending
 * only while both sides keep two officers, enough phase and seven pawns in all. The depth gate
 * needs both sides to hold two officers or a rook or queen.
 */
#include "eval/style.h"

#include "eval/root.h"
#include "eval/settings.h"

StyleValues styleValues = {1, 4, 1, 1};

namespace {

constexpr int StyleDepthGateOn = 4;
constexpr int StyleDepthGateOff = 99;
// Multi-cut stays on in an ending only with this much on the board.
constexpr int AttackPhaseMin = 6;
constexpr int AttackPawnsMin = 7;
constexpr int OfficersMin = 2;
// Draw Score counts a quarter with reduced material.
constexpr int ReducedContemptDivisor = 4;

// Knights, bishops, rooks and queens.
int officers(const Position& pos, int color) {
  return pieceCountOf(pos, color, Knight) + pieceCountOf(pos, color, Bishop) + pieceCountOf(pos, color, Rook) +
         pieceCountOf(pos, color, Queen);
}

bool bothHave(const Position& pos, bool (*has)(const Position&, int)) {
  return has(pos, White) && has(pos, Black);
}

}  // namespace

void prepareStyleValues(const Position& pos, const PlyState& root) {
  const EvalSettings& o = evalSettings;
  const bool ending = (gameStage & StageEndingMask) != 0;
  const int pawns = pieceCountOf(pos, White, Pawn) + pieceCountOf(pos, Black, Pawn);
  // Captureless lambdas, so they convert to the plain function pointer bothHave takes.
  auto twoOfficers = [](const Position& p, int c) { return officers(p, c) >= OfficersMin; };
  auto enoughPieces = [](const Position& p, int c) {
    return officers(p, c) >= OfficersMin || pieceCountOf(p, c, Rook) + pieceCountOf(p, c, Queen) > 0;
  };

  StyleValues& s = styleValues;
  s.styleAttack = o.styleFlagC &&
                  (!ending || (bothHave(pos, twoOfficers) && root.phase[White] >= AttackPhaseMin &&
                               root.phase[Black] >= AttackPhaseMin && pawns >= AttackPawnsMin));
  s.styleDepthGate =
      o.styleFlagB && bothHave(pos, enoughPieces) ? StyleDepthGateOn : StyleDepthGateOff;
  s.comboSearch = o.combinationsFlagB && !ending;
  s.comboKingMarks = o.combinationsFlagA != 0;
  lazyWidth = BaseLazyWidth + o.knowledgeOrSpeed;

  // The engine's view: with a queen and a piece on, the whole Draw Score.
  const bool queens = pieceCountOf(pos, White, Queen) + pieceCountOf(pos, Black, Queen) > 0;
  // Knights, bishops and rooks of both sides: the officers less the queens.
  const bool pieces = officers(pos, White) + officers(pos, Black) - pieceCountOf(pos, White, Queen) -
                          pieceCountOf(pos, Black, Queen) > 0;
  // Integer division truncates toward zero: a Draw Score of 100 gives 25 with reduced material,
  // and -30 gives -7.
  const int32_t d = queens && pieces && !ending ? o.drawScore : o.drawScore / ReducedContemptDivisor;
  // engineSide indexes the array, so it must be White or Black; the other side gets the negated
  // value.
  contempt[o.engineSide] = d;
  contempt[1 - o.engineSide] = -d;
}
