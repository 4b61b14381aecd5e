/*
 * Checks how FileSource and FileSaveResult are read, and the sentence shown for a file that cannot
 * be edited. Tables pair an input with "ok" or its message, and the checks after them look at the
 * values. In both records the members have defaults, so {} is valid input.
 */
#include "api/records/file_source.h"


#include "../support/records.h"

namespace {

using namespace api;
using records_test::error_of;

TEST(FileSource, Cases) {
  // Null is accepted for text, which is optional, but not for eol, which only has a default. An
  // array may stop early, as ["/a", true] does; with seven members, the eighth element is one too
  // many.
  records_test::expect_cases(
      {
          {R"({})", "ok"},
          {R"([])", "ok"},
          {R"({"text": null})", "ok"},
          {R"({"eol": null})", "invalid type: null, expected a string"},
          {R"({"mtimeMs": 1700000000000, "size": 12})", "ok"},
          {R"({"mtimeMs": -5})", "ok"},
          {R"({"mtimeMs": 1.25})", "ok"},
          {R"({"size": "12"})", "invalid type: string \"12\", expected f64"},
          {R"(["/a", true])", "ok"},
          {R"(["/a", true, null, "x", 1, 2, "lf", 8])", "trailing characters"},
          {R"({"path": "/a", "path": "/b"})", "duplicate field `path`"},
      },
      [](std::string_view t) { return FileSource::from_json(t); });
  auto empty = FileSource::from_json("[]");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, FileSource{});
  auto pair = FileSource::from_json(R"(["/a", true])");
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->path, "/a");
  EXPECT_TRUE(pair->editable);
  EXPECT_EQ(pair->text, std::nullopt);
  auto full = FileSource::from_json(R"({"path": "/a", "editable": false, "reason": "binary", "text": "x",
      "mtimeMs": 1.5, "size": 1, "eol": "crlf"})");
  ASSERT_TRUE(full);
  EXPECT_EQ(*full, (FileSource{"/a", false, "binary", "x", 1.5, 1.0, "crlf"}));
}

TEST(FileSource, NotEditableText) {
  FileSource f;
  EXPECT_EQ(f.not_editable_text(), "This file cannot be edited.");
  f.reason = "it is binary";
  EXPECT_EQ(f.not_editable_text(), "This file cannot be edited: it is binary");
}

TEST(FileSaveResult, Cases) {
  // Parses first, so that from_value is what gets tested, and carries a parse failure over into
  // the result type that expect_cases is given.
  auto read = [](std::string_view text) -> corvex::Result<FileSaveResult> {
    auto parsed = json::parse(text);
    if (!parsed) return corvex::Error(parsed.error().message);
    return FileSaveResult::from_value(*parsed);
  };
  records_test::expect_cases(
      {
          {R"({})", "ok"},
          {R"({"mtimeMs": 5, "size": 2.5})", "ok"},
          {R"([1, 2, 3])", "invalid length 3, expected fewer elements in array"},
          {R"({"size": null})", "invalid type: null, expected f64"},
      },
      read);
  EXPECT_EQ(*read("{}"), FileSaveResult{});
  // A one-element array fills mtimeMs and leaves size at its default of 0.
  EXPECT_EQ(*read("[7]"), (FileSaveResult{7, 0}));
}

}  // namespace
