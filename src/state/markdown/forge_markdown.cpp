/*
 * Turns Markdown that may hold raw HTML into plain Markdown. to_markdown renders the text to HTML
 * with md4c, filters and limits the tags, parses the result with Gumbo and walks the tree back
 * into Markdown blocks joined by blank lines. Two pairs of functions do the walk: children_blocks
 * and element_blocks produce separate blocks, inline_markdown and inline_children the text within
 * one. A Context passes through the whole walk with the nesting depth, the table state and the
 * blocks that a table cell can't hold. The last functions read a fence's info word and split a
 * details body into title and rest.
 */
#include "state/markdown/forge_markdown.h"

#include <gumbo.h>
#include <md4c-html.h>
#include <md4c.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/unicode_text.h"

namespace forge_markdown {
namespace {

// Trees deeper than this are cut: what lies below renders as nothing, so a hostile body cannot
// exhaust the stack of the walk.
constexpr int kMaxDepth = 200;

// State shared by one conversion's walk; `base` and `scheme` stay as to_markdown set them, the
// rest changes as the walk enters and leaves nodes.
struct Context {
  // Blocks met inside a table cell that don't fit its single line of text: nested tables and
  // details. table_blocks collects them after each row and writes them out with that row's label.
  std::vector<std::string> deferred;
  std::optional<std::string> base;
  Scheme scheme = Scheme::None;
  // Above 0 while the cells of a table with two or more columns are rendered; a `br` then becomes
  // a space, and tables and details go to `deferred`.
  unsigned table_depth = 0;
  int depth = 0;
};

// Counts one level for as long as it lives, so each early return gives its level back. Block and
// inline functions share the count, and an element often takes two levels, one for itself and one
// for its children: plain nested `div`s are cut at about 100 deep, not 200.
struct DepthGuard {
  Context& cx;
  explicit DepthGuard(Context& c) : cx(c) { ++cx.depth; }
  ~DepthGuard() { --cx.depth; }
  bool too_deep() const { return cx.depth > kMaxDepth; }
};

std::string trim(std::string_view s) { return std::string(unicode_text::trim(s)); }

std::string ascii_lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string r;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) r += sep;
    r += parts[i];
  }
  return r;
}

// A space or a closing parenthesis could end the link target early: "a (1).png" becomes
// "a%20(1%29.png".
std::string encode_url(std::string_view url) {
  return unicode_text::replace_all(unicode_text::replace_all(std::string(url), " ", "%20"), ")", "%29");
}

// Lines cut at "\n", one "\r" before it dropped; a final line feed starts no further line.
std::vector<std::string> lines_of(std::string_view s) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t nl = s.find('\n', start);
    std::size_t end = nl == std::string_view::npos ? s.size() : nl;
    std::string_view line = s.substr(start, end - start);
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.emplace_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out;
}

// ---- the document tree ----

std::optional<std::string> element_name(const GumboNode* n) {
  if (n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_TEMPLATE) return std::nullopt;
  const GumboElement& el = n->v.element;
  // Tags unknown to Gumbo are named from the source text, which `original_tag` points into, so the
  // parsed HTML buffer has to outlive the walk.
  if (el.tag != GUMBO_TAG_UNKNOWN) return std::string(gumbo_normalized_tagname(el.tag));
  GumboStringPiece piece = el.original_tag;
  gumbo_tag_from_original_text(&piece);
  return ascii_lower(std::string_view(piece.data, piece.length));
}

std::optional<std::string> attribute(const GumboNode* n, const char* name) {
  if (n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_TEMPLATE) return std::nullopt;
  const GumboAttribute* a = gumbo_get_attribute(&n->v.element.attributes, name);
  if (!a) return std::nullopt;
  return std::string(a->value);
}

const GumboVector* children_of(const GumboNode* n) {
  switch (n->type) {
    case GUMBO_NODE_DOCUMENT: return &n->v.document.children;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE: return &n->v.element.children;
    default: return nullptr;
  }
}

std::vector<const GumboNode*> children(const GumboNode* n) {
  std::vector<const GumboNode*> out;
  if (const GumboVector* v = children_of(n)) {
    out.reserve(v->length);
    for (unsigned i = 0; i < v->length; ++i) out.push_back(static_cast<const GumboNode*>(v->data[i]));
  }
  return out;
}

bool is_text(const GumboNode* n) {
  return n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_WHITESPACE || n->type == GUMBO_NODE_CDATA;
}

// The children of a node that are elements named exactly `name`, in document order.
std::vector<const GumboNode*> child_named(const GumboNode* n, std::string_view name) {
  std::vector<const GumboNode*> out;
  for (const GumboNode* c : children(n)) {
    auto nm = element_name(c);
    if (nm && *nm == name) out.push_back(c);
  }
  return out;
}

