/*
 * Checks how the diff, highlighted code and file preview records are read from JSON, and the exact
 * message that malformed input gives. Good input goes through read_text_ok or read_value_ok and is
 * then checked member by member. Bad input is paired in tables with the message it must give. The
 * records are read both from objects with named keys and from arrays whose elements follow a fixed
 * order, so swapping two members of a record breaks array cases here even while the object cases
 * still pass.
 */
#include "api/records/diff.h"
#include "api/records/variant.h"
#include "../support/records.h"

namespace {
using namespace api;
using namespace records_test;

TEST(PullRequestFileList, EntriesAndFailures) {
  // The three entries take three shapes: a plain object, an object whose status is a one-key map,
  // and an array. The array order is path, oldPath, status, binary, additions, deletions, viewed,
  // so the null in second place stands for a missing old path and the first true is binary.
  auto list = read_text_ok<PullRequestFileList>(R"({"baseSha": "b", "headSha": "h", "files": [
      {"path": "a.rs", "status": "modified", "binary": false, "additions": 3, "deletions": 1, "viewed": true},
      {"path": "b.rs", "oldPath": "c.rs", "status": {"renamed": null}, "binary": false, "additions": 0, "deletions": 0, "viewed": false},
      ["d.png", null, "added", true, 0, 0, false]]})");
  // The object has no "commit" key at all. That must read the same as the explicit null tested
  // further down.
  EXPECT_FALSE(list.commit);
  ASSERT_EQ(list.files.size(), 3u);
  EXPECT_FALSE(list.files[0].old_path);
  EXPECT_TRUE(list.files[0].viewed);
  // A variant without data may also arrive as a map from its name to null, so {"renamed": null}
  // reads the same as "renamed".
  EXPECT_EQ(list.files[1].status, FileChangeStatus::Renamed);
  EXPECT_EQ(list.files[1].old_path, "c.rs");
  EXPECT_TRUE(list.files[2].binary);
  EXPECT_EQ(read_text_ok<PullRequestFileList>(R"({"baseSha": "b", "headSha": "h", "commit": null, "files": []})").commit,
            std::nullopt);
  // In the array form commit sits third, between headSha and files.
  EXPECT_EQ(read_text_ok<PullRequestFileList>(R"(["b", "h", "c1", []])").commit, "c1");

  // Wraps one entry in an otherwise valid list, so that the message can come from the entry alone.
  auto files = [](std::string_view entry) {
    return std::string(R"({"baseSha": "b", "headSha": "h", "files": [)") + std::string(entry) + "]}";
  };
  // Each row is an input and its whole message. "-2" is a well-formed integer outside the u32
  // range, hence "invalid value" and not "invalid type". The two-element array stops where commit
  // should stand: an object may leave commit out, but an array must hold its place with null. The
  // list itself is stricter than commit and refuses null.
  const std::string cases[][2] = {
      {files(R"({"path": "a", "status": "moved", "binary": false, "additions": 0, "deletions": 0, "viewed": false})"),
       "unknown variant `moved`, expected one of `added`, `deleted`, `modified`, `renamed`, `copied`"},
      {files(R"({"path": "a", "status": "added", "binary": false, "additions": 0, "deletions": 0})"), "missing field `viewed`"},
      {files(R"({"path": "a", "oldPath": null, "status": "added", "binary": false, "additions": -2, "deletions": 0, "viewed": true})"),
       "invalid value: integer `-2`, expected u32"},
      // Without its null, the status lands on "oldPath" and the boolean on "status".
      {files(R"(["a", "added", false, 0, 0, false])"), "expected value"},
      {R"(["b", "h"])", "invalid length 2, expected struct PullRequestFileList with 4 elements"},
      {R"({"baseSha": "b", "headSha": "h", "files": null})", "invalid type: null, expected a sequence"},
  };
  // The rows share this one assertion, so the input is streamed to show which of them failed.
  for (const auto& c : cases) EXPECT_EQ(text_error<PullRequestFileList>(c[0]), c[1]) << c[0];
}

