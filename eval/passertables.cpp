/*
 * Scales six fixed base rows (passed, connected and free-path, each in a middlegame and an endgame
 * form) by two percentage settings into the shared passedTables; the rows keep their old values
 * until preparePassedPawnTables runs again after a setting changes.
 */
#include "eval/passertables.h"

#include "eval/settings.h"

PassedTables passedTables;

namespace {

constexpr int32_t PassedMgBase[8] = {0, 10, 14, 20, 28, 54, 97, 171};
constexpr int32_t PassedEgBase[8] = {0, 15, 22, 32, 44, 72, 113, 187};
constexpr int32_t ConnectedMgBase[8] = {0, 0, 0, 21, 53, 100, 160, 0};
constexpr int32_t ConnectedEgBase[8] = {0, 0, 0, 30, 70, 125, 175, 0};
constexpr int32_t FreePathMgBase[8] = {0, 0, 0, 30, 75, 125, 190, 250};
constexpr int32_t FreePathEgBase[8] = {0, 0, 0, 40, 85, 130, 190, 250};

// Integer division truncates, e.g. base 97 at 150 percent gives 14550 / 100 = 145.
void scaleRow(int32_t* out, const int32_t* base, int32_t pct) {
  for (int i = 0; i < 8; ++i) out[i] = base[i] * pct / 100;
}

}  // namespace

void preparePassedPawnTables() {
  // Every Mg row takes the middlegame percentage and every Eg row the endgame one.
  const int32_t mg = evalSettings.passedPawnsPct, eg = evalSettings.passedPawnsEndgamePct;
  PassedTables& t = passedTables;
  scaleRow(t.passedMg, PassedMgBase, mg);
  scaleRow(t.passedEg, PassedEgBase, eg);
  scaleRow(t.connectedMg, ConnectedMgBase, mg);
  scaleRow(t.connectedEg, ConnectedEgBase, eg);
  scaleRow(t.freePathMg, FreePathMgBase, mg);
  scaleRow(t.freePathEg, FreePathEgBase, eg);
}
