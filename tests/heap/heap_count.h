// Counts the heap a program takes through operator new, which the standard containers, the
// engine and the game allocate with: what it holds now, and the most it has held at once since
// the peak was last reset. Linking heap_count.cpp replaces the program's global operator new
// and delete; what C libraries take with malloc themselves (zlib's inflate state, some 40 KB)
// is not counted.
#pragma once

#include <cstddef>

namespace pobbly::test {

size_t heapHeld();
size_t heapPeak();
// The peak starts again from what is held now.
void resetHeapPeak();

}  // namespace pobbly::test
