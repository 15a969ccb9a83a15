/*
 * Loads the bitbase set, passing each report line on as an info string.
 */
#include "services/bitbases.h"

#include "egtb/bitbase/bbload.h"
#include "services/output.h"

namespace {

void sayLine(const char* line, void*) { infoString(line); }

}  // namespace

void loadBitbases(const char* path) { loadBitbaseSet(path, sayLine, nullptr); }
