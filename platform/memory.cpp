#include "platform/memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

void* allocateLargeZeroed(size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Whole large pages only: the kernel backs an advised range with them
  // only where it covers an aligned 2 MB, so a block placed anywhere lost up
  // to two of them at its ends. The pages are zeroed here, after the advice,
  // which makes them large as they are first touched.
  constexpr size_t LargePage = size_t(2) << 20;
  if (bytes >= LargePage) {
    const size_t rounded = (bytes + LargePage - 1) & ~(LargePage - 1);
    void* block = nullptr;
    if (posix_memalign(&block, LargePage, rounded)) return nullptr;
    madvise(block, rounded, MADV_HUGEPAGE);  // advice only: refused, the block still works
    std::memset(block, 0, rounded);
    return block;
  }
#endif
  return std::calloc(1, bytes);
}
