/*
 * Reads the block between marker lines at the top of a text into nested values and turns those
 * into display text. split cuts the block into trimmed lines with their indentation and hands them
 * to parse_block, which works through parse_map and parse_value and is called again for nested
 * blocks. They share one line array and one position that moves forward, and stop at the first
 * line they cannot place. split takes a leftover line as broken grammar and returns nothing. For
 * display, table calls flatten, which turns leaf values into text with value_text.
 */
#include "state/markdown/front_matter.h"

#include <algorithm>

#include "base/unicode_text.h"

namespace markdown_frontmatter {
namespace {

// A line without text is blank or a comment. Its indent stays -1, which matches no block, since
// measured indents start at 0.
struct FrontLine {
  std::optional<std::string> text;
  int indent = -1;
};

using Lines = std::vector<FrontLine>;

std::string trim(std::string_view s) { return std::string(unicode_text::trim(s)); }

// Carriage returns go too, so a "---" marker in a file with CR LF line ends still compares equal.
std::string_view trim_end(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n' ||
                        s.back() == '\f' || s.back() == '\v'))
    s.remove_suffix(1);
  return s;
}

// The space matters: "-5" or "-x" is ordinary text, while a lone "-" is an item whose value may
// follow on deeper lines.
bool is_item(const std::string& t) { return t == "-" || t.rfind("- ", 0) == 0; }

// Must run before a line's text is dereferenced, because blank and comment lines hold no text.
void skip_blank(const Lines& lines, std::size_t& pos) {
  while (pos < lines.size() && !lines[pos].text) ++pos;
}

// Removes one matching pair of quotes and undoes a single escape per style: \" inside double
// quotes, '' inside single quotes, so 'it''s' gives it's. The size check keeps a lone quote
// character from counting as both ends.
std::string unquote(std::string_view t) {
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"')
    return unicode_text::replace_all(std::string(t.substr(1, t.size() - 2)), "\\\"", "\"");
  if (t.size() >= 2 && t.front() == '\'' && t.back() == '\'')
    return unicode_text::replace_all(std::string(t.substr(1, t.size() - 2)), "''", "'");
  return std::string(t);
}

// Splits at the colon and returns none if the text is not a key with a value. parse_map uses that
// to end a map, and parse_block to tell "- name: x" from a plain item.
std::optional<std::pair<std::string, std::string>> split_key_value(std::string_view text) {
  std::string key;
  std::string_view after;
  if (!text.empty() && (text.front() == '"' || text.front() == '\'')) {
    char q = text.front();
    // A quoted key may contain colons: "a: b": c has the key a: b. The next quote of the same kind
    // ends it, with no escapes.
    std::size_t close = text.find(q, 1);
    if (close == std::string_view::npos) return std::nullopt;
    key = std::string(text.substr(1, close - 1));
    std::string_view rest = text.substr(close + 1);
    std::size_t i = 0;
    while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
    if (i >= rest.size() || rest[i] != ':') return std::nullopt;
    after = rest.substr(i + 1);
  } else {
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    key = std::string(trim_end(text.substr(0, colon)));
    // Refusing keys that start with "- " makes a map end where a list item stands at its own
    // indent.
    if (key.empty() || key.front() == '#' || key == "-" || key.rfind("- ", 0) == 0) return std::nullopt;
    after = text.substr(colon + 1);
  }
  if (!after.empty() && after.front() != ' ') return std::nullopt;
  return std::make_pair(key, trim(after));
}

FrontValue parse_block(Lines& lines, std::size_t& pos, int indent, int depth);
FrontValue parse_map(Lines& lines, std::size_t& pos, int indent, int depth);

// Bounds the recursion on deeply nested input. A nested map uses up two steps, since parse_value
// and parse_block each add one.
constexpr int kMaxDepth = 64;

