/*
 * Edits and draws a text field with inline marks, working in UTF-8 byte offsets kept at character
 * starts. Keys and input methods reach it through a platform handler that speaks UTF-16; the edits
 * change content_ and selection_, then emit Changed and ask for a redraw. Render cuts the text
 * into styled runs, prepaint shapes them into the shared Laid, and paint draws from it. Mouse
 * hits, caret movement and input method bounds read that same Laid, so they answer for the last
 * frame laid out and have no answer, or a fallback, before the first one.
 */
#include "views/block_editor/rich_field.h"

#include <algorithm>
#include <cmath>

#include "gui/text.h"
#include "base/unicode_text.h"
#include "views/ui/common.h"

namespace views {

using gui::Bounds;
using gui::Pixels;
using gui::Point;
using gui::px;

// ---------------------------------------------------------------- text steps

namespace rich_text {
namespace {
// UTF-8 continuation bytes have the form 10xxxxxx, so the top two bits are enough to tell them
// from the first byte of a character.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Expects i at the first byte of a character and does not validate the sequence. Bytes past the
// end read as 0, so a cut-off character cannot read outside the text. C3 A9 gives (3 << 6) | 0x29
// = 0xE9.
char32_t decode(std::string_view t, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(k < t.size() ? t[k] : 0); };
  unsigned char c = b(i);
  if (c < 0x80) return c;
  if (c < 0xE0) return char32_t(((c & 0x1F) << 6) | (b(i + 1) & 0x3F));
  if (c < 0xF0) return char32_t(((c & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F));
  return char32_t(((c & 0x07) << 18) | ((b(i + 1) & 0x3F) << 12) | ((b(i + 2) & 0x3F) << 6) | (b(i + 3) & 0x3F));
}
}  // namespace

// Start of the character that ends at or spans the offset. In "aé" (3 bytes) offset 3 first tries
// 2, a continuation byte, and returns 1.
std::size_t char_before(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  if (offset == 0) return 0;
  std::size_t p = offset - 1;
  while (p > 0 && continuation(text[p])) --p;
  return p;
}

// Counterpart of char_before: in "aé" offset 1 steps over the continuation byte at 2 and returns
// 3, the size.
std::size_t char_after(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return text.size();
  std::size_t p = offset + 1;
  while (p < text.size() && continuation(text[p])) ++p;
  return p;
}

// Unlike char_before, leaves an offset alone that is already at a character start or at the end.
// In "aé" offset 2 becomes 1, while 1 and 3 stay.
std::size_t clamp_offset(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  while (offset > 0 && offset < text.size() && continuation(text[offset])) --offset;
  return offset;
}

bool is_word_char(char32_t c) { return unicode_text::is_alphanumeric(c); }

// Goes left over non-word characters first, then over the word before them. In "foo, bar" offset 5
// passes the space and the comma to 3, then the letters to 0.
std::size_t word_start(std::string_view text, std::size_t offset) {
  std::size_t p = clamp_offset(text, offset);
  while (p > 0) {
    std::size_t q = char_before(text, p);
    if (is_word_char(decode(text, q))) break;
    p = q;
  }
  while (p > 0) {
    std::size_t q = char_before(text, p);
    if (!is_word_char(decode(text, q))) break;
    p = q;
  }
  return p;
}

// Mirror of word_start: in "foo, bar" offset 3 passes the comma and the space to 5, then the
// letters to 8.
std::size_t word_end(std::string_view text, std::size_t offset) {
  std::size_t p = clamp_offset(text, offset);
  while (p < text.size() && !is_word_char(decode(text, p))) p = char_after(text, p);
  while (p < text.size() && is_word_char(decode(text, p))) p = char_after(text, p);
  return p;
}
}  // namespace rich_text

// ---------------------------------------------------------------- the last frame's layout

struct RichField::Laid {
  // One stretch of text between newlines, shaped as a whole and then broken into rows. start
  // counts from the beginning of the text; wrap indices and runs count from the start of the line.
  // The newline itself is not part of len.
  struct Line {
    std::size_t start = 0, len = 0;
    Pixels top;
    std::shared_ptr<const gui::LineLayout> layout;
    // Each boundary opens a row, so a line without boundaries has one row.
    std::vector<gui::WrapBoundary> wraps;
    // Runs of the line: byte range within the line and the marks there.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    std::size_t rows() const { return wraps.size() + 1; }
    // An index equal to a wrap index is on the row that the wrap opens: with wraps at 10 and 20,
    // index 9 is on row 0 and 10 on row 1.
    std::size_t row_of(std::size_t ix) const {
      std::size_t r = 0;
      while (r < wraps.size() && ix >= wraps[r].index) ++r;
      return r;
    }
    std::size_t row_from(std::size_t r) const { return r == 0 ? 0 : wraps[r - 1].index; }
    std::size_t row_to(std::size_t r) const { return r < wraps.size() ? wraps[r].index : len; }
    // x positions run on through the whole unwrapped line, so the x of a row's first byte must be
    // subtracted to get a position within the row.
    Pixels row_x0(std::size_t r) const { return r == 0 ? px(0) : wraps[r - 1].x; }
    Pixels x_of(std::size_t ix) const { return layout ? layout->x_for_index(ix) : px(0); }
  };
  std::vector<Line> lines;
  Bounds<Pixels> bounds;
  Pixels line_height = px(24);
  bool shows_text = true;  // false: the placeholder or the single space is laid out
  // Set by the first prepaint; until then bounds and lines mean nothing, and the geometry methods
  // test this first.
  bool valid = false;
  // What the lines were laid out from: the same text, runs, fonts and width keep them, so that
  // a frame shapes only the fields that changed.
  struct Source {
    std::string shown;
    std::vector<std::size_t> cuts;
    std::vector<gui::FontId> fonts;  // of each run
    Pixels font_size, line_height, width;
    bool shows_text = true;
    bool operator==(const Source&) const = default;
  };
  // Empty until the first layout, which therefore shapes the text in any case.
  std::optional<Source> source;
  Pixels height;  // of the lines laid out

