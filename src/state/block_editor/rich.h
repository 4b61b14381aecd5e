#pragma once
// One block's text as the editor holds it: display text without markup, with marked byte ranges
// for bold, italic, strike-through, inline code and links; and its inline markdown form.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rich {

// Variants in their sort order.
enum class MarkKind : std::uint8_t { Link = 0, Bold = 1, Italic = 2, Strike = 3, Code = 4 };

struct InlineMark {
  MarkKind kind = MarkKind::Bold;
  std::string target;  // links only: a URL, or "wiki:" and a page name

  static InlineMark link(std::string target) { return {MarkKind::Link, std::move(target)}; }
  static InlineMark bold() { return {MarkKind::Bold, {}}; }
  static InlineMark italic() { return {MarkKind::Italic, {}}; }
  static InlineMark strike() { return {MarkKind::Strike, {}}; }
  static InlineMark code() { return {MarkKind::Code, {}}; }

  bool operator==(const InlineMark& o) const {
    return kind == o.kind && (kind != MarkKind::Link || target == o.target);
  }
  std::strong_ordering operator<=>(const InlineMark& o) const {
    if (kind != o.kind) return kind <=> o.kind;
    if (kind != MarkKind::Link) return std::strong_ordering::equal;
    return target.compare(o.target) <=> 0;
  }
};

struct MarkSpan {
  InlineMark mark;
  std::size_t start = 0;  // inclusive byte offset
  std::size_t end = 0;    // exclusive
  bool operator==(const MarkSpan&) const = default;
};

struct RichText {
  std::string text;
  std::vector<MarkSpan> spans;  // sorted by start, then mark

  RichText() = default;
  explicit RichText(std::string t) : text(std::move(t)) {}

  void add_mark(std::size_t start, std::size_t end, const InlineMark& mark);
  void remove_mark(std::size_t start, std::size_t end, const InlineMark& mark);
  void toggle_mark(std::size_t start, std::size_t end, const InlineMark& mark);
  void replace_range(std::size_t start, std::size_t end, std::string_view replacement,
                     const std::vector<InlineMark>& marks);
  std::pair<RichText, RichText> split_at(std::size_t offset) const;
  void append(const RichText& other);
  std::vector<InlineMark> marks_at(std::size_t offset) const;

  bool operator==(const RichText&) const = default;

 private:
  void sort_spans();
};

std::vector<std::size_t> segment_bounds(const RichText& rich);
std::vector<InlineMark> typing_marks(const RichText& rich, std::size_t offset);
std::string to_markdown(const RichText& rich);
RichText from_markdown(std::string_view markdown);

struct Shortcut {
  bool applied = false;
  std::size_t caret = 0;
  bool operator==(const Shortcut&) const = default;
};
Shortcut apply_shortcut(RichText& rich, std::size_t caret);

// Spans in a canonical form: touching and overlapping spans of one mark joined. Two texts that
// mean the same compare equal after it.
RichText normalised(const RichText& rich);

}  // namespace rich