// Expects pos to be already past the line that held value_text; indent is that of the owning key
// or list. Lines below are consumed only for nested blocks and block scalars.
FrontValue parse_value(std::string_view value_text, Lines& lines, std::size_t& pos, int indent, int depth) {
  std::string v = trim(value_text);
  // Cuts a trailing comment, so "x # note" becomes x. Values that open with a quote are exempt,
  // because " #" may be part of their text.
  if (v.empty() || (v.front() != '"' && v.front() != '\'')) {
    std::size_t hash = v.find(" #");
    if (hash != std::string::npos) v = trim(std::string_view(v).substr(0, hash));
  }
  if (v.empty()) {
    std::size_t next = pos;
    skip_blank(lines, next);
    if (next < lines.size() && depth < kMaxDepth) {
      const FrontLine& l = lines[next];
      // A list may stand at the same indent as its key, as in "tags:" followed by "- a"; other
      // nested blocks must be deeper.
      if (l.indent > indent || (l.indent == indent && is_item(*l.text))) {
        pos = next;
        return parse_block(lines, pos, l.indent, depth + 1);
      }
    }
    // pos has not moved here, so if the depth limit blocked a deeper block, its lines stay unread
    // and split rejects the whole text.
    return FrontValue::make_text("");
  }
  if (v == "|" || v == ">" || v == "|-" || v == "|+" || v == ">-" || v == ">+") {
    std::vector<std::string> texts;
    // Blank lines have indent -1 but belong to the scalar, so they are tested separately. The
    // first line with text at or left of the owner's indent ends it.
    while (pos < lines.size() && (!lines[pos].text || lines[pos].indent > indent)) {
      texts.push_back(lines[pos].text ? *lines[pos].text : "");
      ++pos;
    }
    while (!texts.empty() && texts.back().empty()) texts.pop_back();
    std::string out;
    if (v.front() == '|') {
      for (std::size_t i = 0; i < texts.size(); ++i) out += (i ? "\n" : "") + texts[i];
    } else {
      // Folding joins the lines with spaces and then squeezes runs: "a", "" and "b" first give two
      // spaces between a and b, then one.
      std::string joined;
      for (std::size_t i = 0; i < texts.size(); ++i) joined += (i ? " " : "") + texts[i];
      // Every run of white space becomes one space (ends included).
      std::string r;
      bool run = false;
      std::size_t i = 0;
      while (i < joined.size()) {
        std::size_t at = i;
        char32_t c = unicode_text::next(joined, i);
        if (unicode_text::is_white_space(c)) {
          if (!run) r += ' ';
          run = true;
        } else {
          run = false;
          r.append(joined, at, i - at);
        }
      }
      out = r;
    }
    return FrontValue::make_text(out);
  }
  if (v.size() >= 2 && v.front() == '[' && v.back() == ']') {
    FrontValue list;
    list.kind = FrontValue::Kind::List;
    std::string inner = v.substr(1, v.size() - 2);
    if (trim(inner).empty()) return list;
    std::string cur;
    char quote = 0;
    for (char c : inner) {
      // Commas inside quotes do not separate items: [a, "b, c"] yields a and b, c. The quotes are
      // kept in cur so that unquote can remove them afterwards.
      if (quote) {
        if (c == quote) quote = 0;
        cur += c;
      } else if (c == '"' || c == '\'') {
        quote = c;
        cur += c;
      } else if (c == ',') {
        list.items.push_back(FrontValue::make_text(unquote(trim(cur))));
        cur.clear();
      } else {
        cur += c;
      }
    }
    // The last item has no comma after it and is added here. The empty-list check above keeps []
    // from producing one empty item.
    list.items.push_back(FrontValue::make_text(unquote(trim(cur))));
    return list;
  }
  return FrontValue::make_text(unquote(v));
}

// Reads keys at exactly this indent. A deeper or shallower line ends the map and is left to the
// caller.
FrontValue parse_map(Lines& lines, std::size_t& pos, int indent, int depth) {
  FrontValue map;
  map.kind = FrontValue::Kind::Map;
  skip_blank(lines, pos);
  while (pos < lines.size() && lines[pos].indent == indent) {
    auto kv = split_key_value(*lines[pos].text);
    if (!kv) break;
    ++pos;
    FrontValue value = parse_value(kv->second, lines, pos, indent, depth);
    map.entries.emplace_back(std::move(kv->first), std::move(value));
    skip_blank(lines, pos);
  }
  return map;
}

// pos must be on a line with text; its first characters decide between a list and a map.
FrontValue parse_block(Lines& lines, std::size_t& pos, int indent, int depth) {
  if (is_item(*lines[pos].text)) {
    FrontValue list;
    list.kind = FrontValue::Kind::List;
    skip_blank(lines, pos);
    while (pos < lines.size() && lines[pos].indent == indent && is_item(*lines[pos].text)) {
      const std::string& t = *lines[pos].text;
      std::string rest = std::string(unicode_text::trim(std::string_view(t).substr(1)));
      // trim only the leading white space after "-"
      std::string_view after = std::string_view(t).substr(1);
      std::size_t lead = 0;
      while (lead < after.size() && (after[lead] == ' ' || after[lead] == '\t')) ++lead;
      rest = std::string(after.substr(lead));
      if (split_key_value(rest) && depth < kMaxDepth) {
        // The rest of the item is treated as a map's first line at its real column. For "- name:
        // x" at indent 2 the sizes are 9 and 7, so the column is 4, and following keys at indent 4
        // join the same map. This is computed before the line is overwritten, because t refers to
        // that text.
        int column = indent + static_cast<int>(t.size() - rest.size());
        lines[pos].text = rest;
        lines[pos].indent = column;
        list.items.push_back(parse_map(lines, pos, column, depth + 1));
      } else {
        ++pos;
        list.items.push_back(parse_value(rest, lines, pos, indent, depth + 1));
      }
      skip_blank(lines, pos);
    }
    return list;
  }
  return parse_map(lines, pos, indent, depth + 1);
}

}  // namespace

