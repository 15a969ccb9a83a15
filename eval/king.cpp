#include "eval/king.h"

#include "eval/terms.h"

KingCorrections kingCorrections;

// Stubs until king safety is built.
void prepareKingSafety(const Position&, const PlyState&) {}
int32_t kingSafety(const EvalInfo&, int) { return 0; }
int32_t evaluateKings(const EvalInfo&, KingTerms& terms) {
  terms = KingTerms{};
  return 0;
}
