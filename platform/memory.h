// Large zeroed blocks for the hash tables.
#pragma once

#include <cstddef>

// Zeroed memory for `bytes`, or nullptr; release it with std::free. Where the
// system offers large pages the block asks for them: a random probe per node
// otherwise misses the address-translation cache more often than not.
void* allocateLargeZeroed(size_t bytes);