  // Relies on lines being in ascending order and takes the last one that starts at or before the
  // offset. For "ab\ncd" the lines start at 0 and 3, so offset 2, at the newline, is still the end
  // of the first.
  const Line* line_of(std::size_t offset) const {
    const Line* found = lines.empty() ? nullptr : &lines.front();
    for (const Line& l : lines)
      if (l.start <= offset) found = &l;
    return found;
  }
  // Position of an offset relative to the field's top left: x, row top.
  std::optional<Point<Pixels>> position(std::size_t offset) const {
    const Line* l = line_of(offset);
    if (!l) return std::nullopt;
    // The inner min keeps the unsigned subtraction from wrapping round; the outer one holds the
    // index inside the line.
    std::size_t ix = std::min(offset - std::min(offset, l->start), l->len);
    // A placeholder has no offsets of the content, so the caret stands at its start.
    if (!shows_text) ix = 0;
    std::size_t r = l->row_of(ix);
    return Point<Pixels>{l->x_of(ix) - l->row_x0(r), l->top + line_height * float(r)};
  }
  // The nearest offset to a point relative to the field's top left.
  std::size_t hit(Point<Pixels> p, std::size_t text_len) const {
    if (lines.empty() || !shows_text) return 0;
    const Line* l = &lines.front();
    // Picks the last line whose top is at or above the point. A point above the text keeps the
    // first line, and one below it ends up on the last.
    for (const Line& c : lines)
      if (c.top <= p.y) l = &c;
    Pixels dy = gui::max(px(0), p.y - l->top);
    // With rows 24 high and a point 52 below the line's top, floor(52 / 24) gives row 2, or the
    // line's last row if it has fewer.
    std::size_t r = std::min<std::size_t>(std::size_t(std::floor(dy.value / line_height.value)), l->rows() - 1);
    std::size_t from = l->row_from(r), to = l->row_to(r);
    std::size_t ix = l->layout ? l->layout->closest_index_for_x(p.x + l->row_x0(r)) : 0;
    // The layout knows the whole unwrapped line, so its nearest index may lie on a neighbouring
    // row and is held to this one. Stepping back from a wrap below moves one byte, which can end
    // inside a character; the callers pass the result through clamp_offset.
    ix = std::clamp(ix, from, to);
    // A wrap point belongs to the next row: past the end of a wrapped row stays on it.
    if (ix == to && r + 1 < l->rows() && ix > from) --ix;
    return std::min(l->start + ix, text_len);
  }
  // The offset of the character under a point, none when the point is over no character.
  std::optional<std::size_t> under(Point<Pixels> p) const {
    // Stricter than hit: a point beside or below the text is not moved to the nearest character,
    // which is what opening links needs.
    if (lines.empty() || !shows_text) return std::nullopt;
    const Line* l = &lines.front();
    for (const Line& c : lines)
      if (c.top <= p.y) l = &c;
    Pixels dy = p.y - l->top;
    if (dy < px(0) || dy >= line_height * float(l->rows())) return std::nullopt;
    std::size_t r = std::size_t(std::floor(dy.value / line_height.value));
    if (!l->layout) return std::nullopt;
    auto ix = l->layout->index_for_x(p.x + l->row_x0(r));
    // Right of a wrapped row the layout still finds an index, but one that belongs to the next
    // row; this check turns it down.
    if (!ix || *ix < l->row_from(r) || *ix >= l->row_to(r)) return std::nullopt;
    return l->start + *ix;
  }
};

namespace {

constexpr std::string_view kSans = "Inter";
constexpr std::string_view kMono = "JetBrainsMono Nerd Font";

bool has(const std::vector<rich::InlineMark>& marks, rich::MarkKind k) {
  return std::any_of(marks.begin(), marks.end(), [&](const rich::InlineMark& m) { return m.kind == k; });
}
// The result points into marks, so that vector has to outlive it. With several links the first one
// counts.
const rich::InlineMark* link_of(const std::vector<rich::InlineMark>& marks) {
  for (const auto& m : marks)
    if (m.kind == rich::MarkKind::Link) return &m;
  return nullptr;
}

// Rounds to the nearest hundred and keeps it within 100 to 900: 449 becomes 400, 450 becomes 500
// and 0 becomes 100.
gui::FontWeight weight_of(float w) {
  int v = std::clamp(int(std::lround(w / 100.0f)) * 100, 100, 900);
  return static_cast<gui::FontWeight>(v);
}

// The resolved look of one run. An empty background or underline is simply not painted.
struct RunStyle {
  gui::Font font;
  gui::Hsla color;
  std::optional<gui::Hsla> background, underline;
  bool strike = false;
};

}  // namespace

// ---------------------------------------------------------------- input handler

class RichFieldHandler : public gui::PlatformInputHandler {
 public:
  // The field holds this handler through handler_, so a strong handle back would keep both alive
  // for ever. The app is held by reference and must outlive the handler.
  RichFieldHandler(gui::WeakEntity<RichField> e, gui::App& app) : e_(std::move(e)), app_(app) {}

