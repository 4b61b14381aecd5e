/*
 * Checks the records that describe a codebase: a folder listing, a map of files with links between
 * them, search matches, and one file with its neighbours. Missing members fall back to defaults,
 * but a member that is present must have the right type and range. Most tests start from JSON text
 * and compare whole records or exact messages, with "ok" standing for a successful read.
 */
#include "api/records/codebase.h"

#include "../support/records.h"

namespace {

using namespace api;
using records_test::error_of;

TEST(Codebase, EmptyObjectsTakeDefaults) {
  EXPECT_EQ(*CodebaseListing::from_json("{}"), CodebaseListing{});
  EXPECT_EQ(*CodebaseFiles::from_json("{}"), CodebaseFiles{});
  EXPECT_EQ(*CodebaseFile::from_json("{}"), CodebaseFile{});
  // An empty object inside a list still counts as one element, filled with defaults, so the list
  // has size one and is not empty.
  EXPECT_EQ(*CodebaseFiles::from_json(R"({"files": [{}]})"), (CodebaseFiles{"", {}, false, {CodebaseMapFile{}}, {}}));
  EXPECT_EQ(*CodebaseFile::from_json(R"({"imports": [{}]})"), (CodebaseFile{"", {}, 0, {}, {CodebaseFileMatch{}}, {}}));
}

TEST(CodebaseListing, FullPathsHaveOneSlash) {
  // The folder ends in two slashes to show that all trailing ones are dropped before the single
  // separator is added.
  auto l = CodebaseListing::from_json(R"({"folder": "/src//", "files": ["a.rs", "b/c.rs"], "capped": true})");
  ASSERT_TRUE(l) << l.error().message;
  EXPECT_TRUE(l->capped);
  EXPECT_EQ(l->full_path(l->files[0]), "/src/a.rs");
  EXPECT_EQ(l->full_path(l->files[1]), "/src/b/c.rs");
  // A folder without a trailing slash must gain one.
  CodebaseListing plain{"/src", {}, false};
  EXPECT_EQ(plain.full_path("a"), "/src/a");
}

TEST(CodebaseFiles, Cases) {
  // A link must hold exactly two numbers: one too few is a length error, one too many counts as
  // trailing characters. A file in array form may stop early, but an eighth element exceeds its
  // seven fields.
  records_test::expect_cases(
      {
          {R"({"commit": null})", "ok"},
          {R"({"commit": 5})", "invalid type: integer `5`, expected a string"},
          {R"({"links": [[0, 1], [2, 0]]})", "ok"},
          {R"({"links": [[0]]})", "invalid length 1, expected a tuple of size 2"},
          {R"({"links": [[0, 1, 2]]})", "trailing characters"},
          {R"({"links": [[0, -1]]})", "invalid value: integer `-1`, expected u64"},
          {R"({"files": [{"path": "a", "lines": -1}]})", "invalid value: integer `-1`, expected u64"},
          {R"({"files": [{"path": "a", "lines": 1.5}]})", "invalid type: floating point `1.5`, expected u64"},
          {R"({"files": [{"path": "a", "lines": 0}]})", "ok"},
          {R"({"files": [["a", null, 10]]})", "ok"},
          {R"({"files": [["a", null, 10, false, false, 0, 0, 9]]})", "trailing characters"},
          {R"({"truncated": true, "truncated": false})", "duplicate field `truncated`"},
      },
      [](std::string_view t) { return CodebaseFiles::from_json(t); });
  // The array stops after the line count, so the remaining four fields take their defaults. The
  // link's 9 is accepted although the list holds a single file.
  auto f = CodebaseFiles::from_json(R"({"files": [["a", null, 10]], "links": [[0, 9]]})");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->files[0], (CodebaseMapFile{"a", std::nullopt, 10, false, false, 0, 0}));
  EXPECT_EQ(f->links[0], (CodebaseLink{0, 9}));
}

TEST(CodebaseFileMatch, SearchAnswers) {
  auto none = CodebaseFileMatch::list_from_json("[]");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  // Object and array forms may be mixed within one list.
  auto two = CodebaseFileMatch::list_from_json(R"([{"path": "a", "importers": 2}, ["b", 0, 3]])");
  ASSERT_TRUE(two) << two.error().message;
  EXPECT_EQ((*two)[1], (CodebaseFileMatch{"b", 0, 3}));
  // A single match is not taken as a list of one.
  EXPECT_EQ(error_of(CodebaseFileMatch::list_from_json(R"({"path": "a"})")), "invalid type: map, expected a sequence");
}

TEST(CodebaseFile, Neighbours) {
  // The importers are records and may leave out members, while the nearby entries are bare
  // strings, so a number there is refused.
  auto f = CodebaseFile::from_json(R"({"path": "a", "language": "Rust", "lines": 3,
      "importers": [{"path": "b"}], "imports": [], "nearby": ["c", "d"]})");
  ASSERT_TRUE(f) << f.error().message;
  EXPECT_EQ(f->language, "Rust");
  EXPECT_EQ(f->importers.size(), 1u);
  EXPECT_EQ(f->nearby, (std::vector<std::string>{"c", "d"}));
  EXPECT_EQ(error_of(CodebaseFile::from_json(R"({"nearby": [1]})")), "invalid type: integer `1`, expected a string");
}

}  // namespace
