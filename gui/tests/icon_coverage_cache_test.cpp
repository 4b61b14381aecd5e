/*
 * Checks a cache of rendered icon coverage that is kept in a file between runs. Entries are
 * inserted into one IconCoverageCache, written out from its snapshot, and looked up through a
 * second one built on the same path, which can know them just from the file. Lookups must match
 * the whole key, a damaged file must read as empty, and the kept entries must stay within a byte
 * budget.
 */
#include "gui/image/icon_coverage_cache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace gui {
namespace {

namespace fs = std::filesystem;

struct IconCoverageCacheTest : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("corvex-icon-cache-" + std::to_string(getpid()));
  fs::path file = dir / "cache" / "icons";
  // Also cleared beforehand, since an earlier process with the same id may have left files. The
  // "cache" subdirectory is not created here, so write has to make it.
  void SetUp() override { fs::remove_all(dir); }
  void TearDown() override { fs::remove_all(dir); }

  // One byte per pixel, counting up from seed and wrapping at 256, so entries made with different
  // seeds can be told apart.
  static std::vector<std::uint8_t> coverage(int w, int h, std::uint8_t seed) {
    std::vector<std::uint8_t> out(std::size_t(w) * std::size_t(h));
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(seed + i);
    return out;
  }
  void save(IconCoverageCache& cache) { ASSERT_TRUE(IconCoverageCache::write(cache.file(), cache.snapshot())); }
};

TEST_F(IconCoverageCacheTest, ARenderingComesBackFromTheFileUnderItsWholeKey) {
  const std::uint64_t hash = IconCoverageCache::content_hash(std::vector<std::uint8_t>{'<', 's', 'v', 'g', '>'});
  {
    // Scoped so that this cache is gone before the second one reads the file.
    IconCoverageCache cache(file);
    EXPECT_FALSE(cache.had_entries());
    cache.insert("icons/x.svg", {16, 16}, 0, hash, coverage(16, 16, 1));
    cache.insert("icons/x.svg", {24, 12}, 1, hash, coverage(24, 12, 2));
    cache.insert("icons/bad.svg", {4, 4}, 0, hash, coverage(3, 3, 3));  // not its size: not kept
    EXPECT_TRUE(cache.dirty());
    save(cache);
    EXPECT_FALSE(cache.dirty());
  }
  EXPECT_EQ(fs::status(file.parent_path()).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(file).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);

  IconCoverageCache cache(file);
  EXPECT_TRUE(cache.had_entries());
  EXPECT_EQ(cache.find("icons/x.svg", {16, 16}, 0, hash), coverage(16, 16, 1));
  EXPECT_EQ(cache.find("icons/x.svg", {24, 12}, 1, hash), coverage(24, 12, 2));
  // Any other part of the key misses: another size, rotation, path, or changed SVG bytes.
  EXPECT_FALSE(cache.find("icons/x.svg", {16, 17}, 0, hash));
  EXPECT_FALSE(cache.find("icons/x.svg", {16, 16}, 2, hash));
  EXPECT_FALSE(cache.find("icons/y.svg", {16, 16}, 0, hash));
  EXPECT_FALSE(cache.find("icons/x.svg", {16, 16}, 0, hash + 1));
  EXPECT_FALSE(cache.find("icons/bad.svg", {4, 4}, 0, hash));
  // Neither loading the file nor a lookup, hit or miss, counts as a change to be saved.
  EXPECT_FALSE(cache.dirty());
}

TEST_F(IconCoverageCacheTest, AFileThatIsNotWholeReadsAsEmpty) {
  {
    IconCoverageCache cache(file);
    cache.insert("icons/x.svg", {8, 8}, 0, 7, coverage(8, 8, 0));
    save(cache);
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<char> whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  auto rewrite = [&](std::vector<char> bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  std::vector<char> wrong_magic = whole;
  // Changes one byte and leaves the length as it was, so the content alone must get the file
  // refused.
  wrong_magic[7] = '9';
  std::vector<char> cut(whole.begin(), whole.end() - 5);
  std::vector<char> grown = whole;
  // One byte too many is refused as well, not just a file cut short.
  grown.push_back('x');
  for (const auto& bytes : {wrong_magic, cut, grown, std::vector<char>{}}) {
    rewrite(bytes);
    IconCoverageCache cache(file);
    EXPECT_FALSE(cache.had_entries());
    EXPECT_FALSE(cache.find("icons/x.svg", {8, 8}, 0, 7));
  }
}

TEST_F(IconCoverageCacheTest, EntriesPastTheBudgetAreNotKept) {
  IconCoverageCache cache(file);
  const int side = 512;  // 256 KiB each
  int kept = 0;
  // 32 entries of 512 × 512 bytes come to 8 MiB, more than the budget. Looking up each entry right
  // after its insert tells whether it was kept.
  for (int i = 0; i < 32; ++i) {
    cache.insert("icons/" + std::to_string(i), {side, side}, 0, 1, coverage(side, side, 0));
    if (cache.find("icons/" + std::to_string(i), {side, side}, 0, 1)) ++kept;
  }
  EXPECT_GT(kept, 0);
  EXPECT_LE(std::size_t(kept) * side * side, IconCoverageCache::kBudgetBytes);
  EXPECT_LT(kept, 32);
}

}  // namespace
}  // namespace gui
