/*
 * Compares the embedded files with their sources on disk and checks the lookup by path. The wanted
 * bytes are read from EMBED_DIR while the test runs.
 */
#include "embed_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Binary mode keeps newlines and zero bytes as they are on disk.
std::vector<unsigned char> read_file(const std::string& name) {
  std::ifstream in(std::string(EMBED_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Embed, BytesMatchTheFilesOnDisk) {
  struct Case { const char* path; const char* file; };
  // The embedded path need not resemble the file's name: "empty" holds empty.txt.
  for (auto c : {Case{"text/hello.txt", "hello.txt"}, Case{"bin/bytes.bin", "bytes.bin"},
                 Case{"empty", "empty.txt"}}) {
    const auto* f = embed_fixture::find(c.path);
    ASSERT_NE(f, nullptr) << c.path;
    auto want = read_file(c.file);
    EXPECT_EQ(std::vector<unsigned char>(f->bytes.begin(), f->bytes.end()), want) << c.path;
    // A NUL follows every blob so text can be used as a C string.
    EXPECT_EQ(f->bytes.data()[f->bytes.size()], 0) << c.path;
  }
}

TEST(Embed, FilesAreSortedAndUnknownPathsAreAbsent) {
  auto all = embed_fixture::files();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].path, "bin/bytes.bin");
  EXPECT_EQ(all[1].path, "empty");
  EXPECT_EQ(all[2].path, "text/hello.txt");
  // The beginning of a stored path is no match; find wants the whole path.
  EXPECT_EQ(embed_fixture::find("text/hello"), nullptr);
  EXPECT_EQ(embed_fixture::find(""), nullptr);
  EXPECT_EQ(embed_fixture::find("zzz"), nullptr);
  EXPECT_EQ(embed_fixture::find("text/hello.txt")->text(), "Hello, embedded world.\nSecond line.\n");
}

}  // namespace
