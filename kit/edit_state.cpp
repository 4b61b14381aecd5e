#include "kit/edit_state.h"

#include <algorithm>

namespace kit {

void EditState::set_text(std::string_view text) {
  rope_.assign(sanitize(text));
  selection_ = {rope_.size(), rope_.size()};
  marked_.reset();
  undo_.clear();
  redo_.clear();
  merge_ = false;
  ++version_;
}

std::string EditState::sanitize(std::string_view text) const {
  if (multiline_) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // "\r\n" is one break
    out.push_back(c == '\n' || c == '\r' ? ' ' : c);
  }
  return out;
}

void EditState::select(std::size_t anchor, std::size_t head) {
  Selection s{rope_.clip(anchor), rope_.clip(head)};
  if (s != selection_) merge_ = false;
  selection_ = s;
}

void EditState::move_to(std::size_t offset, bool extend) {
  offset = rope_.clip(offset);
  select(extend ? selection_.anchor : offset, offset);
}

void EditState::move_left(bool extend) {
  if (!extend && !selection_.empty()) return move_to(selection_.start(), false);
  move_to(rope_.prev_char(selection_.head), extend);
}

void EditState::move_right(bool extend) {
  if (!extend && !selection_.empty()) return move_to(selection_.end(), false);
  move_to(rope_.next_char(selection_.head), extend);
}

void EditState::move_word_left(bool extend) { move_to(prev_word_start(selection_.head), extend); }
void EditState::move_word_right(bool extend) { move_to(next_word_end(selection_.head), extend); }

EditState::CharClass EditState::class_at(std::size_t offset) const {
  char32_t c = rope_.char_at(offset);
  if (c == '\n') return CharClass::Newline;
  if (c == ' ' || c == '\t' || c == '\r' || c == 0x00A0 || c == 0x3000) return CharClass::Space;
  if (c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return CharClass::Word;
  if (c < 0x80) return CharClass::Punct;
  // Outside ASCII: general punctuation and CJK symbols break words, everything else is a letter.
  if ((c >= 0x2000 && c <= 0x206F) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFF0F)) return CharClass::Punct;
  return CharClass::Word;
}

std::size_t EditState::prev_word_start(std::size_t offset) const {
  offset = rope_.clip(offset);
  if (offset == 0) return 0;
  std::size_t p = rope_.prev_char(offset);
  // A line break is a stop of its own.
  if (class_at(p) == CharClass::Newline) return p;
  while (p > 0 && class_at(p) == CharClass::Space) p = rope_.prev_char(p);
  if (class_at(p) == CharClass::Space) return p;
  if (class_at(p) == CharClass::Newline) return rope_.next_char(p);
  CharClass cls = class_at(p);
  while (p > 0) {
    std::size_t q = rope_.prev_char(p);
    if (class_at(q) != cls) break;
    p = q;
  }
  return p;
}

std::size_t EditState::next_word_end(std::size_t offset) const {
  offset = rope_.clip(offset);
  std::size_t n = rope_.size();
  if (offset >= n) return n;
  if (class_at(offset) == CharClass::Newline) return rope_.next_char(offset);
  std::size_t p = offset;
  while (p < n && class_at(p) == CharClass::Space) p = rope_.next_char(p);
  if (p >= n || class_at(p) == CharClass::Newline) return p;
  CharClass cls = class_at(p);
  while (p < n && class_at(p) == cls) p = rope_.next_char(p);
  return p;
}

ByteRange EditState::word_at(std::size_t offset) const {
  offset = rope_.clip(offset);
  std::size_t n = rope_.size();
  // At the end of a word (or of the text) the word before the caret counts.
  std::size_t probe = offset;
  if (probe >= n || class_at(probe) == CharClass::Newline ||
      (class_at(probe) == CharClass::Space && probe > 0 && class_at(rope_.prev_char(probe)) == CharClass::Word))
    probe = offset > 0 ? rope_.prev_char(offset) : offset;
  if (probe >= n) return {offset, offset};
  CharClass cls = class_at(probe);
  if (cls == CharClass::Newline) return {offset, offset};
  std::size_t s = probe, e = rope_.next_char(probe);
  while (s > 0) {
    std::size_t q = rope_.prev_char(s);
    if (class_at(q) != cls) break;
    s = q;
  }
  while (e < n && class_at(e) == cls) e = rope_.next_char(e);
  return {s, e};
}

ByteRange EditState::line_at(std::size_t offset) const {
  auto line = rope_.point_for_offset(offset).line;
  std::size_t end = line + 1 < rope_.line_count() ? rope_.line_start(line + 1) : rope_.size();
  return {rope_.line_start(line), end};
}

