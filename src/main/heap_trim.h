#pragma once
// Gives freed heap memory back to the system after bursts of work.

#include <cstddef>

namespace heap_trim {

// glibc returns only the free memory at the top of its heap by itself: after a burst (many
// terminals filling their scrollback at once) tens of megabytes of freed chunks can stay resident
// between live ones. Every `period_ms` a background thread looks at how much the heap holds free
// and hands it back (malloc_trim) when that is over `threshold` bytes. Once per process.
//
// It also fixes glibc's thresholds, which otherwise climb after the first large free: an answer's
// body of tens of megabytes then comes from a thread's arena, whose top malloc_trim never
// returns, and stays resident long after the burst. Fixed, blocks of `kMmapFrom` bytes or more are
// mapped on their own (and unmapped when freed), and an arena's free top over `kTrimFrom` is cut.
inline constexpr std::size_t kMmapFrom = std::size_t{4} << 20;
inline constexpr std::size_t kTrimFrom = std::size_t{2} << 20;
void start(unsigned period_ms = 5000, std::size_t threshold = std::size_t{16} << 20);

}  // namespace heap_trim