const GumboNode* first_named(const GumboNode* n, std::string_view name) {
  for (const GumboNode* c : children(n)) {
    auto nm = element_name(c);
    if (nm && *nm == name) return c;
  }
  return nullptr;
}

// `html` and `body` are listed so that the walk from the document node reaches the content through
// element_blocks; as inline names they would have the whole body flattened into one paragraph.
bool is_block_name(std::string_view name) {
  static constexpr std::string_view kNames[] = {
      "address", "article", "aside", "blockquote", "body", "details", "dialog", "div", "dl",
      "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5", "h6",
      "header", "hr", "html", "li", "main", "nav", "ol", "p", "pre", "section", "summary",
      "table", "ul", "head"};
  return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

bool is_block(const GumboNode* n) {
  auto nm = element_name(n);
  return nm && is_block_name(*nm);
}

// Raw text for code, neither escaped nor collapsed. It has no Context, so it carries its own depth
// against kMaxDepth; `br` becomes a line feed, which keeps the lines of a `pre` apart.
std::string text_content(const GumboNode* n, int depth = 0) {
  if (is_text(n)) return n->v.text.text;
  auto nm = element_name(n);
  if (nm && *nm == "br") return "\n";
  if (depth > kMaxDepth) return {};
  std::string r;
  for (const GumboNode* c : children(n)) r += text_content(c, depth + 1);
  return r;
}

std::vector<std::string> children_blocks(const GumboNode* n, Context& cx);
std::vector<std::string> element_blocks(const GumboNode* n, Context& cx);
std::string inline_markdown(const GumboNode* n, Context& cx);

std::string inline_children(const GumboNode* n, Context& cx) {
  DepthGuard guard(cx);
  if (guard.too_deep()) return {};
  std::string r;
  for (const GumboNode* c : children(n)) {
    // A block inside inline content, such as a `div` in a link, is flattened to its text between
    // spaces; without them the words on both sides would run together.
    if (is_block(c)) {
      r += ' ';
      r += inline_children(c, cx);
      r += ' ';
    } else {
      r += inline_markdown(c, cx);
    }
  }
  return r;
}

std::string code_span(const GumboNode* n) {
  std::string t = trim(collapse_whitespace(text_content(n)));
  if (t.empty()) return {};
  std::size_t longest = 0, run = 0;
  for (char c : t) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  // The fence has one backtick more than the longest run inside, so no run in the text can close
  // it: "a``b" gets three. A backtick at either edge needs the padding space, or it would merge
  // with the fence.
  std::string fence(longest + 1, '`');
  bool pad = t.front() == '`' || t.back() == '`';
  return fence + (pad ? " " : "") + t + (pad ? " " : "") + fence;
}

struct PictureSource {
  std::optional<std::string> url;
  const GumboNode* img = nullptr;
};

// Picks the first source whose media query asks for the wanted scheme, then the first source
// without a media query, then the `img`. The `img` is returned in each case because its `alt`
// serves as the text.
PictureSource picture_source(const GumboNode* picture, bool dark) {
  PictureSource out;
  out.img = first_named(picture, "img");
  auto from_img = [&] {
    if (out.img) out.url = attribute(out.img, "src");
    return out;
  };
  std::vector<const GumboNode*> sources = child_named(picture, "source");
  if (sources.empty()) return from_img();
  const GumboNode* picked = nullptr;
  for (const GumboNode* s : sources) {
    auto media = attribute(s, "media");
    if (!media) continue;
    std::string m = ascii_lower(*media);
    std::size_t at = m.find("prefers-color-scheme");
    if (at == std::string::npos) continue;
    // The search resumes after the 20 characters of "prefers-color-scheme"; a value that doesn't
    // start with "dark" counts as light.
    std::size_t colon = m.find(':', at + 20);
    if (colon == std::string::npos) continue;
    std::size_t i = colon + 1;
    while (i < m.size() && std::isspace(static_cast<unsigned char>(m[i]))) ++i;
    bool names_dark = m.compare(i, 4, "dark") == 0 && m.size() - i >= 4;
    if (names_dark == dark) {
      picked = s;
      break;
    }
  }
  if (!picked) {
    for (const GumboNode* s : sources) {
      if (!attribute(s, "media")) {
        picked = s;
        break;
      }
    }
  }
  if (!picked) return from_img();
  auto srcset = attribute(picked, "srcset");
  if (!srcset) return from_img();
  // Takes the address of the first candidate: "a.png 1x, b.png 2x" gives "a.png".
  std::string_view first = std::string_view(*srcset).substr(0, srcset->find(','));
  auto words = unicode_text::split_white_space(first);
  if (words.empty()) return from_img();
  out.url = std::string(words.front());
  return out;
}

bool is_asset_scheme(std::string_view src) {
  return ascii_lower(src.substr(0, 13)) == "corvex-asset:";
}

std::string image_of(Context& cx, std::string_view src, std::string_view alt) {
  // Asset addresses are the preview's own rewriting of relative paths; one written in a body
  // would let any text read files beside a pane through the hub.
  if (is_asset_scheme(src)) return {};
  return image_markdown(cx.base, src, alt);
}

std::string inline_markdown(const GumboNode* n, Context& cx) {
  // Collapsing removes the line feeds, so text can't yield the backslash and line feed that are
  // written for a `br` below and that tidy_breaks splits on.
  if (is_text(n)) return escape_text(collapse_whitespace(n->v.text.text));
  auto nm = element_name(n);
  if (!nm) return {};
  DepthGuard guard(cx);
  if (guard.too_deep()) return {};
  const std::string& name = *nm;
  if (name == "a") {
    std::string label = inline_children(n, cx);
    auto href = attribute(n, "href");
    if (!href || !is_safe_link(*href)) return label;
    std::string t = trim(label);
    if (t.empty()) return label;
    return "[" + t + "](" + encode_url(*href) + ")";
  }
  if (name == "b" || name == "strong") return wrap_marker(inline_children(n, cx), "**");
  if (name == "i" || name == "em") return wrap_marker(inline_children(n, cx), "*");
  if (name == "s" || name == "del" || name == "strike") return wrap_marker(inline_children(n, cx), "~~");
  if (name == "br") return cx.table_depth > 0 ? " " : "\\\n";
  if (name == "dd") return " \xE2\x80\x94 " + trim(inline_children(n, cx));
  if (name == "code" || name == "samp" || name == "kbd" || name == "tt") return code_span(n);
  if (name == "img") return image_of(cx, attribute(n, "src").value_or(""), attribute(n, "alt").value_or(""));
  if (name == "picture") {
    if (cx.scheme == Scheme::None) return inline_children(n, cx);
    PictureSource ps = picture_source(n, cx.scheme == Scheme::Dark);
    std::string alt = ps.img ? attribute(ps.img, "alt").value_or("") : "";
    return image_of(cx, ps.url.value_or(""), alt);
  }
  // An `input` leaves nothing here; list_markdown looks for it and writes the checkbox.
  if (name == "input" || name == "style" || name == "script" || name == "source") return {};
  return inline_children(n, cx);
}

std::string list_markdown(const GumboNode* list, bool ordered, Context& cx) {
  std::uint64_t start = 1;
  // Accepts digits with an optional leading plus. An empty, negative, non-numeric or overflowing
  // value leaves the first number at 1.
  if (auto s = attribute(list, "start")) {
    std::string_view v = *s;
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    bool ok = !v.empty();
    std::uint64_t value = 0;
    for (char c : v) {
      if (c < '0' || c > '9') {
        ok = false;
        break;
      }
      std::uint64_t d = static_cast<std::uint64_t>(c - '0');
      if (value > (UINT64_MAX - d) / 10) {
        ok = false;
        break;
      }
      value = value * 10 + d;
    }
    if (ok) start = value;
  }
  std::vector<std::string> items;
  std::uint64_t k = 0;
  for (const GumboNode* item : child_named(list, "li")) {
    std::string marker = ordered ? std::to_string(start + k) + ". " : "- ";
    ++k;
    std::string text = join(children_blocks(item, cx), "\n\n");
    // The checkbox of a task item sits directly in the `li`, or one level down when the item's
    // text is wrapped in a `p`.
    const GumboNode* input = first_named(item, "input");
    if (!input) {
      for (const GumboNode* c : children(item)) {
        if ((input = first_named(c, "input"))) break;
      }
    }
    if (input) {
      bool checked = attribute(input, "checked").has_value();
      std::size_t lead = 0;
      while (lead < text.size() && unicode_text::is_white_space(static_cast<unsigned char>(text[lead]))) ++lead;
      text = std::string(checked ? "[x] " : "[ ] ") + text.substr(lead);
    }
    if (text.empty()) {
      std::string m = marker;
      while (!m.empty() && m.back() == ' ') m.pop_back();
      items.push_back(m);
      continue;
    }
    std::vector<std::string> lines = lines_of(text);
    std::string out = marker + (lines.empty() ? "" : lines[0]);
    for (std::size_t i = 1; i < lines.size(); ++i) {
      out += '\n';
      // Continuation lines are indented by the marker's width, which keeps them in the item: 3
      // columns under "9. ", 4 under "10. ". Blank lines get no indent.
      if (!lines[i].empty()) out += std::string(marker.size(), ' ') + lines[i];
    }
    items.push_back(out);
  }
  return join(items, "\n");
}

struct Row {
  bool header = false;
  std::vector<const GumboNode*> cells;
};

// Descends only into row groups, so the rows of a table nested in a cell aren't mixed in. A row is
// a header when it has cells and each is a `th`.
void collect_rows(const GumboNode* parent, std::vector<Row>& rows, int depth = 0) {
  for (const GumboNode* c : children(parent)) {
    auto nm = element_name(c);
    if (!nm) continue;
    if (*nm == "tr") {
      Row row;
      bool all_th = true;
      for (const GumboNode* cell : children(c)) {
        auto cn = element_name(cell);
        if (cn && (*cn == "td" || *cn == "th")) {
          row.cells.push_back(cell);
          if (*cn != "th") all_th = false;
        }
      }
      row.header = !row.cells.empty() && all_th;
      rows.push_back(std::move(row));
    } else if ((*nm == "thead" || *nm == "tbody" || *nm == "tfoot") && depth < 2) {
      collect_rows(c, rows, depth + 1);
    }
  }
}

std::string cell_text(const GumboNode* cell, Context& cx) {
  std::vector<std::string> blocks = children_blocks(cell, cx);
  // A row of a pipe table is one line, so line feeds left in a block, as from a list, become
  // spaces.
  for (std::string& b : blocks) std::replace(b.begin(), b.end(), '\n', ' ');
  return trim(collapse_whitespace(join(blocks, " ")));
}

bool is_details_fence(std::string_view block) {
  std::size_t nl = block.find('\n');
  std::string_view first = block.substr(0, nl);
  std::size_t ticks = 0;
  while (ticks < first.size() && first[ticks] == '`') ++ticks;
  return ticks > 0 && first.substr(ticks) == "details";
}

// Chooses one of three forms: a single column gives its cells' blocks, a table whose cells
// deferred nothing gives a pipe table, and any other gives a label per body row together with that
// row's deferred blocks.
std::vector<std::string> table_blocks(const GumboNode* table, Context& cx) {
  std::vector<Row> rows;
  collect_rows(table, rows);
  if (rows.empty()) return {};
  std::size_t columns = 0;
  for (const Row& r : rows) columns = std::max(columns, r.cells.size());
  if (columns == 0) return {};
  if (columns == 1) {
    // A layout table: its content reads as ordinary blocks.
    std::vector<std::string> out;
    for (const Row& r : rows)
      for (const GumboNode* cell : r.cells) {
        auto b = children_blocks(cell, cx);
        out.insert(out.end(), b.begin(), b.end());
      }
    return out;
  }
  // Blocks already waiting for an outer table are set aside, so that what each row leaves in
  // `deferred` is its own. They go back once the cells are done.
  std::vector<std::string> taken = std::move(cx.deferred);
  cx.deferred.clear();
  ++cx.table_depth;
  std::vector<std::vector<std::string>> texts;
  std::vector<std::vector<std::string>> row_deferred;
  bool any_deferred = false;
  for (const Row& r : rows) {
    std::vector<std::string> cells;
    for (const GumboNode* cell : r.cells) cells.push_back(cell_text(cell, cx));
    cells.resize(columns);
    texts.push_back(std::move(cells));
    row_deferred.push_back(std::move(cx.deferred));
    cx.deferred.clear();
    if (!row_deferred.back().empty()) any_deferred = true;
  }
  --cx.table_depth;
  cx.deferred = std::move(taken);

  if (!any_deferred) {
    bool has_header = rows[0].header;
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      bool nonempty = std::any_of(texts[i].begin(), texts[i].end(), [](const std::string& t) { return !t.empty(); });
      if ((i == 0 && has_header) || nonempty) kept.push_back(i);
    }
    if (kept.empty()) return {};
    // A pipe table needs a header line before the separator; without a header row, an empty one is
    // written.
    std::vector<std::string> header(columns);
    std::size_t body_from = 0;
    if (has_header) {
      header = texts[kept[0]];
      body_from = 1;
    }
    std::vector<std::string> lines;
    lines.push_back(table_row_line(header));
    std::string sep = "|";
    for (std::size_t c = 0; c < columns; ++c) sep += c ? "|---" : "---";
    sep += "|";
    lines.push_back(sep);
    for (std::size_t k = body_from; k < kept.size(); ++k) lines.push_back(table_row_line(texts[kept[k]]));
    return {join(lines, "\n")};
  }

  std::vector<std::string> out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].header) continue;
    std::vector<std::string> nonempty;
    for (const std::string& t : texts[i])
      if (!t.empty()) nonempty.push_back(t);
    std::string label = join(nonempty, " \xC2\xB7 ");
    const auto& d = row_deferred[i];
    if (d.empty()) {
      if (!label.empty()) out.push_back(label);
      continue;
    }
    for (std::size_t k = 0; k < d.size(); ++k) {
      const std::string& b = d[k];
      if (k == 0 && !label.empty()) {
        // A details block takes the label into its title line instead of getting a line above:
        // label "Build" and title "Logs" become "Build · Logs". `nl1` and `nl2` end the fence line
        // and the title line.
        if (is_details_fence(b)) {
          std::size_t nl1 = b.find('\n');
          std::size_t nl2 = nl1 == std::string::npos ? std::string::npos : b.find('\n', nl1 + 1);
          std::string first = b.substr(0, nl1);
          std::string second = nl1 == std::string::npos ? "" : b.substr(nl1 + 1, nl2 == std::string::npos ? std::string::npos : nl2 - nl1 - 1);
          std::string rest = nl2 == std::string::npos ? "" : b.substr(nl2 + 1);
          out.push_back(first + "\n" + label + " \xC2\xB7 " + second + "\n" + rest);
          continue;
        }
        out.push_back(label);
      }
      out.push_back(b);
    }
  }
  return out;
}