TEST(PullRequestDiffLines, HunksLinesAndTokens) {
  auto diff = read_text_ok<PullRequestDiffLines>(R"({"path": "a.rs", "foreground": "#c0c0c0", "hunks": [
      {"oldStart": 1, "oldLines": 2, "newStart": 1, "newLines": 3, "section": "", "lines": [
        {"kind": "context", "oldLine": 1, "newLine": 1, "noNewline": false, "tokens": [{"text": "fn", "color": "#FF00aa"}]},
        {"kind": "addition", "oldLine": null, "newLine": 12, "noNewline": true, "tokens": []},
        {"kind": {"deletion": null}, "oldLine": null, "noNewline": false, "tokens": [["x", "bad"]]}]}]})");
  ASSERT_EQ(diff.hunks.size(), 1u);
  EXPECT_EQ(diff.hunks[0].section, "");
  const auto& lines = diff.hunks[0].lines;
  ASSERT_EQ(lines.size(), 3u);
  // Hex digits are accepted in either case: FF, 00 and aa become the red, green and blue bytes of
  // 0xff00aa.
  EXPECT_EQ(lines[0].tokens.at(0).rgb(), 0xff00aau);
  EXPECT_FALSE(lines[1].old_line);
  EXPECT_EQ(lines[1].new_line, 12u);
  EXPECT_TRUE(lines[1].no_newline);
  EXPECT_EQ(lines[2].kind, DiffLineKind::Deletion);
  EXPECT_FALSE(lines[2].old_line || lines[2].new_line);
  // A colour is not checked while reading. The token with "bad" is accepted, and it is rgb() that
  // comes back empty, so a caller needs a fallback.
  EXPECT_EQ(lines[2].tokens.at(0).rgb(), std::nullopt);

  auto hunk = [](std::string_view h) {
    return std::string(R"({"path": "a", "foreground": "#000000", "hunks": [)") + std::string(h) + "]}";
  };
  // A blank section is fine, as tested above, but the key must be there. The context lines here
  // leave out oldLine and newLine, yet the message names noNewline, tokens' color or kind, because
  // the two line numbers may be absent. In the array form they still take a place: ["context",
  // null, 3, false] counts as 4 of 5.
  const std::string cases[][2] = {
      {hunk(R"({"oldStart": 1, "oldLines": 1, "newStart": 1, "newLines": 1, "lines": []})"), "missing field `section`"},
      {hunk(R"({"oldStart": 1, "oldLines": 1, "newStart": 1, "newLines": 1, "section": "", "lines": [
          {"kind": "context", "tokens": []}]})"),
       "missing field `noNewline`"},
      {hunk(R"({"oldStart": 1, "oldLines": 1, "newStart": 1, "newLines": 1, "section": "", "lines": [
          {"kind": "context", "noNewline": false, "tokens": [{"text": "x"}]}]})"),
       "missing field `color`"},
      {hunk(R"({"oldStart": 1, "oldLines": 1, "newStart": 1, "newLines": 1, "section": "", "lines": [
          {"kind": "removed", "noNewline": false, "tokens": []}]})"),
       "unknown variant `removed`, expected one of `context`, `addition`, `deletion`"},
      {hunk(R"([1, 1, 1, 1, ""])"), "invalid length 5, expected struct DiffHunk with 6 elements"},
      {hunk(R"({"oldStart": 1, "oldLines": 1, "newStart": 1, "newLines": 1, "section": "", "lines": [["context", null, 3, false]]})"),
       "invalid length 4, expected struct DiffLine with 5 elements"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_error<PullRequestDiffLines>(c[0]), c[1]) << c[0];
}