// Returns none if there is no closed block or its grammar fails. A block with just blanks and
// comments is accepted, with no entries and the body after it.
std::optional<Split> split(std::string_view text) {
  if (text.size() > 2 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::size_t nl = text.find('\n');
  if (nl == std::string_view::npos) return std::nullopt;
  if (trim_end(text.substr(0, nl)) != "---") return std::nullopt;
  std::size_t block_start = nl + 1;
  std::size_t at = block_start;
  std::optional<std::size_t> close_start, body_start;
  while (at <= text.size()) {
    std::size_t e = text.find('\n', at);
    std::string_view line = text.substr(at, e == std::string_view::npos ? std::string_view::npos : e - at);
    std::string_view t = trim_end(line);
    if (t == "---" || t == "...") {
      close_start = at;
      body_start = e == std::string_view::npos ? text.size() : e + 1;
      break;
    }
    if (e == std::string_view::npos) break;
    at = e + 1;
  }
  if (!close_start) return std::nullopt;
  std::string_view block = text.substr(block_start, *close_start - block_start);
  // Drops the line feed before the closing marker, which would otherwise add an extra empty line.
  if (!block.empty() && block.back() == '\n') block.remove_suffix(1);
  Lines lines;
  if (*close_start > block_start) {
    std::size_t s = 0;
    while (true) {
      std::size_t e = block.find('\n', s);
      std::string_view line = block.substr(s, e == std::string_view::npos ? std::string_view::npos : e - s);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      std::string_view t = unicode_text::trim(line);
      FrontLine fl;
      if (!t.empty() && t.front() != '#') {
        // Indentation is compared as a count, so a line with content that starts with a tab
        // rejects the block.
        if (line.front() == '\t') return std::nullopt;
        fl.text = std::string(t);
        std::size_t lead = 0;
        {
          std::size_t i = 0;
          while (i < line.size()) {
            std::size_t j = i;
            if (!unicode_text::is_white_space(unicode_text::next(line, j))) break;
            i = j;
          }
          lead = i;
        }
        fl.indent = static_cast<int>(lead);
      }
      lines.push_back(std::move(fl));
      if (e == std::string_view::npos) break;
      s = e + 1;
    }
  }
  Split out;
  out.body = std::string(text.substr(*body_start));
  std::size_t pos = 0;
  skip_blank(lines, pos);
  if (pos >= lines.size()) return out;
  FrontValue top = parse_block(lines, pos, lines[pos].indent, 0);
  skip_blank(lines, pos);
  // Unread lines mean a parser stopped early, for example at a key indented by 2 after a nested
  // map at 4 under a parent at 0.
  if (pos < lines.size()) return std::nullopt;
  if (top.kind != FrontValue::Kind::Map) return std::nullopt;
  out.entries = std::move(top.entries);
  return out;
}

std::string value_text(const FrontValue& v) {
  switch (v.kind) {
    case FrontValue::Kind::Text: return v.text;
    case FrontValue::Kind::List: {
      std::string r;
      for (std::size_t i = 0; i < v.items.size(); ++i) r += (i ? ", " : "") + value_text(v.items[i]);
      return r;
    }
    case FrontValue::Kind::Map: {
      std::string r;
      for (std::size_t i = 0; i < v.entries.size(); ++i)
        r += (i ? ", " : "") + v.entries[i].first + ": " + value_text(v.entries[i].second);
      return r;
    }
  }
  return {};
}

// Nested maps become dotted keys: author with name and mail gives author.name and author.mail.
// Lists stay one pair, even when they hold maps.
std::vector<std::pair<std::string, std::string>> flatten(const FrontEntries& entries, std::string_view prefix) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [key, value] : entries) {
    std::string full = prefix.empty() ? key : std::string(prefix) + "." + key;
    if (value.kind == FrontValue::Kind::Map && !value.entries.empty()) {
      auto inner = flatten(value.entries, full);
      out.insert(out.end(), inner.begin(), inner.end());
    } else if (value.kind == FrontValue::Kind::Map) {
      out.emplace_back(full, "");
    } else {
      out.emplace_back(full, value_text(value));
    }
  }
  return out;
}

std::string table(const FrontEntries& entries) {
  auto pairs = flatten(entries);
  if (pairs.empty()) return {};
  // A bare pipe would start a new cell and a line feed would end the row, so both are replaced in
  // keys and values.
  auto cell = [](std::string s) { return unicode_text::replace_all(unicode_text::replace_all(std::move(s), "|", "\\|"), "\n", "<br>"); };
  std::string keys, seps, values;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i) {
      keys += " | ";
      seps += " | ";
      values += " | ";
    }
    keys += cell(pairs[i].first);
    seps += "---";
    values += cell(pairs[i].second);
  }
  return "| " + keys + " |\n| " + seps + " |\n| " + values + " |";
}

}  // namespace markdown_frontmatter
