#include "main/heap_trim.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

std::size_t free_in_heap() { return mallinfo2().fordblks; }

// Freed chunks held between live ones are what glibc keeps on its own; the trimmer gives their
// pages back without touching what is still in use.
TEST(HeapTrim, FreedChunksBetweenLiveOnesAreGivenBack) {
  auto resident_kb = [] {
    long pages = 0, rss = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld %ld", &pages, &rss) != 2) rss = 0;
      std::fclose(f);
    }
    return rss * 4;
  };
  // 64 MiB in 16 KiB chunks, written so they are resident; then three of every four freed: runs
  // of 48 KiB free between live chunks, which glibc keeps for itself.
  constexpr std::size_t kChunk = 16 * 1024, kCount = 4096;
  std::vector<std::unique_ptr<char[]>> chunks;
  for (std::size_t i = 0; i < kCount; ++i) {
    chunks.push_back(std::make_unique_for_overwrite<char[]>(kChunk));
    std::memset(chunks.back().get(), int(i & 0x7f), kChunk);
  }
  for (std::size_t i = 0; i < kCount; ++i)
    if (i % 4 != 3) chunks[i].reset();
  ASSERT_GT(free_in_heap(), std::size_t{32} << 20);
  const long before_kb = resident_kb();

  heap_trim::start(20, std::size_t{8} << 20);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (resident_kb() > before_kb - 32 * 1024 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_LE(resident_kb(), before_kb - 32 * 1024);
  // What is still in use is untouched.
  for (std::size_t i = 3; i < kCount; i += 4) {
    ASSERT_EQ(chunks[i][0], char(i & 0x7f)) << i;
    ASSERT_EQ(chunks[i][kChunk - 1], char(i & 0x7f)) << i;
  }
}

// A large block freed once must not move the next ones of its size into an arena, where a burst
// of answers would stay resident: each is mapped on its own, so its free unmaps it.
TEST(HeapTrim, LargeBlocksStayMappedAfterOneIsFreed) {
  heap_trim::start();
  constexpr std::size_t kSize = heap_trim::kMmapFrom * 2;
  std::thread([] {  // a worker's arena, as a hub answer's is
    for (int round = 0; round < 3; ++round) {
      const std::size_t mapped = mallinfo2().hblkhd;
      auto block = std::make_unique_for_overwrite<char[]>(kSize);
      std::memset(block.get(), 1, kSize);
      EXPECT_GE(mallinfo2().hblkhd, mapped + kSize) << "round " << round;
    }
  }).join();
}

}  // namespace