std::vector<std::string> details_blocks(const GumboNode* n, Context& cx) {
  // The content goes into a fence of its own, outside a table line, so it's rendered as if at top
  // level: with table depth 0, inner tables and line breaks keep their full form.
  std::vector<std::string> saved = std::move(cx.deferred);
  cx.deferred.clear();
  unsigned saved_depth = cx.table_depth;
  cx.table_depth = 0;
  std::vector<std::string> blocks;
  std::string buf;
  std::optional<std::string> summary;
  auto flush = [&] {
    std::string t = trim(buf);
    if (!t.empty()) blocks.push_back(t);
    buf.clear();
  };
  for (const GumboNode* c : children(n)) {
    auto nm = element_name(c);
    // The first `summary` with text is the title; a later one is treated as an ordinary block.
    if (nm && *nm == "summary" && !summary) {
      std::string s = trim(collapse_whitespace(inline_children(c, cx)));
      if (!s.empty()) summary = s;
      continue;
    }
    if (nm && is_block_name(*nm)) {
      flush();
      auto b = element_blocks(c, cx);
      blocks.insert(blocks.end(), b.begin(), b.end());
    } else {
      buf += inline_markdown(c, cx);
    }
  }
  flush();
  // Restored before the finished fence is pushed: the assignment replaces the whole list, so a
  // push made earlier would be lost, and the depth tested below must be the outer one.
  cx.deferred = std::move(saved);
  cx.table_depth = saved_depth;
  std::string title = summary.value_or("Details");
  // code_fence outgrows fences in the body: a body holding a three-backtick block gets four, and
  // an enclosing details gets five.
  std::string fenced = code_fence("details", title + "\n" + join(blocks, "\n\n"));
  if (cx.table_depth > 0) {
    cx.deferred.push_back(std::move(fenced));
    return {};
  }
  return {fenced};
}

