// Every write into the state folder goes through the state files' writer (src/base): a lock,
// a temporary of the writer's own, a flush and a rename, a damaged file kept aside. Code elsewhere
// that opens a file for writing by itself would bypass all of that; the few files written outside
// the state folder are named here with where they go.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "../support/test_files.h"
#include "../support/test_paths.h"

namespace {

namespace fs = std::filesystem;

TEST(OwnWrites, NoCodeOutsideBaseWritesAFileByItself) {
  const fs::path src = corvex::test::test_data_dir().parent_path().parent_path() / "src";
  ASSERT_TRUE(fs::is_directory(src / "base")) << src;
  const std::map<std::string, const char*> elsewhere = {
      {"api/client_work.cpp", "downloads, into the folder the user chose"},
      {"views/home/page.cpp", "pasted images, each a new file that is never replaced"},
      {"state/dashboard/dashboards.cpp", "pages for the browser, in a private folder of the temporary folder"},
  };
  // Opening for writing, or moving a file over another (a function named rename of the program's
  // own, such as app_tabs::rename, is no such call).
  const std::regex writes(R"(ofstream|\bfopen\(|\bcreat\(|O_CREAT|O_TRUNC|copy_file\(|)"
                          R"((^|[^\w:])::rename\(|\b(std|fs|filesystem)::rename\()");
  const char* hints[] = {"ofstream", "fopen", "creat(", "O_CREAT", "O_TRUNC", "copy_file", "rename("};  // cheap first look
  std::string found;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const fs::path& path = entry.path();
    if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h")) continue;
    const std::string name = fs::relative(path, src).generic_string();
    if (name.rfind("base/", 0) == 0 || name.rfind("bench/", 0) == 0 || elsewhere.count(name)) continue;
    std::istringstream text(read_text(path));
    std::string line;
    for (int n = 1; std::getline(text, line); ++n)
      if (std::any_of(std::begin(hints), std::end(hints), [&](const char* h) { return line.find(h) != std::string::npos; }) &&
          std::regex_search(line, writes)) found += name + ":" + std::to_string(n) + ": " + line + "\n";
  }
  EXPECT_TRUE(found.empty()) << "write these through base/state_files.h:\n" << found;
}

}  // namespace
