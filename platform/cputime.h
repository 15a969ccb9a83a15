// Processor time of the whole process, for the "cpuload" figure.
#pragma once

#include <cstdint>

// Milliseconds of processor time (user and system) used by this process so
// far; 0 when the system cannot tell.
int64_t processCpuMs();
