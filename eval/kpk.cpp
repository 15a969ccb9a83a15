#include "eval/kpk.h"

// Not built yet: a draw claims nothing that is not there.
int32_t kpkValue(int, int, int, int, int) { return 0; }
