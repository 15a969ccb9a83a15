// The bitbase set the engine uses: loaded from the path option at the
// first "isready" and again whenever the option is set.
#pragma once

// Unloads the set and loads the one `path` names (a ".tbe" file, a ".ini"
// list or a folder; "\" works as a separator), saying what it found as
// "info string" lines.
void loadBitbases(const char* path);