std::vector<std::string> element_blocks(const GumboNode* n, Context& cx) {
  auto nm = element_name(n);
  if (!nm) return children_blocks(n, cx);
  DepthGuard guard(cx);
  if (guard.too_deep()) return {};
  const std::string& name = *nm;
  if (name == "p" || name == "summary") {
    std::string t = tidy_breaks(inline_children(n, cx));
    if (t.empty()) return {};
    return {t};
  }
  if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') {
    std::string t = trim(inline_children(n, cx));
    if (t.empty()) return {};
    return {std::string(static_cast<std::size_t>(name[1] - '0'), '#') + " " + t};
  }
  if (name == "hr") return {"---"};
  if (name == "ul" || name == "ol") return {list_markdown(n, name == "ol", cx)};
  if (name == "pre") {
    const GumboNode* code = first_named(n, "code");
    std::string info;
    if (code) {
      if (auto cls = attribute(code, "class")) {
        for (std::string_view tok : unicode_text::split_white_space(*cls)) {
          if (tok.substr(0, 9) == "language-") {
            info = std::string(tok.substr(9));
            break;
          }
        }
      }
    }
    return {code_fence(info, text_content(code ? code : n))};
  }
  if (name == "head") return {};
  if (name == "table") {
    auto r = table_blocks(n, cx);
    // Within a cell of an outer table, a nested table can't be part of the line, so it's handed to
    // the outer table through `deferred`.
    if (cx.table_depth > 0) {
      cx.deferred.insert(cx.deferred.end(), r.begin(), r.end());
      return {};
    }
    return r;
  }
  if (name == "details") return details_blocks(n, cx);
  if (name == "blockquote") {
    std::string inner = join(children_blocks(n, cx), "\n\n");
    if (inner.empty()) return {};
    std::vector<std::string> lines = lines_of(inner);
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i) out += '\n';
      // A blank line keeps its ">", as a truly empty line would end the quote.
      out += lines[i].empty() ? ">" : "> " + lines[i];
    }
    return {out};
  }
  return children_blocks(n, cx);
}

