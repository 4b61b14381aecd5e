/*
 * Checks path helpers purely as text, comparing exact strings and verdicts for mixed separators, a
 * home folder and a folder list.
 */
#include <gtest/gtest.h>

#include "base/paths.h"

using namespace paths;

TEST(Paths, Normalize) {
  EXPECT_EQ(normalize("/"), "");
  EXPECT_EQ(normalize("a\\b\\\\"), "a/b");
  EXPECT_EQ(normalize(""), "");
}

// Home matches whole components only: under "/home/u", "/home/u2" stays as it is while "/home/u/"
// becomes "~". A home of "/" shortens only "/" itself.
TEST(Paths, AbbreviateHome) {
  struct Case {
    const char* path;
    std::optional<std::string_view> home;
    const char* want;
  } cases[] = {
      {"/", std::nullopt, "/"},          {"", std::nullopt, ""},
      {"/home/u/", "/home/u", "~"},      {"/home/u/src/app/", "/home/u", "~/src/app"},
      {"/home/u2", "/home/u", "/home/u2"}, {"\\home\\u\\x", "/home/u", "~/x"},
      {"/", "/", "~"},                   {"/etc", "/", "/etc"},
      {"/home/u//", "/home/u/", "~"},
  };
  for (const auto& c : cases) EXPECT_EQ(abbreviate_home(c.path, c.home), c.want) << c.path;
}

TEST(Paths, ContainsFolder) {
  EXPECT_TRUE(contains_folder({"/x", "/work/"}, "/work"));
  EXPECT_FALSE(contains_folder({"/work"}, "/work/"));
  EXPECT_FALSE(contains_folder({"/Work"}, "/work"));
}
