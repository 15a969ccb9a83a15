// A lock for the few instructions that guard a list or a handle: a
// waiting thread spins, giving way to others while the holder works.
#pragma once

#include <atomic>
#include <thread>

struct SpinLock {
  std::atomic<int> held{0};
};

inline void spinLock(SpinLock& lock) {
  while (lock.held.exchange(1, std::memory_order_acquire) != 0)
    while (lock.held.load(std::memory_order_relaxed) != 0) std::this_thread::yield();
}

inline void spinUnlock(SpinLock& lock) { lock.held.store(0, std::memory_order_release); }