// Runs of inline nodes gather in `buf` and form one paragraph. It's flushed before each block and
// at the end, so the blocks keep document order, and text that is blank after tidying adds no
// block.
std::vector<std::string> children_blocks(const GumboNode* n, Context& cx) {
  DepthGuard guard(cx);
  if (guard.too_deep()) return {};
  std::vector<std::string> blocks;
  std::string buf;
  auto flush = [&] {
    std::string t = tidy_breaks(buf);
    if (!t.empty()) blocks.push_back(std::move(t));
    buf.clear();
  };
  for (const GumboNode* c : children(n)) {
    if (is_block(c)) {
      flush();
      auto b = element_blocks(c, cx);
      for (auto& s : b) blocks.push_back(std::move(s));
    } else {
      buf += inline_markdown(c, cx);
    }
  }
  flush();
  return blocks;
}

void append_output(const MD_CHAR* text, MD_SIZE size, void* user) {
  static_cast<std::string*>(user)->append(text, size);
}

std::string render_html(std::string_view raw) {
  // md4c reads past its buffer on some text with NUL bytes or broken UTF-8 (found by fuzzing).
  const std::string safe = unicode_text::well_formed(raw);
  std::string_view text = safe;
  std::string html;
  unsigned flags = MD_DIALECT_GITHUB;
  // On failure the output may hold part of the document, so it's cleared before the second attempt
  // with plain CommonMark flags.
  if (md_html(text.data(), static_cast<MD_SIZE>(text.size()), append_output, &html, flags, 0) != 0) {
    html.clear();
    md_html(text.data(), static_cast<MD_SIZE>(text.size()), append_output, &html, 0, 0);
  }
  return tag_filter(html);
}

