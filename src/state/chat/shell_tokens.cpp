/*
 * Splits shell command text into words, operators and here-document bodies in three passes over
 * UTF-32 text. First each "$(cat <<DELIM" substitution is cut out and a NUL-framed index left in
 * its place, so that the newlines, quotes and operators of its body never reach the later passes.
 * Then the text is read line by line: a line is either split into tokens or, while a here-document
 * is awaited, collected for its body. Last the indices inside the finished tokens are exchanged
 * for the saved bodies. The line reader and the line loop share the token list and a queue of
 * awaited delimiters.
 */
#include "state/chat/shell_tokens.h"

#include <cstddef>
#include <deque>
#include <optional>

#include "base/unicode_text.h"

namespace corvex_command {
namespace {

using unicode_text::is_alphanumeric;
using unicode_text::is_white_space;

bool is_quote(char32_t c) { return c == U'\'' || c == U'"'; }
// Both here-document forms read their delimiter with this test, so END_1 or END-1 is taken whole
// and a quote or space ends it.
bool is_delimiter_char(char32_t c) { return is_alphanumeric(c) || c == U'_' || c == U'-'; }

std::u32string_view trim32(std::u32string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && is_white_space(s[a])) ++a;
  while (b > a && is_white_space(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// Goes on behind each match, so inserted text is not searched again in the same call. `from` must
// not be empty, or the loop would never advance.
void replace_all(std::u32string& s, std::u32string_view from, std::u32string_view to) {
  std::u32string out;
  std::size_t i = 0;
  while (true) {
    std::size_t j = s.find(from, i);
    if (j == std::u32string::npos) break;
    out.append(s, i, j - i);
    out.append(to);
    i = j + from.size();
  }
  out.append(s, i, std::u32string::npos);
  s = std::move(out);
}

// Step A: "$(cat <<DELIM" substitutions become NUL-framed indices into `bodies`.
std::u32string take_substitutions(std::u32string_view text, std::vector<std::string>& bodies) {
  static constexpr std::u32string_view kKey = U"$(cat <<";
  std::u32string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t found = text.find(kKey, pos);
    if (found == std::u32string_view::npos) break;
    std::size_t start = found;
    char32_t quote = 0;
    // A quote directly before the substitution is dropped together with its partner after ")". The
    // test against `pos` leaves alone a quote that the previous round has already consumed;
    // without it `start` could fall below `pos` and the length below would wrap.
    if (found > pos && is_quote(text[found - 1])) {
      start = found - 1;
      quote = text[found - 1];
    }
    std::size_t i = found + kKey.size();
    while (i < text.size() && text[i] == U'-') ++i;
    while (i < text.size() && (text[i] == U' ' || text[i] == U'\t')) ++i;
    while (i < text.size() && is_quote(text[i])) ++i;
    std::size_t d = i;
    while (i < text.size() && is_delimiter_char(text[i])) ++i;
    std::u32string_view delim = text.substr(d, i - d);
    std::size_t newline = text.find(U'\n', found + kKey.size());
    if (delim.empty() || newline == std::u32string_view::npos) {
      // Without a delimiter or a following line this is ordinary text: copy through the "$" and
      // search on from the next character, which guarantees progress.
      out.append(text.substr(pos, found + 1 - pos));
      pos = found + 1;
      continue;
    }
    std::size_t body_start = newline + 1;
    std::optional<std::size_t> after;
    std::size_t body_end = text.size();
    for (std::size_t line = body_start;;) {
      std::size_t end = text.find(U'\n', line);
      std::size_t stop = end == std::u32string_view::npos ? text.size() : end;
      // Both sides are compared without surrounding white space, so an indented delimiter closes
      // the body with or without the "-" after "<<".
      if (trim32(text.substr(line, stop - line)) == delim) {
        body_end = line;
        after = stop;
        break;
      }
      if (end == std::u32string_view::npos) break;
      line = end + 1;
    }
    std::u32string_view body = text.substr(body_start, body_end - body_start);
    // The newline before the delimiter line belongs to that line: "a\nb\nEOF" gives the body
    // "a\nb". A body that was never closed keeps its last newline.
    if (after && !body.empty() && body.back() == U'\n') body.remove_suffix(1);
    out.append(text.substr(pos, start - pos));
    out.push_back(U'\0');
    // The index is the body's place in `bodies`, so it has to be written before the push below.
    for (char c : std::to_string(bodies.size())) out.push_back(static_cast<char32_t>(c));
    out.push_back(U'\0');
    bodies.push_back(unicode_text::to_utf8(body));
    // An unclosed body has taken the rest of the text, so there is nothing left to copy.
    if (!after) return out;
    i = *after;
    while (i < text.size() && (text[i] == U' ' || text[i] == U'\t' || text[i] == U'\n')) ++i;
    if (i < text.size() && text[i] == U')') ++i;
    if (quote != 0 && i < text.size() && text[i] == quote) ++i;
    pos = i;
  }
  if (pos < text.size()) out.append(text.substr(pos));
  return out;
}

// Splits one line at a time into the shared token list. `word` gathers pieces until white space,
// an operator or the line's end, so a"b c"d becomes the single word ab cd.
struct LineReader {
  ShellTokens& result;
  std::deque<std::u32string>& awaited;
  std::u32string word;
  // Set even when nothing was added to `word`, so that "" yields an empty token while plain spaces
  // yield none.
  bool started = false;

  void end_word() {
    if (started) result.tokens.push_back(unicode_text::to_utf8(word));
    word.clear();
    started = false;
  }
  // The pending word goes first, so a&&b gives a, &&, b in that order.
  void add(std::string op) {
    end_word();
    result.tokens.push_back(std::move(op));
  }

  // Step C: the characters of one line.
  void read(std::u32string_view line) {
    const std::size_t n = line.size();
    std::size_t i = 0;
    while (i < n) {
      char32_t c = line[i];
      if (is_white_space(c)) {
        end_word();
        ++i;
      } else if (is_quote(c)) {
        std::size_t j = i + 1;
        if (c == U'"') {
          while (j < n && line[j] != U'"') j += line[j] == U'\\' ? 2 : 1;
        } else {
          while (j < n && line[j] != U'\'') ++j;
        }
        // Skipping an escaped pair can carry `j` one past the end when the line stops on a
        // backslash. A quote with no partner takes the rest of the line.
        j = std::min(j, n);
        std::u32string quoted(line.substr(i + 1, j - i - 1));
        if (c == U'"') {
          replace_all(quoted, U"\\\"", U"\"");
          replace_all(quoted, U"\\\\", U"\\");
          replace_all(quoted, U"\\$", U"$");
          replace_all(quoted, U"\\`", U"`");
        }
        word += quoted;
        started = true;
        i = j < n ? j + 1 : n;
      } else if (c == U'\\') {
        word.push_back(i + 1 < n ? line[i + 1] : U'\\');
        started = true;
        i += i + 1 < n ? 2 : 1;
      } else if (c == U'&' && i + 1 < n && line[i + 1] == U'&') {
        add("&&");
        i += 2;
      } else if (c == U';') {
        add(";");
        ++i;
      } else if (c == U'|') {
        add("|");
        // "||" also gives the token "|", consumed as two characters. A single "&" has no branch of
        // its own and stays in the word, as in 2>&1.
        i += i + 1 < n && line[i + 1] == U'|' ? 2 : 1;
      } else if (c == U'<' && !started && i + 1 < n && line[i + 1] == U'<') {
        // Tested before the delimiter is read: the third "<" is no delimiter character, so the
        // operator would otherwise end up as plain word characters.
        if (i + 2 < n && line[i + 2] == U'<') {
          add("<<<");
          i += 3;
          continue;
        }
        std::size_t j = i + 2;
        if (j < n && line[j] == U'-') ++j;
        while (j < n && is_white_space(line[j])) ++j;
        if (j < n && is_quote(line[j])) ++j;
        std::size_t d = j;
        while (j < n && is_delimiter_char(line[j])) ++j;
        // No delimiter follows, so "<" is an ordinary character. As the word has now started, the
        // second "<" joins it too.
        if (j == d) {
          word.push_back(c);
          started = true;
          ++i;
          continue;
        }
        // The delimiter goes to the queue and not to the tokens. Several on one line are queued in
        // order, and their bodies are expected in that same order.
        awaited.emplace_back(line.substr(d, j - d));
        if (j < n && is_quote(line[j])) ++j;
        add("<<");
        i = j;
      } else {
        word.push_back(c);
        started = true;
        ++i;
      }
    }
    end_word();
  }
};

std::string join_lines(const std::vector<std::u32string_view>& lines) {
  std::u32string out;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (k > 0) out.push_back(U'\n');
    out.append(lines[k]);
  }
  return unicode_text::to_utf8(out);
}

}  // namespace

ShellTokens tokenize(std::string_view text) {
  ShellTokens result;
  std::vector<std::string> bodies;
  std::u32string src = unicode_text::to_u32(text);
  std::u32string flat = take_substitutions(src, bodies);

  std::deque<std::u32string> awaited;
  LineReader reader{result, awaited, {}, false};
  bool collecting = false;
  bool last_tokenized = false;  // a "<<" on the last line awaits a body that never starts
  // These are views into `flat`, which therefore must stay unchanged until the bodies are joined.
  std::vector<std::u32string_view> collected;
  std::u32string_view rest = flat;
  while (true) {
    std::size_t end = rest.find(U'\n');
    bool last = end == std::u32string_view::npos;
    std::u32string_view line = last ? rest : rest.substr(0, end);
    if (collecting) {
      if (trim32(line) == awaited.front()) {
        result.heredocs.push_back(join_lines(collected));
        collected.clear();
        awaited.pop_front();
        // With another delimiter still queued, the next body starts on the very next line.
        collecting = !awaited.empty();
      } else {
        collected.push_back(line);
      }
    } else {
      reader.read(line);
      last_tokenized = last;
      // A newline separates commands as ";" does: "a\nb" gives a, ;, b, and a blank line adds one
      // more ";".
      if (!last) result.tokens.emplace_back(";");
      if (!awaited.empty()) collecting = true;
    }
    if (last) break;
    rest.remove_prefix(end + 1);
  }
  // A body whose delimiter line never came keeps every line after its "<<", also none at all when
  // the text ends right after the delimiter line before it.
  if (collecting && !last_tokenized) result.heredocs.push_back(join_lines(collected));

  // Filled only after splitting, so a body stays inside its one token whatever it contains.
  if (!bodies.empty()) {
    for (auto& token : result.tokens) {
      if (token.find('\0') != std::string::npos) token = fill_placeholders(token, bodies);
    }
  }
  return result;
}

std::string fill_placeholders(std::string_view token, const std::vector<std::string>& bodies) {
  std::vector<std::string_view> pieces;
  std::size_t i = 0;
  while (true) {
    std::size_t j = token.find('\0', i);
    if (j == std::string_view::npos) {
      pieces.push_back(token.substr(i));
      break;
    }
    pieces.push_back(token.substr(i, j - i));
    i = j + 1;
  }
  std::string out;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    std::string_view p = pieces[k];
    // Splitting at NULs puts framed text at odd positions, and the last piece has no closing NUL.
    // With a, NUL, 0, NUL, b the pieces are a, 0, b, and the middle one becomes bodies[0].
    bool framed = k % 2 == 1 && k + 1 < pieces.size();
    if (framed) {
      std::string_view digits = p;
      if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
      bool number = !digits.empty();
      while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
      // Eighteen digits stay below 2^64, so an accepted value cannot wrap round to a valid index
      // in a 64-bit size_t.
      if (digits.size() > 18) number = false;
      std::size_t value = 0;
      for (char c : digits) {
        if (c < '0' || c > '9') {
          number = false;
          break;
        }
        value = value * 10 + static_cast<std::size_t>(c - '0');
      }
      if (number && value < bodies.size()) {
        out += bodies[value];
        continue;
      }
    }
    out += p;
  }
  return out;
}

}  // namespace corvex_command
