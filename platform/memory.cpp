#include "platform/memory.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

void* allocateLargeZeroed(size_t bytes) {
  // calloc maps fresh zero pages for large blocks without touching them, so
  // the advice still applies when they are first written.
  void* block = std::calloc(1, bytes);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr uintptr_t Page = 4096;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + Page - 1) & ~(Page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(Page - 1);
  // Advice only: where it is refused the block works as it is.
  if (block && end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
  return block;
}
