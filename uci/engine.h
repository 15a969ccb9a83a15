// The UCI engine: start-up, the command loop until "quit", shut-down.
#pragma once

// Returns the exit status (0); the end of input exits from inside with 255.
int runEngine();
