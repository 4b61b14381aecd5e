#include "main/heap_trim.h"

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace heap_trim {

void start(unsigned period_ms, std::size_t threshold) {
  static std::atomic<bool> started{false};
  if (started.exchange(true)) return;
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMmapFrom));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(kTrimFrom));
#endif
  // Detached: it holds nothing that needs an orderly end, and the process's exit ends it.
  std::thread([period_ms, threshold] {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(period_ms));
#if defined(__GLIBC__)
      const struct mallinfo2 info = mallinfo2();
      if (info.fordblks > threshold) malloc_trim(0);
#endif
    }
  }).detach();
}

}  // namespace heap_trim
