// Term families not built yet: each returns nothing.
#include "eval/terms.h"

void prepareStyleValues(const Position&, const PlyState&) {}

int32_t evaluateKnight(const EvalInfo&, int, int) { return 0; }
int32_t evaluateBishop(const EvalInfo&, int, int) { return 0; }
int32_t evaluateRook(const EvalInfo&, int, int) { return 0; }
int32_t evaluateQueen(const EvalInfo&, int, int) { return 0; }
int32_t evaluateCentreControl(const EvalInfo&) { return 0; }
int32_t evaluateSquareControl(const EvalInfo&) { return 0; }

int32_t evaluateRootPatterns(const EvalInfo&) { return 0; }
