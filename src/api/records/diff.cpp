/*
 * Reads the hub's changed-file lists, coloured diffs, highlighted code and file previews, and
 * turns enum values and colour texts into other forms. The record tables nest: a diff holds hunks,
 * a hunk holds lines and a line holds coloured tokens, so reading the outer record reads
 * everything below it. The three enum tables serve both directions, as the records read words with
 * them and wire_name looks names up in them. Colours stay text while reading and are parsed only
 * when DiffToken::rgb() asks.
 */
#include "api/records/diff.h"

#include "api/records/read.h"

namespace api {

JSON_TYPE(FileChangeStatus) {
  using S = FileChangeStatus;
  // A status added to the enum needs its word here too, since both the records and wire_name
  // depend on this table.
  static const json::Enum<S> e("FileChangeStatus", {{"added", S::Added},
                                                    {"deleted", S::Deleted},
                                                    {"modified", S::Modified},
                                                    {"renamed", S::Renamed},
                                                    {"copied", S::Copied}});
  return e;
}
JSON_TYPE(DiffLineKind) {
  using K = DiffLineKind;
  static const json::Enum<K> e("DiffLineKind",
                               {{"context", K::Context}, {"addition", K::Addition}, {"deletion", K::Deletion}});
  return e;
}
JSON_TYPE(FilePreviewKind) {
  using K = FilePreviewKind;
  // The wire word for TooLarge has a hyphen, "too-large", so the words can't be derived from the
  // enumerator names.
  static const json::Enum<K> e("FilePreviewKind", {{"code", K::Code},
                                                   {"markdown", K::Markdown},
                                                   {"image", K::Image},
                                                   {"binary", K::Binary},
                                                   {"too-large", K::TooLarge},
                                                   {"missing", K::Missing}});
  return e;
}

// The three overloads go through the same tables that the records are read with, so a name given
// here is a word the reader accepts.
std::string_view wire_name(FileChangeStatus status) { return records::enum_table<FileChangeStatus>().name_of(status); }
std::string_view wire_name(DiffLineKind kind) { return records::enum_table<DiffLineKind>().name_of(kind); }
std::string_view wire_name(FilePreviewKind kind) { return records::enum_table<FilePreviewKind>().name_of(kind); }

// Works through the digits from left to right, four bits each: "#1a2B3c" gives 0x1a2b3c. Short
// forms such as "#fff" and forms with an alpha part give none.
std::optional<std::uint32_t> parse_hex_color(std::string_view text) {
  // The length is tested first, so text[0] is not touched when the text is empty.
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  std::uint32_t v = 0;
  for (char c : text.substr(1)) {
    // Left unset on purpose: each branch below either assigns it or returns.
    std::uint32_t d;
    if (c >= '0' && c <= '9') d = static_cast<std::uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') d = static_cast<std::uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') d = static_cast<std::uint32_t>(c - 'A' + 10);
    else return std::nullopt;
    // The shift binds tighter than the or. After "1" and "a" the value is 1 * 16 + 10 = 26; six
    // digits fill 24 bits, so nothing is shifted out.
    v = v << 4 | d;
  }
  return v;
}

// Only FilePreview may end its array form early; every other record needs all its elements.
JSON_TYPE(PullRequestFileEntry) {
  using E = PullRequestFileEntry;
  // oldPath is the one key that may be absent, which leaves old_path empty. The line counts and
  // the viewed mark have to be sent even when they are zero or false.
  static const auto r = json::Record<E>("PullRequestFileEntry")
                            .required("path", &E::path)
                            .optional("oldPath", &E::old_path)
                            .required("status", &E::status)
                            .required("binary", &E::binary)
                            .required("additions", &E::additions)
                            .required("deletions", &E::deletions)
                            .required("viewed", &E::viewed);
  return r;
}

JSON_TYPE(PullRequestFileList) {
  using L = PullRequestFileList;
  // Both commit ids are required, while `commit` stays empty unless the list is for a single
  // commit.
  static const auto r = json::Record<L>("PullRequestFileList")
                            .required("baseSha", &L::base_sha)
                            .required("headSha", &L::head_sha)
                            .optional("commit", &L::commit)
                            .required("files", &L::files);
  return r;
}

