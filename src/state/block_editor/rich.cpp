#include "state/block_editor/rich.h"

#include <algorithm>
#include <optional>

#include "state/block_editor/blocks.h"
#include "base/unicode_text.h"

namespace rich {

namespace {

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

char32_t char_before(std::string_view s, std::size_t end) {
  if (end == 0) return 0;
  std::size_t k = end - 1;
  while (k > 0 && !unicode_text::is_boundary(s, k)) --k;
  return unicode_text::next(s, k);
}

bool contains(const std::vector<InlineMark>& marks, const InlineMark& m) {
  return std::find(marks.begin(), marks.end(), m) != marks.end();
}

}  // namespace

// ---- Spans ----

namespace {

bool span_before(const MarkSpan& a, const MarkSpan& b) {
  if (a.start != b.start) return a.start < b.start;
  return a.mark < b.mark;
}

}  // namespace

// Span lists are short and nearly sorted: a stable insertion sort, without allocating.
void RichText::sort_spans() {
  for (std::size_t i = 1; i < spans.size(); ++i) {
    if (!span_before(spans[i], spans[i - 1])) continue;
    MarkSpan moving = std::move(spans[i]);
    std::size_t j = i;
    while (j > 0 && span_before(moving, spans[j - 1])) {
      spans[j] = std::move(spans[j - 1]);
      --j;
    }
    spans[j] = std::move(moving);
  }
}

void RichText::add_mark(std::size_t start, std::size_t end, const InlineMark& mark) {
  if (start >= end) return;
  for (std::size_t i = 0; i < spans.size();) {
    const MarkSpan& s = spans[i];
    if (s.mark == mark && s.start <= end && s.end >= start) {
      start = std::min(start, s.start);
      end = std::max(end, s.end);
      spans.erase(spans.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  spans.push_back(MarkSpan{mark, start, end});
  sort_spans();
}

void RichText::remove_mark(std::size_t start, std::size_t end, const InlineMark& mark) {
  if (start >= end) return;
  std::vector<MarkSpan> out;
  bool changed = false;
  for (const MarkSpan& s : spans) {
    if (s.mark == mark && s.start < end && start < s.end) {
      changed = true;
      if (s.start < start) out.push_back(MarkSpan{s.mark, s.start, start});
      if (end < s.end) out.push_back(MarkSpan{s.mark, end, s.end});
    } else {
      out.push_back(s);
    }
  }
  spans = std::move(out);
  if (changed) sort_spans();
}

void RichText::toggle_mark(std::size_t start, std::size_t end, const InlineMark& mark) {
  if (start >= end) return;
  std::vector<const MarkSpan*> same;
  for (const MarkSpan& s : spans)
    if (s.mark == mark) same.push_back(&s);
  std::stable_sort(same.begin(), same.end(), [](const MarkSpan* a, const MarkSpan* b) { return a->start < b->start; });
  std::size_t covered = start;
  for (const MarkSpan* s : same)
    if (s->start <= covered) covered = std::max(covered, s->end);
  if (covered >= end) {
    remove_mark(start, end, mark);
  } else {
    add_mark(start, end, mark);
  }
}

void RichText::replace_range(std::size_t start, std::size_t end, std::string_view replacement,
                             const std::vector<InlineMark>& marks) {
  auto moved = [&](std::size_t x) -> std::size_t {
    if (x <= start) return x;
    if (x < end) return start;
    return x - (end - start) + replacement.size();
  };
  std::vector<MarkSpan> kept;
  for (MarkSpan s : spans) {
    s.start = moved(s.start);
    s.end = moved(s.end);
    if (s.start < s.end) kept.push_back(std::move(s));
  }
  spans = std::move(kept);
  text.replace(start, end - start, replacement);
  if (replacement.empty()) return;
  std::size_t ins_end = start + replacement.size();
  std::vector<InlineMark> foreign;
  for (const MarkSpan& s : spans)
    if (s.start < ins_end && start < s.end && !contains(marks, s.mark) && !contains(foreign, s.mark))
      foreign.push_back(s.mark);
  for (const InlineMark& m : foreign) remove_mark(start, ins_end, m);
  for (const InlineMark& m : marks) add_mark(start, ins_end, m);
}

std::pair<RichText, RichText> RichText::split_at(std::size_t offset) const {
  RichText left(text.substr(0, offset));
  RichText right(text.substr(offset));
  for (const MarkSpan& s : spans) {
    if (s.start < offset) left.add_mark(s.start, std::min(s.end, offset), s.mark);
    if (s.end > offset) right.add_mark(s.start < offset ? 0 : s.start - offset, s.end - offset, s.mark);
  }
  return {std::move(left), std::move(right)};
}

void RichText::append(const RichText& other) {
  std::size_t base = text.size();
  text += other.text;
  for (const MarkSpan& s : other.spans) add_mark(s.start + base, s.end + base, s.mark);
}

std::vector<InlineMark> RichText::marks_at(std::size_t offset) const {
  std::vector<InlineMark> out;
  for (const MarkSpan& s : spans)
    if (s.start <= offset && offset < s.end && !contains(out, s.mark)) out.push_back(s.mark);
  std::stable_sort(out.begin(), out.end());
  return out;
}

std::vector<std::size_t> segment_bounds(const RichText& rich) {
  std::vector<std::size_t> cuts{0, rich.text.size()};
  for (const MarkSpan& s : rich.spans) {
    cuts.push_back(s.start);
    cuts.push_back(s.end);
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  return cuts;
}

std::vector<InlineMark> typing_marks(const RichText& rich, std::size_t offset) {
  std::vector<InlineMark> out;
  for (const MarkSpan& s : rich.spans) {
    bool inside = s.start < offset && offset < s.end;
    bool continues = s.end == offset && s.start < offset &&
                     (s.mark.kind == MarkKind::Bold || s.mark.kind == MarkKind::Italic || s.mark.kind == MarkKind::Strike);
    if ((inside || continues) && !contains(out, s.mark)) out.push_back(s.mark);
  }
  std::stable_sort(out.begin(), out.end());
  return out;
}

RichText normalised(const RichText& rich) {
  RichText out(rich.text);
  for (const MarkSpan& s : rich.spans) out.add_mark(s.start, s.end, s.mark);
  return out;
}

// ---- Writing ----

namespace {

bool is_bare_url(std::string_view t) {
  std::size_t prefix = starts_with(t, "http://") ? 7 : starts_with(t, "https://") ? 8 : 0;
  if (prefix == 0) return false;
  for (std::size_t i = 0; i < t.size();) {
    char32_t c = unicode_text::next(t, i);
    if (unicode_text::is_white_space(c) || c == ')' || c == '>') return false;
  }
  char last = t.back();
  return last != '.' && last != ',' && last != ':' && last != ';';
}

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A wiki link is written "[[name|label]]" when its name reads back unchanged there; any other
// name is written as an ordinary link to its "wiki:" target.
bool is_wiki(const InlineMark& m) {
  if (m.target.size() < 5 || !starts_with(m.target, "wiki:")) return false;
  std::string_view name = std::string_view(m.target).substr(5);
  return name.find_first_of("\\|[]#`\n\r") == std::string_view::npos && unicode_text::trim(name) == name;
}

class Writer {
 public:
  explicit Writer(const RichText& r) : r_(r) {}

  std::string run() {
    auto cuts = segment_bounds(r_);
    if (cuts.size() < 2) return {};
    for (std::size_t c = 0; c + 1 < cuts.size(); ++c) {
      std::size_t p = cuts[c], q = cuts[c + 1];
      auto active = r_.marks_at(p);
      close_inactive(p, active);
      for (const InlineMark& m : active)
        if (!contains(stack_, m)) open(m, p);
      write_text(p, q, active);
    }
    close_down_to(0, r_.text.size(), {});
    return std::move(out_);
  }

 private:
  void close_inactive(std::size_t p, const std::vector<InlineMark>& active) {
    std::optional<std::size_t> from;
    for (std::size_t k = 0; k < stack_.size(); ++k) {
      if (!contains(active, stack_[k])) {
        from = k;
        break;
      }
    }
    // Code content is read raw and link texts hold no links: a mark opening inside one of those
    // first closes it, to open again above the new mark.
    for (const InlineMark& m : active) {
      if (contains(stack_, m)) continue;
      for (std::size_t k = 0; k < stack_.size(); ++k) {
        bool blocks = stack_[k].kind == MarkKind::Code ||
                      (m.kind == MarkKind::Link && stack_[k].kind == MarkKind::Link);
        if (blocks && (!from || k < *from)) from = k;
      }
    }
    if (from) close_down_to(*from, p, active);
  }

  // An emphasis opener followed by a space is not read as one; it waits for the first other
  // character, and so does everything opened above it.
  void open(const InlineMark& m, std::size_t p) {
    bool wait = deferred_ > 0 || ((m.kind == MarkKind::Bold || m.kind == MarkKind::Italic || m.kind == MarkKind::Strike) &&
                                  p < r_.text.size() && is_blank(r_.text[p]));
    stack_.push_back(m);
    written_.push_back(!wait);
    if (m.kind == MarkKind::Link) link_text_start_ = p;
    if (wait) {
      ++deferred_;
    } else {
      write_opener(m);
    }
  }

  void flush_deferred() {
    // What waited opens at one place now: in mark order, as marks opening together always do.
    std::size_t first = 0;
    while (first < stack_.size() && written_[first]) ++first;
    std::stable_sort(stack_.begin() + static_cast<std::ptrdiff_t>(first), stack_.end());
    for (std::size_t k = 0; k < stack_.size() && deferred_ > 0; ++k) {
      if (written_[k]) continue;
      written_[k] = true;
      --deferred_;
      write_opener(stack_[k]);
    }
  }

  void write_opener(const InlineMark& m) {
    switch (m.kind) {
      case MarkKind::Bold: put("**"); break;
      case MarkKind::Italic: put("*"); break;
      case MarkKind::Strike: put_strike(); break;
      case MarkKind::Code: put("`"); break;
      case MarkKind::Link:
        link_escape_ = pending_backslash_;
        if (pending_backslash_) {
          out_ += '\\';
          pending_backslash_ = false;
        }
        link_out_ = out_.size();
        put(is_wiki(m) ? "[[" : "[");
        break;
    }
  }

  void close_down_to(std::size_t k, std::size_t p, const std::vector<InlineMark>& next_active) {
    while (stack_.size() > k) {
      InlineMark m = std::move(stack_.back());
      bool written = written_.back();
      stack_.pop_back();
      written_.pop_back();
      if (!written) {
        --deferred_;
        continue;
      }
      switch (m.kind) {
        case MarkKind::Bold: put("**"); break;
        case MarkKind::Italic: put("*"); break;
        case MarkKind::Strike: put_strike(); break;
        case MarkKind::Code: put("`"); break;
        case MarkKind::Link: close_link(m, p, next_active); break;
      }
    }
  }

  void close_link(const InlineMark& m, std::size_t p, const std::vector<InlineMark>& next_active) {
    std::string_view label = std::string_view(r_.text).substr(link_text_start_, p - link_text_start_);
    if (is_wiki(m)) {
      // A label is read trimmed: white space at its ends is written outside the brackets.
      std::string_view inside = std::string_view(out_).substr(link_out_ + 2);
      std::string_view kept = unicode_text::trim(inside);
      std::size_t lead = kept.empty() ? inside.size() : static_cast<std::size_t>(kept.data() - inside.data());
      std::string tail(inside.substr(lead + kept.size()));
      std::string head(inside.substr(0, lead));
      out_.resize(out_.size() - tail.size());
      bool bare_backslash = !tail.empty() && last_backslash_ + 1 == out_.size();
      out_.erase(link_out_ + 2, head.size());
      out_.insert(link_out_, head);
      if (link_escape_ && !head.empty()) {
        // The backslash before the link is now followed by white space: it needs no escape.
        out_.erase(link_out_ - 1, 1);
        --link_out_;
        link_escape_ = false;
      }
      link_out_ += head.size();
      if (out_.size() == link_out_ + 2) {
        // Nothing but white space: no link at all, and no escape for the backslash before it.
        out_.resize(link_out_);
        if (link_escape_) {
          out_.erase(link_out_ - head.size() - 1, 1);
          pending_backslash_ = head.empty();
        }
        put(tail);
        return;
      }
      std::string_view name = std::string_view(m.target).substr(5);
      std::string_view written = std::string_view(out_).substr(link_out_ + 2);
      bool short_form = unicode_text::trim(label) == name && written == name;
      if (!short_form) out_.insert(link_out_ + 2, std::string(name) + "|");
      if (bare_backslash) out_ += '\\';
      put("]]");
      put(tail);
      return;
    }
    // An address stands bare only where reading it back gives the same link.
    std::string_view written = std::string_view(out_).substr(link_out_ + 1);
    std::size_t at = p;
    bool ends_here = p == r_.text.size() ||
                     (unicode_text::is_white_space(unicode_text::next(r_.text, at)) && next_active.empty());
    if (label == m.target && written == m.target && stack_.empty() && ends_here && is_bare_url(m.target)) {
      out_.erase(link_out_, 1);
      if (link_escape_) out_.erase(link_out_ - 1, 1);
      return;
    }
    put("](");
    out_ += m.target;
    put(")");
  }

  void write_text(std::size_t p, std::size_t q, const std::vector<InlineMark>& active) {
    const std::string& t = r_.text;
    std::size_t spaces = p;
    while (deferred_ > 0 && spaces < q && is_blank(t[spaces])) ++spaces;
    put(std::string_view(t).substr(p, spaces - p));
    p = spaces;
    if (p < q) flush_deferred();
    if (contains(stack_, InlineMark::code())) {
      out_.append(t, p, q - p);
      return;
    }
    bool italic = contains(active, InlineMark::italic());
    bool in_link = std::any_of(stack_.begin(), stack_.end(), [](const InlineMark& m) { return m.kind == MarkKind::Link; });
    for (std::size_t k = p; k < q; ++k) {
      char c = t[k];
      switch (c) {
        case '*':
        case '`':
        case '[':
        case ']': put("\\"); break;
        case '_': {
          // Words joined by underscores read back as plain text without the backslash.
          bool joined = !italic && k > 0 && unicode_text::is_alphanumeric(char_before(t, k)) &&
                        !(k + 1 < t.size() && t[k + 1] == '_');
          if (!joined) put("\\");
          break;
        }
        case '~':
          // Only a tilde next to another, or next to a strike-through marker, could be read as one.
          if ((!out_.empty() && out_.back() == '~') || (k + 1 < t.size() && t[k + 1] == '~')) {
            put("\\");
          } else {
            put("~");
            bare_tilde_ = out_.size() - 1;  // escaped later if a marker follows it
            continue;
          }
          break;
        case '\\':
          // Escaped only when what follows it in the output is punctuation; that is known later.
          put("\\");
          pending_backslash_ = true;
          last_backslash_ = out_.size() - 1;
          continue;
        case 'h':
          if (!in_link) {
            std::string_view rest = std::string_view(t).substr(k, q - k);
            std::size_t colon = starts_with(rest, "http://") ? 4 : starts_with(rest, "https://") ? 5 : 0;
            if (colon) {
              put(rest.substr(0, colon));
              out_ += "\\:";
              k += colon;
              continue;
            }
          }
          break;
        default: break;
      }
      put(std::string_view(&t[k], 1));
    }
  }

  void put(std::string_view s) {
    if (s.empty()) return;
    if (pending_backslash_ && blocks::is_ascii_punctuation(s[0])) out_ += '\\';
    pending_backslash_ = false;
    out_ += s;
  }

  void put_strike() {
    if (!out_.empty() && bare_tilde_ == out_.size() - 1) out_.insert(out_.size() - 1, "\\");
    put("~~");
  }

  const RichText& r_;
  bool pending_backslash_ = false;
  std::size_t bare_tilde_ = std::string::npos;  // where an unescaped tilde of the text was written  // the output ends with a backslash of the text
  std::size_t last_backslash_ = std::string::npos;
  std::string out_;
  std::vector<InlineMark> stack_;
  std::vector<bool> written_;  // per stack entry: whether its opener is written yet
  std::size_t deferred_ = 0;
  std::size_t link_text_start_ = 0;
  std::size_t link_out_ = 0;
  bool link_escape_ = false;  // writing the link's opener escaped a backslash before it
};

using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;

Ranges subtract(Ranges pieces, const Ranges& cut) {
  for (auto [a, b] : cut) {
    Ranges next;
    for (auto [x, y] : pieces) {
      if (b <= x || y <= a) {
        next.emplace_back(x, y);
        continue;
      }
      if (x < a) next.emplace_back(x, a);
      if (b < y) next.emplace_back(b, y);
    }
    pieces = std::move(next);
  }
  return pieces;
}

}  // namespace

namespace {

std::string write_once(const RichText& rich);

bool is_emphasis(MarkKind k) { return k == MarkKind::Bold || k == MarkKind::Italic || k == MarkKind::Strike; }

}  // namespace

std::string to_markdown(const RichText& rich) {
  std::string out = write_once(rich);
  // Where emphasis meets links, what is written can read back with emphasis on fewer blanks (a
  // link's edge blanks are written outside it, emphasis is dropped from blanks between links), so
  // the next save would move markers. Writing what the reader makes of it settles that, usually in
  // one step; only texts where emphasis meets or covers a link pay for the check.
  bool meet = false;
  for (const MarkSpan& l : rich.spans) {
    if (l.mark.kind != MarkKind::Link) continue;
    for (const MarkSpan& e : rich.spans)
      if (is_emphasis(e.mark.kind) && e.start <= l.end && l.start <= e.end) meet = true;
  }
  if (!meet) return out;
  for (int round = 0; round < 4; ++round) {
    std::string again = write_once(from_markdown(out));
    if (again == out) break;
    out = std::move(again);
  }
  return out;
}

namespace {

std::string write_once(const RichText& rich) {
  // A blank line ends a paragraph, so no mark spans one: the pieces on either side are written
  // as the paragraphs they will be read as.
  Ranges blank_lines;
  for (std::size_t i = rich.text.find('\n'); i != std::string::npos;) {
    std::size_t j = rich.text.find('\n', i + 1);
    if (j == std::string::npos) break;
    // The reader takes a line of any white space as blank.
    if (unicode_text::trim(std::string_view(rich.text).substr(i + 1, j - i - 1)).empty()) blank_lines.emplace_back(i, j + 1);
    i = j;
  }
  std::vector<MarkSpan> spans;
  for (const MarkSpan& s : rich.spans) {
    if (blank_lines.empty()) {
      spans.push_back(s);
      continue;
    }
    for (auto [a, b] : subtract({{s.start, s.end}}, blank_lines))
      if (a < b) spans.push_back(MarkSpan{s.mark, a, b});
  }

  // Emphasis that runs across a link's edge is closed and reopened there: cut it at those edges
  // now, so that each piece gets the blank trimming below.
  std::vector<std::size_t> link_edges;
  for (const MarkSpan& s : spans)
    if (s.mark.kind == MarkKind::Link) {
      link_edges.push_back(s.start);
      link_edges.push_back(s.end);
    }
  if (!link_edges.empty()) {
    std::vector<MarkSpan> cut;
    for (const MarkSpan& s : spans) {
      bool emphasis = s.mark.kind == MarkKind::Bold || s.mark.kind == MarkKind::Italic || s.mark.kind == MarkKind::Strike;
      if (!emphasis) {
        cut.push_back(s);
        continue;
      }
      std::vector<std::size_t> at{s.start, s.end};
      for (std::size_t e : link_edges)
        if (s.start < e && e < s.end) at.push_back(e);
      std::sort(at.begin(), at.end());
      at.erase(std::unique(at.begin(), at.end()), at.end());
      for (std::size_t k = 0; k + 1 < at.size(); ++k) cut.push_back(MarkSpan{s.mark, at[k], at[k + 1]});
    }
    spans = std::move(cut);
  }

  // Links cannot nest: where two overlap, the one that sorts first keeps the overlap.
  RichText r(rich.text);
  Ranges linked;
  for (MarkSpan s : spans) {
    // Emphasis read back starts after its leading spaces; start it there now, so that writing what
    // was read gives the same text.
    // A closer at the start of a line could read as a list marker: emphasis ends before blanks and
    // line feeds, as it starts after them.
    if (s.mark.kind == MarkKind::Bold || s.mark.kind == MarkKind::Italic || s.mark.kind == MarkKind::Strike) {
      while (s.start < s.end && is_blank(rich.text[s.start])) ++s.start;
      while (s.end > s.start && is_blank(rich.text[s.end - 1])) --s.end;
    }
    if (s.mark.kind == MarkKind::Code) {
      // Code content cannot hold a backtick, nor inside a link a "]" that would end it: those
      // stand outside the code, escaped.
      auto in_link = [&](std::size_t k) {
        return std::any_of(rich.spans.begin(), rich.spans.end(), [k](const MarkSpan& l) {
          return l.mark.kind == MarkKind::Link && l.start <= k && k < l.end;
        });
      };
      std::size_t from = s.start;
      for (std::size_t k = s.start; k <= s.end; ++k) {
        if (k == s.end || rich.text[k] == '`' || (rich.text[k] == ']' && in_link(k))) {
          r.add_mark(from, k, s.mark);
          from = k + 1;
        }
      }
      continue;
    }
    if (s.mark.kind != MarkKind::Link) {
      r.add_mark(s.start, s.end, s.mark);
      continue;
    }
    // A target that no link syntax can hold is left out; the text stays.
    if (!is_wiki(s.mark) && s.mark.target.find_first_of(")\n\r") != std::string::npos) continue;
    for (auto [x, y] : subtract({{s.start, s.end}}, linked)) {
      if (x >= y) continue;
      r.add_mark(x, y, s.mark);
      linked.emplace_back(x, y);
    }
  }
  return Writer(r).run();
}

}  // namespace

// ---- Reading ----

RichText from_markdown(std::string_view markdown) {
  if (auto fixed = blocks::repaired_text(markdown)) return from_markdown(*fixed);
  RichText out;
  for (const blocks::InlineToken& tok : blocks::inline_tokens(markdown)) {
    if (tok.syntax) continue;
    std::size_t start = out.text.size();
    out.text.append(markdown.substr(tok.start, tok.end - tok.start));
    std::size_t end = out.text.size();
    if (start == end) continue;
    if (tok.style.link) out.add_mark(start, end, InlineMark::link(*tok.style.link));
    if (tok.style.bold) out.add_mark(start, end, InlineMark::bold());
    if (tok.style.italic) out.add_mark(start, end, InlineMark::italic());
    if (tok.style.strike) out.add_mark(start, end, InlineMark::strike());
    if (tok.style.code) out.add_mark(start, end, InlineMark::code());
  }
  return out;
}

// ---- Typed shortcuts ----

Shortcut apply_shortcut(RichText& rich, std::size_t caret) {
  for (const MarkSpan& s : rich.spans)
    if (s.mark.kind == MarkKind::Code && s.start < caret && caret <= s.end) return {false, caret};
  std::string_view before = std::string_view(rich.text).substr(0, caret);

  if (before.size() >= 2 && before.substr(before.size() - 2) == "]]") {
    std::size_t close = before.size() - 2;
    std::size_t open = before.substr(0, close).rfind("[[");
    if (open != std::string_view::npos) {
      std::string_view inner = before.substr(open + 2, close - open - 2);
      if (!unicode_text::trim(inner).empty() && inner.find('\n') == std::string_view::npos) {
        std::size_t pipe = inner.find('|');
        std::string name(unicode_text::trim(pipe == std::string_view::npos ? inner : inner.substr(0, pipe)));
        std::string label(pipe == std::string_view::npos ? inner : inner.substr(pipe + 1));
        rich.replace_range(open, caret, label, {});
        rich.add_mark(open, open + label.size(), InlineMark::link("wiki:" + name));
        return {true, open + label.size()};
      }
    }
  }

  struct Delim {
    std::string_view d;
    InlineMark mark;
  };
  const Delim delims[] = {{"**", InlineMark::bold()},  {"__", InlineMark::bold()},  {"~~", InlineMark::strike()},
                          {"`", InlineMark::code()},   {"*", InlineMark::italic()}, {"_", InlineMark::italic()}};
  for (const Delim& dl : delims) {
    std::size_t n = dl.d.size();
    if (before.size() < n || before.substr(before.size() - n) != dl.d) continue;
    std::size_t close = before.size() - n;
    bool single_repeat = dl.d == "*" || dl.d == "_";
    if (single_repeat && close > 0 && before[close - 1] == dl.d[0]) continue;
    if (close < n) continue;
    std::size_t open = before.substr(0, close - n + n).rfind(dl.d, close - n);
    if (open == std::string_view::npos || open + n > close) continue;
    std::string_view content = before.substr(open + n, close - open - n);
    if (content.empty() || content.find('\n') != std::string_view::npos || content.front() == ' ' ||
        content.back() == ' ')
      continue;
    if (dl.d == "_" && open > 0 && unicode_text::is_alphanumeric(char_before(before, open))) continue;
    if (single_repeat && open > 0 && before[open - 1] == dl.d[0]) continue;
    rich.replace_range(close, close + n, "", {});
    rich.replace_range(open, open + n, "", {});
    std::size_t cstart = open, cend = open + content.size();
    rich.add_mark(cstart, cend, dl.mark);
    return {true, cend};
  }
  return {false, caret};
}

}  // namespace rich
