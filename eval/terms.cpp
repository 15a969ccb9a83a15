// Term families not built yet: each returns nothing, so the evaluation is
// material, piece placement and the material table until they are.
#include "eval/terms.h"

namespace {

const PawnEntry EmptyPawnEntry{};

}  // namespace

void preparePassedPawnTables() {}
void prepareStyleValues(const Position&, const PlyState&) {}

const PawnEntry& probePawnHash(const EvalInfo&) { return EmptyPawnEntry; }
int32_t evaluatePawnTerms(const EvalInfo&, int, int) { return 0; }
int32_t evaluateBishopColour(const EvalInfo&, int) { return 0; }

int32_t evaluatePassedPawn(const EvalInfo&, int, int) { return 0; }
int32_t evaluatePasserExtras(const EvalInfo&) { return 0; }
int32_t evaluatePawnRace(const EvalInfo&) { return 0; }

int32_t evaluateKnight(const EvalInfo&, int, int) { return 0; }
int32_t evaluateBishop(const EvalInfo&, int, int) { return 0; }
int32_t evaluateRook(const EvalInfo&, int, int) { return 0; }
int32_t evaluateQueen(const EvalInfo&, int, int) { return 0; }
int32_t evaluateCentreControl(const EvalInfo&) { return 0; }
int32_t evaluateSquareControl(const EvalInfo&) { return 0; }

int32_t evaluateKingSafety(const EvalInfo&, int) { return 0; }

int32_t evaluateRootPatterns(const EvalInfo&) { return 0; }