// The number of elements that may be open at once in the parsed HTML. Gumbo builds and frees its
// tree recursively, so a body of a hundred thousand nested tags would take the stack with it:
// beyond this depth further start tags are written as text.
constexpr int kMaxOpenTags = 400;

std::string limit_nesting(const std::string& html) {
  // A cheap upper bound first: few tags means nothing to do.
  std::size_t tags = static_cast<std::size_t>(std::count(html.begin(), html.end(), '<'));
  if (tags < static_cast<std::size_t>(kMaxOpenTags)) return html;
  std::string out;
  out.reserve(html.size());
  int open = 0;
  for (std::size_t i = 0; i < html.size(); ++i) {
    char c = html[i];
    if (c != '<' || i + 1 >= html.size()) {
      out += c;
      continue;
    }
    char d = html[i + 1];
    if (d == '/') {
      if (open > 0) --open;
      out += c;
      continue;
    }
    if (!std::isalpha(static_cast<unsigned char>(d))) {
      out += c;
      continue;
    }
    std::size_t close = html.find('>', i);
    bool self_closing = close != std::string::npos && close > i && html[close - 1] == '/';
    std::size_t name_end = i + 1;
    while (name_end < html.size() && std::isalnum(static_cast<unsigned char>(html[name_end]))) ++name_end;
    std::string name = ascii_lower(std::string_view(html).substr(i + 1, name_end - i - 1));
    static constexpr std::string_view kVoid[] = {"br", "img", "hr", "input", "source", "meta", "link", "wbr", "area", "col", "embed", "param", "track", "base"};
    // Void elements have no end tag to lower the count, so counting them would turn the tags after
    // 400 images into text.
    bool is_void = self_closing || std::find(std::begin(kVoid), std::end(kVoid), name) != std::end(kVoid);
    if (!is_void) {
      if (open >= kMaxOpenTags) {
        // Only the "<" is replaced; the rest of the tag is copied by the following turns of the
        // loop and so shows as text.
        out += "&lt;";
        continue;
      }
      ++open;
    }
    out += c;
  }
  return out;
}

}  // namespace

std::string escape_text(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (char c : s) {
    switch (c) {
      // The pipe is escaped too, so text in a table cell can't start a new column. The characters
      // are ASCII, so multi-byte UTF-8 sequences pass unchanged.
      case '*': case '<': case '>': case '[': case '\\': case ']': case '_': case '`': case '|': case '~':
        r += '\\';
        break;
      default: break;
    }
    r += c;
  }
  return r;
}

// A run at either edge shrinks to one space instead of vanishing, because callers join pieces: the
// space before a bold word ends the piece ahead of it.
std::string collapse_whitespace(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  bool in_run = false;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t at = i;
    char32_t c = unicode_text::next(s, i);
    if (unicode_text::is_white_space(c)) {
      if (!in_run) r += ' ';
      in_run = true;
    } else {
      in_run = false;
      r.append(s.substr(at, i - at));
    }
  }
  return r;
}