bool EditState::apply(ByteRange range, std::string_view text, EditKind kind, Selection after) {
  if (read_only_) return false;
  range.start = rope_.clip(range.start);
  range.end = rope_.clip(std::max(range.start, range.end));
  if (range.start == range.end && text.empty()) return false;
  Step step;
  step.offset = range.start;
  step.removed = rope_.slice(range.start, range.end - range.start);
  step.inserted = std::string(text);
  step.before = selection_;
  step.after = after;
  step.kind = kind;
  rope_.replace(range.start, range.end - range.start, text);
  selection_ = after;
  ++version_;
  redo_.clear();

  bool merged = false;
  if (merge_ && !undo_.empty() && kind != EditKind::Other) {
    Step& last = undo_.back();
    if (last.kind == kind || (last.kind == EditKind::Composition && kind == EditKind::Typing)) {
      if (kind == EditKind::Typing && step.removed.empty() && last.offset + last.inserted.size() == step.offset) {
        last.inserted += step.inserted;
        merged = true;
      } else if (kind == EditKind::DeleteBackward && step.inserted.empty() && last.inserted.empty() &&
                 step.offset + step.removed.size() == last.offset) {
        last.removed = step.removed + last.removed;
        last.offset = step.offset;
        merged = true;
      } else if (kind == EditKind::DeleteForward && step.inserted.empty() && last.inserted.empty() && step.offset == last.offset) {
        last.removed += step.removed;
        merged = true;
      } else if ((kind == EditKind::Composition || last.kind == EditKind::Composition) && last.offset <= step.offset &&
                 step.offset + step.removed.size() <= last.offset + last.inserted.size()) {
        // The composing text replaced inside what this step inserted: fold it in.
        std::size_t at = step.offset - last.offset;
        last.inserted.replace(at, step.removed.size(), step.inserted);
        last.kind = kind;
        merged = true;
      }
      if (merged) last.after = after;
    }
  }
  if (!merged) undo_.push_back(std::move(step));
  merge_ = kind != EditKind::Other;
  return true;
}

bool EditState::insert(std::string_view text, EditKind kind) {
  ByteRange range = marked_ ? *marked_ : ByteRange{selection_.start(), selection_.end()};
  return replace(range, text, kind);
}

bool EditState::replace(ByteRange range, std::string_view text, EditKind kind) {
  std::string clean = sanitize(text);
  std::size_t start = rope_.clip(range.start);
  std::size_t caret = start + clean.size();
  if (!apply(range, clean, kind, {caret, caret})) return false;
  marked_.reset();
  return true;
}

bool EditState::backspace() {
  if (!selection_.empty()) return replace({selection_.start(), selection_.end()}, "", EditKind::Other);
  std::size_t h = selection_.head;
  if (h == 0) return false;
  std::size_t p = rope_.prev_char(h);
  return apply({p, h}, "", EditKind::DeleteBackward, {p, p});
}

bool EditState::delete_forward() {
  if (!selection_.empty()) return replace({selection_.start(), selection_.end()}, "", EditKind::Other);
  std::size_t h = selection_.head;
  if (h >= rope_.size()) return false;
  return apply({h, rope_.next_char(h)}, "", EditKind::DeleteForward, {h, h});
}

bool EditState::delete_word_backward() {
  if (!selection_.empty()) return backspace();
  std::size_t p = prev_word_start(selection_.head);
  return apply({p, selection_.head}, "", EditKind::Other, {p, p});
}

bool EditState::delete_word_forward() {
  if (!selection_.empty()) return delete_forward();
  std::size_t h = selection_.head;
  return apply({h, next_word_end(h)}, "", EditKind::Other, {h, h});
}

bool EditState::delete_to_line_start() {
  if (!selection_.empty()) return backspace();
  std::size_t p = line_start_of(selection_.head);
  if (p == selection_.head) return backspace();
  return apply({p, selection_.head}, "", EditKind::Other, {p, p});
}

bool EditState::undo() {
  if (undo_.empty() || read_only_) return false;
  Step s = std::move(undo_.back());
  undo_.pop_back();
  rope_.replace(s.offset, s.inserted.size(), s.removed);
  selection_ = s.before;
  marked_.reset();
  ++version_;
  merge_ = false;
  redo_.push_back(std::move(s));
  return true;
}

bool EditState::redo() {
  if (redo_.empty() || read_only_) return false;
  Step s = std::move(redo_.back());
  redo_.pop_back();
  rope_.replace(s.offset, s.removed.size(), s.inserted);
  selection_ = s.after;
  marked_.reset();
  ++version_;
  merge_ = false;
  undo_.push_back(std::move(s));
  return true;
}

bool EditState::set_marked(std::optional<ByteRange> range, std::string_view text, std::optional<ByteRange> inner) {
  ByteRange r = range ? *range : marked_ ? *marked_ : ByteRange{selection_.start(), selection_.end()};
  std::string clean = sanitize(text);
  std::size_t start = rope_.clip(r.start);
  std::size_t caret = start + clean.size();
  Selection after{caret, caret};
  if (inner) after = {start + std::min(inner->start, clean.size()), start + std::min(inner->end, clean.size())};
  bool was_composing = marked_.has_value();
  // The first composing step starts a new undo step; later ones fold into it.
  if (!was_composing) merge_ = false;
  if (clean.empty() && r.start == r.end) {
    marked_.reset();
    return true;
  }
  if (!apply(r, clean, EditKind::Composition, after)) return false;
  if (clean.empty())
    marked_.reset();
  else
    marked_ = ByteRange{start, start + clean.size()};
  return true;
}

}  // namespace kit