TEST(HighlightedCode, ObjectAndArrayFormsFromAParsedValue) {
  // Both token forms may be mixed within one line. The second line is empty and must stay as an
  // empty row, since dropping it would move the lines after it up by one.
  auto object = read_value_ok<HighlightedCode>(
      R"({"foreground": "#111111", "lines": [[{"text": "let", "color": "#ff0000"}, ["x", "#00ff00"]], []]})");
  ASSERT_EQ(object.lines.size(), 2u);
  EXPECT_EQ(object.lines[0].size(), 2u);
  EXPECT_TRUE(object.lines[1].empty());
  EXPECT_EQ(read_value_ok<HighlightedCode>(R"(["#111111", [[{"text": "let", "color": "#ff0000"}, ["x", "#00ff00"]], []]])"),
            object);
  EXPECT_TRUE(read_value_ok<HighlightedCode>(R"({"foreground": "#111111", "lines": []})").lines.empty());
  // "#1" is no full colour, yet these rows get past it and fail on a later fault, which again
  // shows that colours are not checked on reading. A line must be a list even when it holds one
  // token, so a bare token object is refused as a map.
  const ErrorCase cases[] = {
      {R"(["#1", [], 3])", "invalid length 3, expected fewer elements in array"},
      {R"({"foreground": "#1", "lines": [[{"text": "x"}]]})", "missing field `color`"},
      {R"({"foreground": "#1", "lines": [[{"text": "x", "color": 5}]]})", "invalid type: integer `5`, expected a string"},
      {R"({"foreground": "#1", "lines": [{"text": "x", "color": "#2"}]})", "invalid type: map, expected a sequence"},
      {R"({"foreground": null, "lines": []})", "invalid type: null, expected a string"},
      {R"("code")", "invalid type: string \"code\", expected struct HighlightedCode"},
      {"3", "invalid type: integer `3`, expected struct HighlightedCode"},
      {"null", "invalid type: null, expected struct HighlightedCode"},
      {"true", "invalid type: boolean `true`, expected struct HighlightedCode"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_error<HighlightedCode>(c.text), c.error) << c.text;
  // Tokens read the same from text and from a value.
  EXPECT_EQ(read_both<DiffToken>(R"(["a", "#000000"])"), (DiffToken{"a", "#000000"}));
  EXPECT_EQ(value_error<DiffToken>(R"({"text": "a"})"), "missing field `color`");
}

TEST(FilePreview, DefaultsNumbersAndArrayForm) {
  // Path, name and kind are enough. Other members fall back to zero, an empty string, an empty
  // list, false or no value.
  auto missing = read_text_ok<FilePreview>(R"({"path": "/a/b", "name": "b", "kind": "missing"})");
  EXPECT_EQ(missing.kind, FilePreviewKind::Missing);
  EXPECT_EQ(missing.size, 0.0);
  EXPECT_EQ(missing.mtime_ms, 0.0);
  EXPECT_TRUE(missing.lines.empty());
  EXPECT_EQ(missing.foreground, "");
  EXPECT_FALSE(missing.highlighted || missing.text || missing.media_type);
  // The array form may stop early too, as long as what is left out has a default. Two elements
  // fail in the table below because kind, the third, has none.
  EXPECT_EQ(read_text_ok<FilePreview>(R"(["/a/b", "b", "missing"])"), missing);

  // An integer such as 1024 is taken for an f64 member, a negative time is kept as it is, and a
  // null text counts as no text.
  auto image = read_text_ok<FilePreview>(R"({"path": "p", "name": "n", "kind": "too-large", "size": 1024, "mtimeMs": -5.5,
      "lines": [[{"text": "a", "color": "#000000"}]], "foreground": "#ffffff", "highlighted": true, "text": null,
      "mediaType": "image/png"})");
  EXPECT_EQ(image.kind, FilePreviewKind::TooLarge);
  EXPECT_EQ(image.size, 1024.0);
  EXPECT_EQ(image.mtime_ms, -5.5);
  EXPECT_EQ(image.media_type, "image/png");
  // Clearing the lines of the copy does not make it another file, but changing its size from 1024
  // to 1025 does.
  auto same = image;
  same.lines.clear();
  EXPECT_TRUE(image.same_file_as(same));
  same.size = 1025;
  EXPECT_FALSE(image.same_file_as(same));

  // A default covers an absent key, not a null one: lines, size, highlighted and foreground may be
  // left out but refuse null, unlike text above.
  expect_text_cases<FilePreview>({
      {R"(["p", "n"])", "invalid length 2, expected struct FilePreview with 10 elements"},
      {R"({"path": "p", "name": "n", "kind": "code", "lines": null})", "invalid type: null, expected a sequence"},
      {R"({"path": "p", "name": "n", "kind": "code", "size": null})", "invalid type: null, expected f64"},
      {R"({"path": "p", "name": "n", "kind": "code", "mtimeMs": "5"})", "invalid type: string \"5\", expected f64"},
      {R"({"path": "p", "name": "n", "kind": "code", "highlighted": null})", "invalid type: null, expected a boolean"},
      {R"({"path": "p", "name": "n", "kind": "code", "foreground": null})", "invalid type: null, expected a string"},
      {R"({"path": "p", "name": "n", "kind": "video"})",
       "unknown variant `video`, expected one of `code`, `markdown`, `image`, `binary`, `too-large`, `missing`"},
      {R"({"path": "p", "name": "n", "kind": "code", "size": 18446744073709551615})", ""},
  });
}

TEST(DiffEnums, WireStringsAndColours) {
  EXPECT_EQ(wire_name(FilePreviewKind::TooLarge), "too-large");
  EXPECT_EQ(wire_name(FileChangeStatus::Copied), "copied");
  EXPECT_EQ(wire_name(DiffLineKind::Addition), "addition");
  EXPECT_EQ(*match_variant<FileChangeStatus>("renamed"), FileChangeStatus::Renamed);
  // The same wording as in the file list test, so the reader and a direct call to match_variant
  // must stay in step.
  EXPECT_EQ(match_variant<FileChangeStatus>("moved").error().message,
            "unknown variant `moved`, expected one of `added`, `deleted`, `modified`, `renamed`, `copied`");
  EXPECT_EQ(parse_hex_color("#0a0B0c"), 0x0a0b0cu);
  // A colour is '#' and exactly six hex digits. "123456 " and "#12345g" have the right length of
  // seven, so they show that the first character and the digits are checked as well as the length.
  for (const char* bad : {"", "#", "#12345", "#1234567", "123456 ", "#12345g", "0x123456"})
    EXPECT_EQ(parse_hex_color(bad), std::nullopt) << bad;
}

}  // namespace