// Trims the text around each hard break and drops blank pieces, so leading, trailing and doubled
// breaks vanish.
std::string tidy_breaks(std::string_view s) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    std::size_t at = s.find("\\\n", start);
    std::string piece = trim(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (!piece.empty()) pieces.push_back(std::move(piece));
    if (at == std::string_view::npos) break;
    start = at + 2;
  }
  return join(pieces, "\\\n");
}

std::string code_fence(std::string_view info, std::string_view code) {
  std::size_t n = 0;
  for (const std::string& line : [&] {
         std::vector<std::string> ls;
         std::size_t st = 0;
         while (true) {
           std::size_t nl = code.find('\n', st);
           ls.emplace_back(code.substr(st, nl == std::string_view::npos ? std::string_view::npos : nl - st));
           if (nl == std::string_view::npos) break;
           st = nl + 1;
         }
         return ls;
       }()) {
    std::size_t i = 0;
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    std::size_t ticks = 0;
    while (i + ticks < line.size() && line[i + ticks] == '`') ++ticks;
    n = std::max(n, ticks);
  }
  // The fence must be longer than a backtick run that starts a line of the code, white space
  // aside: runs of 0 to 2 give 3, a run of 3 gives 4.
  std::string fence(n < 3 ? 3 : n + 1, '`');
  std::string_view body = code;
  while (!body.empty() && body.back() == '\n') body.remove_suffix(1);
  std::string r = fence;
  r += info;
  r += '\n';
  r += body;
  r += '\n';
  r += fence;
  return r;
}

// Markers with a space on their inner side aren't read as emphasis, so edge spaces move outside: "
// a " with "**" becomes " **a** ". Blank input comes back unmarked.
std::string wrap_marker(std::string_view inner, std::string_view marker) {
  std::string t = trim(inner);
  if (t.empty()) return std::string(inner);
  std::string r;
  if (inner.front() == ' ') r += ' ';
  r += marker;
  r += t;
  r += marker;
  if (inner.back() == ' ') r += ' ';
  return r;
}

std::string table_row_line(const std::vector<std::string>& cells) {
  std::string r = "| ";
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i) r += " | ";
    // An empty cell is written as a space: "a" and "" give "| a |   |".
    r += cells[i].empty() ? " " : cells[i];
  }
  r += " |";
  return r;
}

namespace {
// Looks for a letter, then letters, digits, "+", "." or "-" up to the first colon. "a/b:c" has no
// scheme, as the slash comes before the colon.
bool has_scheme(std::string_view src) {
  std::size_t colon = src.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  if (!std::isalpha(static_cast<unsigned char>(src[0]))) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(src[i]);
    if (!std::isalnum(c) && c != '+' && c != '.' && c != '-') return false;
  }
  return true;
}
}  // namespace

std::string image_markdown(const std::optional<std::string>& base, std::string_view src, std::string_view alt) {
  if (src.empty()) return {};
  std::string url;
  // Just relative addresses get `base`, which is put in front as it is, with no slash added.
  // Slashes inside the path are kept while spaces and other special bytes are percent-encoded, so
  // "img/a b.png" ends in "img/a%20b.png".
  if (base && !has_scheme(src) && src.front() != '#' && src.front() != '/' && src.front() != '\\') {
    static const char* hex = "0123456789ABCDEF";
    url = *base;
    for (std::size_t i = 0; i < src.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(src[i]);
      bool keep = std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || (i > 0 && c == '/');
      // std::isalnum depends on the locale and may accept bytes of a multi-byte character; this
      // keeps them encoded.
      if (c >= 0x80) keep = false;
      if (keep) {
        url += static_cast<char>(c);
      } else {
        url += '%';
        url += hex[c >> 4];
        url += hex[c & 15];
      }
    }
  } else {
    url = encode_url(src);
  }
  return "![" + escape_text(collapse_whitespace(alt)) + "](" + url + ")";
}

