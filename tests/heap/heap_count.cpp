#include "tests/heap/heap_count.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> held{0}, peak{0};

// Each block counts as what malloc made of it, the same on its way in and out.
void* take(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) return nullptr;
  const size_t size = malloc_usable_size(p);
  const size_t now = held.fetch_add(size, std::memory_order_relaxed) + size;
  size_t was = peak.load(std::memory_order_relaxed);
  while (now > was && !peak.compare_exchange_weak(was, now, std::memory_order_relaxed)) {
  }
  return p;
}

void* takeOrThrow(size_t n) {
  if (void* p = take(n)) return p;
  throw std::bad_alloc();
}

void give(void* p) {
  if (!p) return;
  held.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
  std::free(p);
}

}  // namespace

namespace pobbly::test {

size_t heapHeld() { return held.load(std::memory_order_relaxed); }
size_t heapPeak() { return peak.load(std::memory_order_relaxed); }
void resetHeapPeak() { peak.store(held.load(std::memory_order_relaxed), std::memory_order_relaxed); }

}  // namespace pobbly::test

// Nothing here allocates with extended alignment, so the aligned forms are left to the library.
void* operator new(size_t n) { return takeOrThrow(n); }
void* operator new[](size_t n) { return takeOrThrow(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return take(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return take(n); }
void operator delete(void* p) noexcept { give(p); }
void operator delete[](void* p) noexcept { give(p); }
void operator delete(void* p, size_t) noexcept { give(p); }
void operator delete[](void* p, size_t) noexcept { give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { give(p); }