  std::optional<gui::Utf16Range> selected_text_range(bool* reversed) override {
    std::optional<gui::Utf16Range> out;
    read([&](const RichField& f) {
      // The selection is stored with its lower end first; the flag alone tells that the caret is
      // at that lower end.
      if (reversed) *reversed = f.reversed_;
      out = gui::Utf16Range{u16(f, f.selection_.first), u16(f, f.selection_.second)};
    });
    return out;
  }
  std::optional<gui::Utf16Range> marked_text_range() override {
    std::optional<gui::Utf16Range> out;
    read([&](const RichField& f) {
      if (f.composition_) out = gui::Utf16Range{u16(f, f.composition_->first), u16(f, f.composition_->second)};
    });
    return out;
  }
  std::optional<std::string> text_for_range(gui::Utf16Range r) override {
    std::optional<std::string> out;
    read([&](const RichField& f) {
      // Raising the end to the start makes an inverted range give an empty string instead of an
      // underflowing length.
      std::size_t a = f.utf16_to_byte(r.start), b = f.utf16_to_byte(std::max(r.start, r.end));
      out = f.content_.text.substr(a, b - a);
    });
    return out;
  }
  void replace_text_in_range(std::optional<gui::Utf16Range> range, std::string_view text) override {
    e_.update(app_, [&](RichField& f, gui::Context<RichField>& cx) { f.commit_text(pair(range), text, cx); });
  }
  void replace_and_mark_text_in_range(std::optional<gui::Utf16Range> range, std::string_view text,
                                      std::optional<gui::Utf16Range> inner) override {
    // range counts UTF-16 units of the field's text, but inner counts them within the new text;
    // compose_text converts the two differently.
    e_.update(app_, [&](RichField& f, gui::Context<RichField>& cx) { f.compose_text(pair(range), text, pair(inner), cx); });
  }
  void unmark_text() override {
    e_.update(app_, [&](RichField& f, gui::Context<RichField>& cx) {
      // The composed text stays in the content; just its underlined range is forgotten.
      f.composition_.reset();
      cx.notify();
    });
  }
  std::optional<Bounds<Pixels>> bounds_for_range(gui::Utf16Range r) override {
    std::optional<Bounds<Pixels>> out;
    read([&](const RichField& f) {
      auto a = f.bounds_of_offset(f.utf16_to_byte(r.start));
      if (!a) return;
      auto b = f.bounds_of_offset(f.utf16_to_byte(std::max(r.start, r.end)));
      // The width is one zoomed pixel unless both ends lie on the same row, since x positions on
      // different rows cannot be subtracted to give a width.
      Pixels w = px(1.0f * ui::zoom());
      if (b && b->origin.y == a->origin.y) w = gui::max(w, b->origin.x - a->origin.x);
      out = Bounds<Pixels>{a->origin, {w, a->size.height}};
    });
    return out;
  }

