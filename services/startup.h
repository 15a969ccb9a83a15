// What every mode needs before its first search, and its release.
#pragma once

// Sets up everything the first command may need; prints nothing. False
// when the hash tables cannot be had.
bool initEngine();
// Releases what initEngine and the searches took.
void shutdownEngine();