bool is_safe_link(std::string_view href) {
  std::string h = ascii_lower(unicode_text::trim(href));
  if (!has_scheme(h)) {
    // No scheme; but a browser also reads "java\tscript:" or "//host" loosely: refuse control
    // characters, keep the rest (relative targets and anchors).
    return std::none_of(h.begin(), h.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
  }
  // With a scheme, only the listed ones pass; for others, such as "javascript:", inline_markdown
  // keeps the label without a link. `h` is lower-cased and trimmed, so "HTTPS:" matches.
  std::string_view scheme = std::string_view(h).substr(0, h.find(':'));
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "wiki" || scheme == "doc" ||
         scheme == "issue";
}

// Turns the "<" of the listed tags, opening or closing, into an entity so that Gumbo reads them as
// text; a `script` or `textarea` would otherwise swallow the markup after it as raw text.
std::string tag_filter(std::string_view html) {
  static constexpr std::string_view kTags[] = {"title", "textarea", "style", "xmp", "iframe",
                                               "noembed", "noframes", "script", "plaintext"};
  std::string out;
  out.reserve(html.size());
  for (std::size_t i = 0; i < html.size(); ++i) {
    if (html[i] == '<') {
      std::size_t j = i + 1;
      if (j < html.size() && html[j] == '/') ++j;
      bool hit = false;
      for (std::string_view t : kTags) {
        if (html.size() - j >= t.size() && ascii_lower(html.substr(j, t.size())) == t) {
          std::size_t k = j + t.size();
          // The name must end here, or longer names would match as well: a tag named `titles` is
          // left alone.
          if (k >= html.size() || html[k] == '>' || html[k] == '/' || std::isspace(static_cast<unsigned char>(html[k]))) {
            hit = true;
            break;
          }
        }
      }
      if (hit) {
        out += "&lt;";
        continue;
      }
    }
    out += html[i];
  }
  return out;
}

namespace {

// The parser's defaults, written out without its own default-options object: that is data the
// program would otherwise take from libgumbo at start.
GumboOptions gumbo_options() {
  GumboOptions o{};
  o.allocator = [](void*, std::size_t size) { return std::malloc(size); };
  o.deallocator = [](void*, void* ptr) { std::free(ptr); };
  o.userdata = nullptr;
  o.tab_stop = 8;
  o.stop_on_first_error = false;
  o.max_errors = 0;
  // GUMBO_TAG_LAST means no fragment context: the input is parsed as a whole document, with
  // `html`, `head` and `body` added where absent.
  o.fragment_context = GUMBO_TAG_LAST;
  o.fragment_namespace = GUMBO_NAMESPACE_HTML;
  return o;
}

}  // namespace

std::string to_markdown(std::string_view text, const Options& options) {
  std::string html = limit_nesting(render_html(text));
  GumboOptions gopts = gumbo_options();
  GumboOutput* output = gumbo_parse_with_options(&gopts, html.data(), html.size());
  Context cx;
  cx.base = options.base;
  cx.scheme = options.scheme;
  std::string result = join(children_blocks(output->document, cx), "\n\n");
  // The tree is freed with the same options it was built with, because they hold the matching
  // deallocator; `result` owns its text by then.
  gumbo_destroy_output(&gopts, output);
  return result;
}

std::string normalize(std::string_view text, std::optional<std::string> asset_prefix, std::optional<std::string> scheme) {
  Options o;
  o.base = std::move(asset_prefix);
  if (scheme == "dark") o.scheme = Scheme::Dark;
  else if (scheme == "light") o.scheme = Scheme::Light;
  return to_markdown(text, o);
}

// Takes the first word of a fence's info and builds a name from it, with attribute syntax
// stripped: "rust", ".rust" and "{.rust}" all give "snippet.rust", and "{.python .x}" gives
// "snippet.python".
std::optional<std::string> code_file_name(std::optional<std::string_view> info) {
  if (!info) return std::nullopt;
  auto words = unicode_text::split_white_space(*info);
  if (words.empty()) return std::nullopt;
  std::string_view w = words.front();
  if (!w.empty() && w.front() == '{') w.remove_prefix(1);
  if (!w.empty() && w.front() == '.') w.remove_prefix(1);
  if (!w.empty() && w.back() == '}') w.remove_suffix(1);
  std::string lang = unicode_text::to_lower(w);
  if (lang.empty() || !std::isalnum(static_cast<unsigned char>(lang[0])) || static_cast<unsigned char>(lang[0]) >= 0x80)
    return std::nullopt;
  // Characters outside this set, such as a slash, reject the whole word, so the name can't contain
  // a path separator; "c++" and "c#" pass.
  for (std::size_t i = 1; i < lang.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(lang[i]);
    if (c >= 0x80 || !(std::isalnum(c) || c == '#' || c == '+' || c == '-' || c == '.' || c == '_')) return std::nullopt;
  }
  static constexpr std::string_view kPlain[] = {"txt", "text", "plain", "plaintext", "mermaid", "details"};
  if (std::find(std::begin(kPlain), std::end(kPlain), lang) != std::end(kPlain)) return std::nullopt;
  return "snippet." + lang;
}

// Reads back the body that details_blocks writes: the first line is the title and the rest is
// returned untouched. A text of one line gives an empty rest.
std::pair<std::string, std::string> split_summary(std::string_view text) {
  std::size_t nl = text.find('\n');
  if (nl == std::string_view::npos) return {trim(text), {}};
  return {trim(text.substr(0, nl)), std::string(text.substr(nl + 1))};
}

}  // namespace forge_markdown
