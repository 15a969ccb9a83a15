#include "eval/pawns.h"

#include "eval/terms.h"

namespace {
PawnEntry emptyEntry{};
}

// Stubs until the pawn structure is built.
void setPawnHashSize(int) {}
int pawnHashSize() { return 0; }
void clearPawnHash() {}
const PawnEntry& probePawnHash(const Position&, const PlyState&) { return emptyEntry; }
void evaluatePawns(const Position&, const PlyState&, PawnEntry&) {}
const PawnEntry* findPawnEntry(const PlyState&) { return nullptr; }
int32_t evaluatePawnTerms(const EvalInfo&, int, int) { return 0; }
int32_t evaluateBishopColour(const EvalInfo&, int) { return 0; }
