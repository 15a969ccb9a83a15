// Process-wide signal settings.
#pragma once

// A GUI that closes our output must not kill the engine: writes then fail
// and are ignored, and the engine ends when its input does.
void ignoreBrokenPipe();
