// Start-up, the command loop and shut-down of the UCI engine.
#pragma once

// Sets up everything the first command may need; prints nothing. False
// when the hash tables cannot be had.
bool initEngine();
// Releases what initEngine and the searches took.
void shutdownEngine();

// The UCI engine: start-up, the command loop until "quit", shut-down.
// Returns the exit status (0); the end of input exits from inside with 255.
int runEngine();