 private:
  // Repacks the range without converting it: the numbers are still UTF-16 units, and commit_text
  // and compose_text turn them into bytes.
  static std::optional<std::pair<std::size_t, std::size_t>> pair(std::optional<gui::Utf16Range> r) {
    if (!r) return std::nullopt;
    return std::pair<std::size_t, std::size_t>{r->start, r->end};
  }
  static std::size_t u16(const RichField& f, std::size_t byte) { return gui::utf8_to_utf16_offset(f.content_.text, byte); }
  // Skips the callback when the field is gone, so the queries above then return their empty
  // optional.
  template <class F>
  void read(F f) {
    if (auto e = e_.upgrade()) f(e->read(app_));
  }
  gui::WeakEntity<RichField> e_;
  gui::App& app_;
};

// ---------------------------------------------------------------- the field

gui::Entity<RichField> RichField::make(gui::App& cx, rich::RichText content, RichFieldStyle style) {
  return cx.new_entity<RichField>([&](gui::Context<RichField>& c) {
    RichField f(std::move(content), style, c.focus_handle());
    // The entity id is known once the entity is being built, so the element id used by render is
    // set here and not in the constructor.
    f.id_ = "rich-field-" + std::to_string(c.entity_id());
    return f;
  });
}

// laid_ exists from here on, which lets the geometry methods test laid_->valid without a null
// check.
RichField::RichField(rich::RichText content, RichFieldStyle style, gui::FocusHandle focus)
    : content_(std::move(content)), style_(style), focus_(std::move(focus)), laid_(std::make_shared<Laid>()) {}

// An input method counts in UTF-16 units: in "aé" unit 2 is byte 3. The clamp moves a result
// inside a character back to its start.
std::size_t RichField::utf16_to_byte(std::size_t u) const {
  return rich_text::clamp_offset(content_.text, gui::utf16_to_utf8_offset(content_.text, u));
}

void RichField::set_placeholder(std::string p, gui::Context<RichField>& cx) {
  placeholder_ = std::move(p);
  cx.notify();
}
void RichField::set_show_selection_unfocused(bool show, gui::Context<RichField>& cx) {
  if (show == show_selection_unfocused_) return;
  show_selection_unfocused_ = show;
  cx.notify();
}
void RichField::set_style(RichFieldStyle style, gui::Context<RichField>& cx) {
  style_ = style;
  cx.notify();
}

// Has to run before the content changes, as it copies the present text and selection. Typed edits
// in a row share the snapshot taken by the first: after typing "abc" one undo removes all three
// letters. An edit that is not typing takes a snapshot of its own and ends the run.
void RichField::push_undo(bool typing) {
  if (!typing || !typing_run_) {
    undo_.push_back({content_, selection_});
    // Beyond the limit the oldest step is lost.
    if (undo_.size() > kUndoLimit) undo_.erase(undo_.begin());
    redo_.clear();
  }
  typing_run_ = typing;
}

// For edits made in the field itself. set_content does not come through here, so content put in
// from outside raises no Changed event.
void RichField::changed(gui::Context<RichField>& cx) {
  cx.emit(RichFieldEvent{RichFieldEvent::Kind::Changed});
  cx.notify();
}

// Shared path of committed text, cut and paste; typing decides about undo grouping and shortcuts.
void RichField::insert_text(std::size_t start, std::size_t end, std::string_view text, bool typing, gui::Context<RichField>& cx) {
  start = rich_text::clamp_offset(content_.text, start);
  // After this the range cannot be inverted; an end before the start makes it a plain insertion.
  end = std::max(start, rich_text::clamp_offset(content_.text, end));
  // Must come before replace_range, or undo would restore the text as already changed.
  push_undo(typing);
  std::vector<rich::InlineMark> marks;
  // The marks are read while the old text is still there. Right after a shortcut plain_next_
  // suppresses them for one insertion, so that typing goes on outside the mark just made.
  if (!style_.plain && !plain_next_) marks = rich::typing_marks(content_, start);
  plain_next_ = false;
  content_.replace_range(start, end, text, marks);
  std::size_t caret = start + text.size();
  // Typed text alone can trigger a shortcut; pasted text stays as it is. A shortcut may change the
  // content again, so the caret is then taken from its result and not from start plus the length.
  if (!text.empty() && typing && !style_.plain) {
    rich::Shortcut s = rich::apply_shortcut(content_, caret);
    if (s.applied) {
      plain_next_ = true;
      caret = s.caret;
    }
  }
  composition_.reset();
  selection_ = {caret, caret};
  reversed_ = false;
  changed(cx);
}

// Leaves the undo and redo stacks alone and emits no event; replace_content is the variant that
// can be undone.
void RichField::set_content(rich::RichText content, gui::Context<RichField>& cx) {
  content_ = std::move(content);
  std::size_t n = content_.text.size();
  // The old selection is kept as far as the new text allows: {2, 9} over 5 bytes becomes {2, 5}.
  // The clamps below then move both ends to character starts.
  selection_ = {std::min(selection_.first, n), std::min(selection_.second, n)};
  selection_.first = rich_text::clamp_offset(content_.text, selection_.first);
  selection_.second = rich_text::clamp_offset(content_.text, selection_.second);
  composition_.reset();
  typing_run_ = false;
  cx.notify();
}

void RichField::replace_content(rich::RichText content, gui::Context<RichField>& cx) {
  // The snapshot needs the old content, so it is taken before set_content overwrites it.
  push_undo(false);
  set_content(std::move(content), cx);
}

void RichField::toggle_mark(const rich::InlineMark& mark, gui::Context<RichField>& cx) {
  // Returning before push_undo keeps a toggle without effect from adding an undo step.
  if (style_.plain || selection_.first == selection_.second) return;
  push_undo(false);
  content_.toggle_mark(selection_.first, selection_.second, mark);
  changed(cx);
}

namespace {
// Takes the newest snapshot of `from`, keeping the present one on `to`.
template <class Stack, class Content, class Selection>
bool step(Stack& from, Stack& to, Content& content, Selection& selection) {
  // Returning this early leaves both stacks as they are, so the caller can stop without an event.
  if (from.empty()) return false;
  auto s = std::move(from.back());
  from.pop_back();
  // The present state is saved before it is overwritten. With snapshot A on undo_ and B on screen,
  // undo shows A and puts B on redo_, from where redo takes it back.
  to.push_back({content, selection});
  content = std::move(s.content);
  selection = s.selection;
  return true;
}
}  // namespace

void RichField::undo(gui::Context<RichField>& cx) {
  if (!step(undo_, redo_, content_, selection_)) return;
  reversed_ = false;
  composition_.reset();
  // Ends the typing run, so that the next typed character takes a fresh snapshot and clears redo_,
  // whose states no longer follow from the text.
  typing_run_ = false;
  changed(cx);
}

void RichField::redo(gui::Context<RichField>& cx) {
  // The same step as undo with the two stacks exchanged.
  if (!step(redo_, undo_, content_, selection_)) return;
  reversed_ = false;
  composition_.reset();
  typing_run_ = false;
  changed(cx);
}

// Writes the bare text without its marks. An empty selection leaves the clipboard as it was.
void RichField::copy(gui::App& app) const {
  if (selection_.first == selection_.second) return;
  app.platform().write_to_clipboard(content_.text.substr(selection_.first, selection_.second - selection_.first));
}

void RichField::cut(gui::Context<RichField>& cx) {
  if (selection_.first == selection_.second) return;
  // The text has to be copied before insert_text removes it. Passing typing as false gives the cut
  // its own undo step.
  copy(cx.app());
  insert_text(selection_.first, selection_.second, "", false, cx);
}

void RichField::paste(gui::Context<RichField>& cx) {
  auto text = cx.app().platform().read_from_clipboard();
  if (!text) return;
  std::string t;
  t.reserve(text->size());
  for (std::size_t i = 0; i < text->size(); ++i) {
    // Drops a carriage return just before a newline, so "a\r\nb" becomes "a\nb"; one standing
    // alone is kept.
    if ((*text)[i] == '\r' && i + 1 < text->size() && (*text)[i + 1] == '\n') continue;
    t += (*text)[i];
  }
  insert_text(selection_.first, selection_.second, t, false, cx);
}

void RichField::select_range(std::size_t start, std::size_t end, gui::Window& w, gui::Context<RichField>& cx) {
  start = rich_text::clamp_offset(content_.text, start);
  end = rich_text::clamp_offset(content_.text, end);
  // The ends may come in either order, but the stored pair must ascend, as copy and cut subtract
  // one from the other.
  if (end < start) std::swap(start, end);
  selection_ = {start, end};
  reversed_ = false;
  typing_run_ = false;
  if (!focus_.is_focused(w)) w.focus(focus_);
  cx.notify();
}

void RichField::collapse_to(std::size_t p, gui::Context<RichField>& cx) {
  p = rich_text::clamp_offset(content_.text, p);
  selection_ = {p, p};
  reversed_ = false;
  // Once the caret is placed anew, typing takes the marks found there again, even right after a
  // shortcut.
  plain_next_ = false;
  typing_run_ = false;
  cx.notify();
}

// Moves the caret's end and leaves the other in place. From {4, 8} going to 2 gives {4, 2},
// swapped to {2, 4} with reversed_ set; going on to 6 then moves the first end and swaps back to
// {4, 6}. Byte 4 stays the anchor throughout.
void RichField::extend_to(std::size_t p, gui::Context<RichField>& cx) {
  p = rich_text::clamp_offset(content_.text, p);
  if (reversed_)
    selection_.first = p;
  else
    selection_.second = p;
  if (selection_.second < selection_.first) {
    std::swap(selection_.first, selection_.second);
    reversed_ = !reversed_;
  }
  typing_run_ = false;
  cx.notify();
}

void RichField::select_all(gui::Context<RichField>& cx) {
  selection_ = {0, content_.text.size()};
  reversed_ = false;
  typing_run_ = false;
  cx.notify();
}

void RichField::commit_text(std::optional<std::pair<std::size_t, std::size_t>> range, std::string_view text,
                            gui::Context<RichField>& cx) {
  // An explicit range wins, then the text being composed, then the selection. The first is in
  // UTF-16 units and needs converting; the other two are bytes already.
  std::pair<std::size_t, std::size_t> r;
  if (range)
    r = {utf16_to_byte(range->first), utf16_to_byte(std::max(range->first, range->second))};
  else if (composition_)
    r = *composition_;
  else
    r = selection_;
  // r is a copy, so the composition can be dropped before the insertion uses its range.
  composition_.reset();
  insert_text(r.first, r.second, text, true, cx);
}

void RichField::compose_text(std::optional<std::pair<std::size_t, std::size_t>> range, std::string_view text,
                             std::optional<std::pair<std::size_t, std::size_t>> selected, gui::Context<RichField>& cx) {
  // Same order of choice as in commit_text. Because a running composition comes before the
  // selection, each update replaces the one before it.
  std::pair<std::size_t, std::size_t> r;
  if (range)
    r = {utf16_to_byte(range->first), utf16_to_byte(std::max(range->first, range->second))};
  else if (composition_)
    r = *composition_;
  else
    r = selection_;
  std::vector<rich::InlineMark> marks;
  if (!style_.plain) marks = rich::typing_marks(content_, r.first);
  content_.replace_range(r.first, r.second, text, marks);
  // The composed text is part of the content, so it is laid out like the rest. Composing "ka" at
  // byte 4 marks {4, 6}; a 3-byte character in its place then marks {4, 7}.
  std::size_t end = r.first + text.size();
  // Empty text means the composition was cancelled; an empty range must not be left marked.
  if (text.empty())
    composition_.reset();
  else
    composition_ = std::pair<std::size_t, std::size_t>{r.first, end};
  if (selected) {
    // selected counts within the new text, so it is converted against text and then moved by
    // r.first.
    std::size_t a = gui::utf16_to_utf8_offset(text, selected->first);
    std::size_t b = gui::utf16_to_utf8_offset(text, std::max(selected->first, selected->second));
    selection_ = {r.first + std::min(a, text.size()), r.first + std::min(b, text.size())};
  } else {
    selection_ = {end, end};
  }
  reversed_ = false;
  changed(cx);
}

// ---------------------------------------------------------------- geometry

std::optional<std::size_t> RichField::offset_for_position(Point<Pixels> p) const {
  if (!laid_->valid) return std::nullopt;
  // p is in window coordinates, while the layout counts from the field's top left.
  Point<Pixels> rel{p.x - laid_->bounds.origin.x, p.y - laid_->bounds.origin.y};
  return rich_text::clamp_offset(content_.text, laid_->hit(rel, content_.text.size()));
}

// Returns both ends of the row that holds the caret, or the whole text when no usable layout
// exists.
std::pair<std::size_t, std::size_t> RichField::line_start_offset() const {
  std::size_t n = content_.text.size();
  if (!laid_->valid || !laid_->shows_text) return {0, n};
  auto pos = laid_->position(caret());
  if (!pos) return {0, n};
  // Probes the middle of the row, far outside the left and right edges, and lets hit bring the
  // point to the row's ends. On a wrapped row the right end is the start of its last character, as
  // the wrap offset belongs to the next row.
  Pixels mid = pos->y + laid_->line_height * 0.5f;
  float z = ui::zoom();
  std::size_t a = laid_->hit({px(-1000.0f * z), mid}, n);
  std::size_t b = laid_->hit({laid_->bounds.size.width + px(1000.0f * z), mid}, n);
  return {rich_text::clamp_offset(content_.text, a), rich_text::clamp_offset(content_.text, b)};
}

std::optional<std::pair<std::size_t, float>> RichField::line_offset(bool down) const {
  if (!laid_->valid) return std::nullopt;
  auto pos = laid_->position(caret());
  if (!pos) return std::nullopt;
  Pixels lh = laid_->line_height;
  // Aims at the middle of the neighbouring row: with rows 24 high and the caret's row at 24, down
  // probes 60 and up probes 12.
  Pixels y = down ? pos->y + lh * 1.5f : pos->y - lh * 0.5f;
  Pixels height = px(0);
  for (const auto& l : laid_->lines) height = gui::max(height, l.top + lh * float(l.rows()));
  // No row lies in that direction. The empty result differs from an offset, so a caller can tell
  // the edge of the field.
  if (y < px(0) || y >= height) return std::nullopt;
  std::size_t o = laid_->hit({pos->x, y}, content_.text.size());
  // The x goes back with the offset; offset_at_row_x takes such an x to find the place in the
  // first or last row.
  return std::pair<std::size_t, float>{rich_text::clamp_offset(content_.text, o), pos->x.value};
}

std::optional<std::size_t> RichField::offset_at_row_x(bool last_row, float x) const {
  if (!laid_->valid) return std::nullopt;
  Pixels lh = laid_->line_height, height = px(0);
  for (const auto& l : laid_->lines) height = gui::max(height, l.top + lh * float(l.rows()));
  // Half a row in from the top or bottom edge is the middle of the first or last row.
  Pixels y = last_row ? height - lh * 0.5f : lh * 0.5f;
  return rich_text::clamp_offset(content_.text, laid_->hit({px(x), y}, content_.text.size()));
}

float RichField::caret_x() const {
  if (!laid_->valid) return 0;
  auto pos = laid_->position(caret());
  return pos ? pos->x.value : 0.0f;
}

// Like the mouse positions, the result is in window coordinates. The box is one zoomed pixel wide
// and a row high.
std::optional<Bounds<Pixels>> RichField::bounds_of_offset(std::size_t offset) const {
  if (!laid_->valid) return std::nullopt;
  auto pos = laid_->position(rich_text::clamp_offset(content_.text, offset));
  if (!pos) return std::nullopt;
  return Bounds<Pixels>{{laid_->bounds.origin.x + pos->x, laid_->bounds.origin.y + pos->y},
                        {px(1.0f * ui::zoom()), laid_->line_height}};
}

// Compares the text alone; a changed style or width does not count. For empty content the layout
// must be that of the placeholder.
bool RichField::laid_out_current() const {
  if (!laid_->valid) return false;
  if (content_.text.empty()) return !laid_->shows_text;
  return laid_->shows_text && laid_->source && laid_->source->shown == content_.text;
}

// ---------------------------------------------------------------- mouse

void RichField::on_mouse_down(const gui::MouseDownEvent& e, gui::Window& w, gui::Context<RichField>& cx) {
  // Read before the field takes the focus below, since the link rule depends on the state before
  // the press.
  bool focused = focus_.is_focused(w);
  if (laid_->valid) {
    Point<Pixels> rel{e.position.x - laid_->bounds.origin.x, e.position.y - laid_->bounds.origin.y};
    if (auto at = laid_->under(rel)) {
      bool modifier = e.modifiers.control || e.modifiers.platform;
      auto marks = content_.marks_at(*at);
      // In an unfocused field a plain press opens a link; in a focused one it places the caret,
      // and control or the platform key is needed. Returning here leaves focus and selection
      // untouched.
      if (const rich::InlineMark* link = link_of(marks); link && (!focused || modifier)) {
        RichFieldEvent ev{RichFieldEvent::Kind::OpenLink};
        ev.target = link->target;
        cx.emit(std::move(ev));
        return;
      }
    }
  }
  if (!focused) w.focus(focus_);
  // Without a layout there is nothing to hit, so the caret goes to the end of the text.
  std::size_t offset = offset_for_position(e.position).value_or(content_.text.size());
  if (e.click_count >= 2) {
    // Starting one character further makes word_start find the word under the pointer. In "foo
    // bar" offset 4 gives 5 and the selection {4, 7}; from 4 itself it would skip the space and go
    // back to 0.
    std::size_t e_off = rich_text::char_after(content_.text, offset);
    std::size_t start = rich_text::word_start(content_.text, e_off);
    std::size_t end = std::max(start, rich_text::word_end(content_.text, offset));
    selection_ = {start, end};
    reversed_ = false;
  } else {
    // Set for single presses alone, so the word picked by a double click is not changed by a small
    // drag.
    selecting_ = true;
    if (e.modifiers.shift) {
      extend_to(offset, cx);
    } else {
      selection_ = {offset, offset};
      reversed_ = false;
      plain_next_ = false;
    }
  }
  typing_run_ = false;
  cx.notify();
}

void RichField::on_mouse_move(Point<Pixels> at, gui::Context<RichField>& cx) {
  if (!selecting_) return;
  // Goes through hit, so dragging outside the text still moves the selection to the nearest
  // offset.
  if (auto o = offset_for_position(at)) extend_to(*o, cx);
  typing_run_ = false;
  cx.notify();
}

// ---------------------------------------------------------------- drawing

gui::AnyElement RichField::render(gui::Window& w, gui::Context<RichField>& cx) {
  auto self = cx.weak_entity();
  // Made on the first draw and kept, so later frames register the same handler.
  if (!handler_) handler_ = std::make_shared<RichFieldHandler>(self, cx.app());
  const theme::ThemePalette& pal = ui::pal();
  bool focused = focus_.is_focused(w);
  float z = ui::zoom();

  auto d = gui::div();
  d.id(gui::SharedString(id_)).key_context("RichField").track_focus(focus_).cursor_text().w_full().flex_col();
  d.on_focus([self](gui::Window&, gui::App& app) {
    self.update(app, [](RichField&, gui::Context<RichField>& c) {
      c.emit(RichFieldEvent{RichFieldEvent::Kind::Focused});
      c.notify();
    });
  });
  d.on_blur([self](gui::Window&, gui::App& app) {
    self.update(app, [](RichField& f, gui::Context<RichField>& c) {
      // Losing the focus ends what belongs to one stretch of editing: the pending plain insertion,
      // a drag and the typing run.
      f.plain_next_ = false;
      f.selecting_ = false;
      f.typing_run_ = false;
      c.emit(RichFieldEvent{RichFieldEvent::Kind::Blurred});
      c.notify();
    });
  });
  d.on_mouse_down(gui::MouseButton::Left, [self](const gui::MouseDownEvent& e, gui::Window& w, gui::App& app) {
    self.update(app, [&](RichField& f, gui::Context<RichField>& c) { f.on_mouse_down(e, w, c); });
  });
  d.on_mouse_move([self](const gui::MouseMoveEvent& e, gui::Window&, gui::App& app) {
    if (e.pressed_button != gui::MouseButton::Left) return;
    self.update(app, [&](RichField& f, gui::Context<RichField>& c) { f.on_mouse_move(e.position, c); });
  });
  d.on_mouse_up(gui::MouseButton::Left, [self](const gui::MouseUpEvent&, gui::Window&, gui::App& app) {
    self.update(app, [](RichField& f, gui::Context<RichField>&) { f.selecting_ = false; });
  });
  // A release outside the field must end the drag as well, or a later press elsewhere, dragged
  // across this field, would extend its selection.
  d.on_mouse_up_out(gui::MouseButton::Left, [self](const gui::MouseUpEvent&, gui::Window&, gui::App& app) {
    self.update(app, [](RichField& f, gui::Context<RichField>&) { f.selecting_ = false; });
  });
  // With keys_from_owner_ set, the field registers no key actions of its own.
  if (!keys_from_owner_)
    register_actions(d, [self](gui::Window&, gui::App&) -> std::optional<gui::Entity<RichField>> { return self.upgrade(); });

  // Styles of the runs, resolved now so that measuring and painting agree.
  gui::Hsla text_color = style_.text_color.value_or(pal.fg);
  Pixels font_size = px(style_.font_size), line_height = px(style_.line_height);
  gui::FontWeight base_weight = weight_of(style_.font_weight);
  bool plain = style_.plain;
  const rich::RichText& rt = content_;
  // Empty content still lays out a placeholder or a space, so there is a line to give the caret
  // its place.
  std::string shown = rt.text.empty() ? (placeholder_.empty() ? std::string(" ") : placeholder_) : rt.text;
  bool shows_text = !rt.text.empty();

  // Byte offsets where the style may change, ascending and without repeats; there is one more cut
  // than there are styles.
  std::vector<std::size_t> cuts;
  std::vector<RunStyle> styles;  // styles[i] covers [cuts[i], cuts[i+1])
  if (!shows_text) {
    cuts = {0, shown.size()};
    styles.push_back({gui::Font{gui::SharedString(std::string(plain ? kMono : kSans)), base_weight}, pal.fg_faint, {}, {}, false});
  } else if (plain) {
    cuts = {0, shown.size()};
    styles.push_back({gui::Font{gui::SharedString(std::string(kMono)), base_weight}, text_color, {}, {}, false});
  } else {
    // Adds the composition's edges and both sides of a newline to the mark boundaries. "ab\ncd"
    // gives 0, 2, 3, 5, so the newline is a run by itself and no line's run contains it.
    cuts = rich::segment_bounds(rt);
    cuts.push_back(0);
    cuts.push_back(shown.size());
    if (composition_) {
      cuts.push_back(composition_->first);
      cuts.push_back(composition_->second);
    }
    for (std::size_t i = 0; i < shown.size(); ++i)
      if (shown[i] == '\n') cuts.push_back(i), cuts.push_back(i + 1);
    // Paint searches the cuts by bisection and needs them sorted; repeats would make empty runs.
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    while (!cuts.empty() && cuts.back() > shown.size()) cuts.pop_back();
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
      // The marks at the first byte hold for the whole run, because their boundaries are among the
      // cuts.
      auto marks = rt.marks_at(cuts[i]);
      RunStyle s;
      bool code = has(marks, rich::MarkKind::Code), strike = has(marks, rich::MarkKind::Strike);
      s.font.family = gui::SharedString(std::string(code ? kMono : kSans));
      s.font.weight = has(marks, rich::MarkKind::Bold) ? gui::FontWeight::Bold : base_weight;
      s.font.style = has(marks, rich::MarkKind::Italic) ? gui::FontStyle::Italic : gui::FontStyle::Normal;
      bool link = link_of(marks) != nullptr;
      // The colour is chosen in the order link, code, strike, plain text. A link in code keeps the
      // link colour and gets the code background.
      if (link) {
        s.color = pal.accent_bright;
        if (code) s.background = pal.control_active;
      } else if (code) {
        s.color = pal.fg;
        s.background = pal.control_active;
      } else {
        s.color = strike ? pal.fg_subtle : text_color;
      }
      // The range excludes its end. The underline of composed text takes the place of a link's.
      bool composing = composition_ && cuts[i] >= composition_->first && cuts[i] < composition_->second;
      if (composing)
        s.underline = text_color;
      else if (link)
        s.underline = ui::with_alpha(pal.accent_bright, 0.4f);
      s.strike = strike;
      styles.push_back(std::move(s));
    }
  }

