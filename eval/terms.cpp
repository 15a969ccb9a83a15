// Term families not built yet: each returns nothing.
#include "eval/terms.h"


int32_t evaluateRootPatterns(const EvalInfo&) { return 0; }