JSON_TYPE(DiffToken) {
  // The colour is taken as any string. A malformed one does not fail the record; it makes rgb()
  // return none later.
  static const auto r =
      json::Record<DiffToken>("DiffToken").required("text", &DiffToken::text).required("color", &DiffToken::color);
  return r;
}

JSON_TYPE(DiffLine) {
  using L = DiffLine;
  // Either line number may be absent, as an added line has no old number and a deleted one no new
  // number. The optionals keep that apart from a line number of 0.
  static const auto r = json::Record<L>("DiffLine")
                            .required("kind", &L::kind)
                            .optional("oldLine", &L::old_line)
                            .optional("newLine", &L::new_line)
                            .required("noNewline", &L::no_newline)
                            .required("tokens", &L::tokens);
  return r;
}

JSON_TYPE(DiffHunk) {
  using H = DiffHunk;
  // The section key must be present even when the hunk has no heading; the text is then empty.
  static const auto r = json::Record<H>("DiffHunk")
                            .required("oldStart", &H::old_start)
                            .required("oldLines", &H::old_lines)
                            .required("newStart", &H::new_start)
                            .required("newLines", &H::new_lines)
                            .required("section", &H::section)
                            .required("lines", &H::lines);
  return r;
}

JSON_TYPE(PullRequestDiffLines) {
  using D = PullRequestDiffLines;
  static const auto r = json::Record<D>("PullRequestDiffLines")
                            .required("path", &D::path)
                            .required("foreground", &D::foreground)
                            .required("hunks", &D::hunks);
  return r;
}

JSON_TYPE(HighlightedCode) {
  using H = HighlightedCode;
  static const auto r =
      json::Record<H>("HighlightedCode").required("foreground", &H::foreground).required("lines", &H::lines);
  return r;
}

JSON_TYPE(FilePreview) {
  using P = FilePreview;
  // Only the path, name and kind are required, so a preview of kind "missing" can come without a
  // size, time or content. The members of absent keys hold their defaults: zero, false, or an
  // empty text, list or optional.
  static const auto r = json::Record<P>("FilePreview")
                            .required("path", &P::path)
                            .required("name", &P::name)
                            .required("kind", &P::kind)
                            .defaulted("size", &P::size)
                            .defaulted("mtimeMs", &P::mtime_ms)
                            .defaulted("lines", &P::lines)
                            .defaulted("foreground", &P::foreground)
                            .defaulted("highlighted", &P::highlighted)
                            .optional_default("text", &P::text)
                            .optional_default("mediaType", &P::media_type);
  return r;
}

corvex::Result<PullRequestFileEntry> PullRequestFileEntry::from_json(std::string_view t) { return records::read_text<PullRequestFileEntry>(t); }
corvex::Result<PullRequestFileList> PullRequestFileList::from_json(std::string_view t) { return records::read_text<PullRequestFileList>(t); }
corvex::Result<DiffToken> DiffToken::from_json(std::string_view t) { return records::read_text<DiffToken>(t); }
// For a token inside JSON that is already parsed, which saves turning it back into text; it uses
// the same table as from_json.
corvex::Result<DiffToken> DiffToken::from_value(const json::Value& v) { return records::read_value<DiffToken>(v); }
corvex::Result<DiffLine> DiffLine::from_json(std::string_view t) { return records::read_text<DiffLine>(t); }
corvex::Result<DiffHunk> DiffHunk::from_json(std::string_view t) { return records::read_text<DiffHunk>(t); }
corvex::Result<PullRequestDiffLines> PullRequestDiffLines::from_json(std::string_view t) { return records::read_text<PullRequestDiffLines>(t); }
corvex::Result<HighlightedCode> HighlightedCode::from_value(const json::Value& v) { return records::read_value<HighlightedCode>(v); }
corvex::Result<FilePreview> FilePreview::from_json(std::string_view t) { return records::read_text<FilePreview>(t); }

}  // namespace api