  // The closures run after render has returned, so they share the layout and copy the rest by
  // value.
  auto laid = laid_;
  auto layout_lines = [laid, shown, cuts, styles, font_size, line_height, shows_text](Pixels width, gui::App& app) {
    gui::TextSystem& ts = app.text_system();
    std::vector<gui::FontId> fonts;
    fonts.reserve(styles.size());
    for (const RunStyle& s : styles) fonts.push_back(ts.resolve_font(s.font));
    // Colours are not compared: paint takes them from its own styles, so a change of colour alone
    // needs no new shaping.
    if (const auto& was = laid->source; was && was->shown == shown && was->cuts == cuts && was->fonts == fonts &&
                                        was->font_size == font_size && was->line_height == line_height &&
                                        was->width == width && was->shows_text == shows_text)
      return laid->height;
    laid->source = Laid::Source{shown, cuts, fonts, font_size, line_height, width, shows_text};
    laid->lines.clear();
    laid->line_height = line_height;
    laid->shows_text = shows_text;
    std::size_t start = 0;
    Pixels top = px(0);
    while (true) {
      // A placeholder is not split; its newlines do not start new lines here.
      std::size_t nl = shows_text ? shown.find('\n', start) : std::string::npos;
      std::size_t end = nl == std::string::npos ? shown.size() : nl;
      Laid::Line line;
      line.start = start;
      line.len = end - start;
      line.top = top;
      std::vector<gui::FontRun> runs;
      for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        // Cuts the run down to this line and skips it when nothing is left. For the second line of
        // "ab\ncd", [2, 3) becomes empty and [3, 5) becomes 0 to 2 within the line.
        std::size_t a = std::max(cuts[i], start), b = std::min(cuts[i + 1], end);
        if (a >= b) continue;
        runs.push_back({b - a, fonts[i]});
        line.runs.push_back({a - start, b - start});
      }
      gui::SharedString str(shown.substr(start, end - start));
      // An empty line has no runs, yet its layout needs a font, so it gets a run of length 0.
      if (runs.empty()) runs.push_back({0, fonts.front()});
      line.layout = ts.shape_line(str, font_size, runs);
      if (width > px(0) && line.len > 0) line.wraps = ts.wrap_line(*line.layout, width);
      top += line_height * float(line.rows());
      laid->lines.push_back(std::move(line));
      // Leaving after the last piece, not at the last newline, gives text that ends in a newline
      // one more empty line where the caret can stand.
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
    laid->height = gui::max(top, line_height);
    return laid->height;
  };

  auto selection = selection_;
  std::size_t caret_at = caret();
  // An empty selection is not shown, and neither is one over a placeholder. Paint draws the caret
  // in a focused field when this is false.
  bool show_sel = selection.first != selection.second && (focused || show_selection_unfocused_) && shows_text;
  gui::Hsla sel_color = ui::with_alpha(pal.accent, 0.3f), caret_color = pal.fg, fg_subtle = pal.fg_subtle;
  auto handler = handler_;
  gui::FocusId focus_id = focus_.id();
  Pixels caret_w = px(1.5f * z), deco = px(1.0f * z);

  // The text's height follows its rows at the width it was last drawn in; a change of rows
  // draws once more.
  Pixels height = line_height;
  // Before the first layout the field is taken to be one row high.
  if (laid_->valid) {
    Pixels h = px(0);
    for (const auto& l : laid_->lines) h = gui::max(h, l.top + line_height * float(l.rows()));
    height = gui::max(h, line_height);
  }
  // The width is known here for the first time, so shaping waits until now. If the rows give
  // another height than render assumed, the refresh lets the next render read the new one.
  auto prepaint = [laid, layout_lines, height](Bounds<Pixels> b, gui::Window& w, gui::App& app) {
    Pixels h = layout_lines(b.size.width, app);
    laid->bounds = b;
    laid->valid = true;
    if (h != height) w.refresh();
  };
  auto paint = [laid, selection, caret_at, show_sel, focused, sel_color, caret_color, fg_subtle, styles, cuts, handler,
                focus_id, caret_w, deco](Bounds<Pixels> b, gui::Window& w, gui::App&) {
    // Text input is taken by the focused field, so an unfocused one registers nothing.
    if (focused) w.register_input_handler(focus_id, handler);
    const Laid& l = *laid;
    Pixels lh = l.line_height;
    if (show_sel) {
      auto p = l.position(selection.first), q = l.position(selection.second);
      if (p && q) {
        auto quad = [&](Pixels x1, Pixels y, Pixels x2, Pixels h) {
          w.paint_quad({{b.origin.x + x1, b.origin.y + y}, {x2 - x1, h}}, {}, gui::Fill(sel_color), {}, gui::transparent());
        };
        // A selection over several rows is painted in up to three parts: the first row to the
        // right edge, full rows between, the last row from the left. With rows 24 high, ends at 0
        // and 72 leave a middle part at 24 that is 48 high.
        if (p->y == q->y) {
          quad(p->x, p->y, q->x, lh);
        } else {
          quad(p->x, p->y, b.size.width, lh);
          if (q->y > p->y + lh) quad(px(0), p->y + lh, b.size.width, q->y - p->y - lh);
          quad(px(0), q->y, q->x, lh);
        }
      }
    }
    for (const Laid::Line& line : l.lines) {
      if (!line.layout) continue;
      const gui::LineLayout& lay = *line.layout;
      for (std::size_t r = 0; r < line.rows(); ++r) {
        std::size_t from = line.row_from(r), to = line.row_to(r);
        Pixels y = b.origin.y + line.top + lh * float(r);
        // Centres the glyphs in the row: a row of 24 with ascent 15 and descent 5 leaves 2 above
        // them.
        Pixels text_y = y + (lh - lay.ascent - lay.descent) / 2;
        // Shifts the whole line left so that the first glyph of a wrapped row lands on the field's
        // left edge.
        Pixels ox = b.origin.x - line.row_x0(r);
        std::size_t run_index = 0;
        for (auto [ra, rb] : line.runs) {
          // Which style: the cut that starts at this run's first byte.
          std::size_t abs_start = line.start + ra;
          // Finds the first cut past the run's start and steps back one. With cuts 0, 2, 3, 5 and
          // a start of 3 that is index 3 less 1, so styles[2], which covers [3, 5).
          auto it = std::upper_bound(cuts.begin(), cuts.end(), abs_start);
          std::size_t si = std::size_t(std::max<std::ptrdiff_t>(0, (it - cuts.begin()) - 1));
          si = std::min(si, styles.size() - 1);
          ++run_index;
          // A run that crosses a wrap is painted in pieces, one on each row it touches.
          std::size_t a = std::max(ra, from), z2 = std::min(rb, to);
          if (a >= z2) continue;
          const RunStyle& s = styles[si];
          Pixels x1 = ox + lay.x_for_index(a), x2 = ox + lay.x_for_index(z2);
          // The background goes first, or it would cover the text.
          if (s.background) w.paint_quad({{x1, y}, {x2 - x1, lh}}, {}, gui::Fill(*s.background), {}, gui::transparent());
          w.paint_line({x1, text_y}, lay, s.color, a, z2);
          if (s.underline)
            w.paint_underline({x1, text_y + lay.ascent + px(1)}, x2 - x1, gui::UnderlineStyle{deco, *s.underline, false}, *s.underline);
          if (s.strike)
            w.paint_quad({{x1, text_y + lay.ascent * 0.65f}, {x2 - x1, deco}}, {}, gui::Fill(fg_subtle), {}, gui::transparent());
        }
        (void)run_index;
      }
    }
    if (focused && !show_sel) {
      if (auto c = l.position(caret_at)) {
        gui::Bounds<Pixels> cb{{b.origin.x + c->x, b.origin.y + c->y}, {caret_w, lh}};
        w.paint_quad(cb, {}, gui::Fill(caret_color), {}, gui::transparent());
        // Tells the platform where the caret is, so that input method windows can follow it.
        w.platform_window().update_ime_position(cb);
      }
    }
  };
  d.child(gui::canvas(prepaint, paint).w_full().h(height));
  return d;
}

}  // namespace views
