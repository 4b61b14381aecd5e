/*
 * Turns key presses, pastes and mouse events into the bytes a terminal program reads, and finds
 * URLs and file paths in a line of text. encode_key asks named_key for a fixed sequence first and
 * turns to control bytes and typed text when there is none. path_candidates collects URL spans
 * through url_at, cuts the line into tokens, trims them, splits off a line and column suffix and
 * keeps what is_path_like accepts. Lines are handled as code points while found text is returned
 * as UTF-8, and match positions are half-open column ranges. Nothing is remembered between calls.
 */
#include "state/terminal/input.h"

#include <algorithm>
#include <cctype>

namespace terminal_input {
namespace {

constexpr char kEsc = '\x1b';

// The xterm modifier parameter: 1 plus a bit for each modifier, so 1 means none and ctrl+shift
// gives 1 + 1 + 4 = 6.
int modifier_param(const KeyInput& k) { return 1 + (k.shift ? 1 : 0) + (k.alt ? 2 : 0) + (k.ctrl ? 4 : 0); }

// Returns none for a key without a fixed sequence, which sends encode_key on to control bytes and
// text. Plain space is such a key; ctrl+space is answered here.
std::optional<std::string> named_key(const KeyInput& k) {
  const int m = modifier_param(k);
  static constexpr std::pair<std::string_view, char> kCursor[] = {
      {"up", 'A'}, {"down", 'B'}, {"right", 'C'}, {"left", 'D'}, {"home", 'H'}, {"end", 'F'}};
  for (auto [name, c] : kCursor) {
    if (k.key != name) continue;
    // A modified cursor key takes this form in either cursor mode: ctrl+left is ESC [1;5D.
    // Application mode matters just for the bare key, where up is ESC O A instead of ESC [A.
    if (m > 1) return "\x1b[1;" + std::to_string(m) + c;
    return std::string{kEsc, k.app_cursor ? 'O' : '[', c};
  }
  static constexpr std::pair<std::string_view, char> kF1to4[] = {{"f1", 'P'}, {"f2", 'Q'}, {"f3", 'R'}, {"f4", 'S'}};
  for (auto [name, c] : kF1to4)
    if (k.key == name) return function_key(m, c);
  static constexpr std::pair<std::string_view, int> kTilde[] = {
      {"f5", 15}, {"f6", 17}, {"f7", 18}, {"f8", 19}, {"f9", 20}, {"f10", 21}, {"f11", 23}, {"f12", 24},
      {"insert", 2}, {"delete", 3}, {"pageup", 5}, {"pagedown", 6}};
  for (auto [name, n] : kTilde)
    if (k.key == name) return tilde_key(m, n);
  if (k.key == "tab") {
    // Shift is tested before alt, so alt+shift+tab is still a back-tab. Ctrl leaves tab unchanged.
    if (k.shift) return std::string("\x1b[Z");
    if (k.alt) return std::string("\x1b\t");
    return std::string("\t");
  }
  if (k.key == "escape") return std::string(k.alt ? "\x1b\x1b" : "\x1b");
  if (k.key == "enter") {
    if (m == 1) return std::string("\r");
    // With the keyboard protocol on, shift+enter is ESC [13;2u, which a program can tell from
    // plain enter. Alt alone, or a modified enter without the protocol, becomes ESC CR.
    if ((k.ctrl || k.shift) && k.keyboard_protocol) return "\x1b[13;" + std::to_string(m) + "u";
    return std::string("\x1b\r");
  }
  if (k.key == "backspace") {
    std::string out = k.alt ? std::string(1, kEsc) : std::string();
    // Plain backspace sends DEL and ctrl+backspace sends BS; alt puts ESC before either.
    out += k.ctrl ? '\x08' : '\x7f';
    return out;
  }
  // The explicit length 2 keeps the NUL: built from the bare literal, the string would end before
  // it.
  if (k.key == "space" && k.ctrl) return k.alt ? std::string("\x1b\0", 2) : std::string(1, '\0');
  return std::nullopt;
}

// The key name as one code point, when it is exactly one.
std::optional<char32_t> single_char(std::string_view s) {
  if (s.empty()) return std::nullopt;
  unsigned char b = static_cast<unsigned char>(s[0]);
  // The lead byte gives the sequence length, and the whole name must have that length. "enter"
  // starts with a one-byte character but has five bytes, so it is no single character.
  std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0 || len != s.size()) return std::nullopt;
  if (len == 1) return b;
  // The mask keeps the payload bits of the lead byte: for three bytes, 0xff >> 4 leaves the low
  // four.
  char32_t c = b & (0xff >> (len + 1));
  for (std::size_t i = 1; i < len; ++i) c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3f);
  return c;
}

std::optional<char> control_byte(char32_t c) {
  // Clearing the upper bits maps both cases to one byte: "c" (0x63) and "C" (0x43) both give 0x03.
  if (c >= 'a' && c <= 'z') return static_cast<char>(c & 0x1f);
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c & 0x1f);
  switch (c) {
    // The digits and some punctuation are aliases for control bytes that have no letter, so ctrl+2
    // sends NUL and ctrl+3 sends ESC.
    case '@': case '2': case ' ': return '\0';
    case '[': case '3': return '\x1b';
    case '\\': case '4': return '\x1c';
    case ']': case '5': return '\x1d';
    case '6': return '\x1e';
    case '_': case '-': case '/': case '7': return '\x1f';
    default: return std::nullopt;
  }
}

bool is_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
}
// Characters that end a token as white space does. U+2502 is the vertical box-drawing line, so a
// border drawn right after a link does not become part of it.
bool is_stop(char32_t c) { return c == '"' || c == '\'' || c == '<' || c == '>' || c == '`' || c == 0x2502; }
bool is_separator(char32_t c) { return c == '(' || c == ',' || c == ':' || c == '=' || c == '[' || c == '{'; }
bool is_ascii_alnum(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }

std::size_t utf8_len(std::u32string_view s) {
  std::size_t n = 0;
  for (char32_t c : s) n += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  return n;
}

// Trims trailing punctuation; `braces` also balances "}".
std::u32string trim(std::u32string_view chars, bool braces) {
  std::u32string s(chars);
  // Counts over what is left of the text, so a closing bracket goes only while closers outnumber
  // openers. "f(1)" stays whole, while "src/a)." loses the dot and then the bracket.
  auto unbalanced = [&](char32_t close, char32_t open) {
    return std::count(s.begin(), s.end(), close) > std::count(s.begin(), s.end(), open);
  };
  while (!s.empty()) {
    char32_t c = s.back();
    if (c == '!' || c == ',' || c == '.' || c == ':' || c == ';' || c == '?') {
      s.pop_back();
    } else if (c == ')' && unbalanced(')', '(')) {
      s.pop_back();
    } else if (c == ']' && unbalanced(']', '[')) {
      s.pop_back();
    } else if (braces && c == '}' && unbalanced('}', '{')) {
      s.pop_back();
    } else {
      break;
    }
  }
  return s;
}

std::optional<std::uint32_t> parse_u32(std::u32string_view digits) {
  std::uint64_t v = 0;
  for (char32_t c : digits) {
    // Callers pass digits only. The check after each digit keeps the 64-bit value from overflowing
    // however long the run is.
    v = v * 10 + (c - '0');
    if (v > 0xffffffffull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    // A stray continuation byte has length 0, and a sequence cut off by the end of the text fails
    // here before its bytes are read.
    if (len == 0 || i + len > s.size()) return false;
    char32_t c = len == 1 ? b : b & (0xff >> (len + 1));
    for (std::size_t j = 1; j < len; ++j) {
      unsigned char cb = static_cast<unsigned char>(s[i + j]);
      if ((cb & 0xc0) != 0x80) return false;
      c = (c << 6) | (cb & 0x3f);
    }
    // The smallest code point for each length, indexed by that length, refuses overlong forms: C0
    // AF decodes to 0x2F, below the 0x80 that two bytes require. Surrogates and values above
    // U+10FFFF are refused too.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kMin[len] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return false;
    i += len;
  }
  return true;
}

}  // namespace

// The modifier is left out when there is none: F5 is ESC [15~, and ctrl+delete is ESC [3;5~.
std::string tilde_key(int m, int n) {
  if (m <= 1) return "\x1b[" + std::to_string(n) + "~";
  return "\x1b[" + std::to_string(n) + ";" + std::to_string(m) + "~";
}

// An unmodified F1 is ESC O P; with shift it changes form to ESC [1;2P.
std::string function_key(int m, char c) {
  if (m <= 1) return std::string{kEsc, 'O', c};
  return "\x1b[1;" + std::to_string(m) + c;
}

std::optional<std::string> encode_key(const KeyInput& k) {
  if (auto named = named_key(k)) return named;
  const bool has_text = k.text && !k.text->empty();
  // Character input goes out exactly as typed, before ctrl or alt can alter it.
  if (k.character_input && has_text) return *k.text;
  auto one = single_char(k.key);
  if (k.ctrl && one) {
    // A ctrl combination without a control byte, such as ctrl+9, falls through to the text the key
    // typed, if it has one.
    if (auto b = control_byte(*one)) {
      std::string out = k.alt ? std::string(1, kEsc) : std::string();
      out += *b;
      return out;
    }
  }
  if (has_text) return (k.alt ? std::string(1, kEsc) : std::string()) + *k.text;
  if (k.key == "space") return std::string(k.alt ? "\x1b " : " ");
  if (k.alt && one) {
    std::string key = k.key;
    // With no text to go by, shift is applied to the key name itself: alt+shift+a sends ESC A. A
    // name of several bytes is sent unchanged.
    if (k.shift && key.size() == 1) key[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
    return std::string(1, kEsc) + key;
  }
  return std::nullopt;
}

std::string paste_bytes(std::string_view text, bool bracketed) {
  std::string out;
  if (bracketed) {
    std::string body(text);
    constexpr std::string_view kEnd = "\x1b[201~";
    // Removes the end marker from the pasted text, which would otherwise close the paste early and
    // let the remainder arrive as typed input. Each search starts again from the front because an
    // erase can join the pieces around it into a new marker.
    for (std::size_t at; (at = body.find(kEnd)) != std::string::npos;) body.erase(at, kEnd.size());
    return "\x1b[200~" + body + std::string(kEnd);
  }
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Line ends become the CR that enter sends, with CRLF counted once: "a\r\nb\n" turns into
    // "a\rb\r".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += '\r';
      ++i;
    } else if (text[i] == '\n') {
      out += '\r';
    } else {
      out += text[i];
    }
  }
  return out;
}

namespace {
// Length in bytes of a control character at `i` that a paste must not carry unasked (0: none).
std::size_t control_at(std::string_view t, std::size_t i) {
  unsigned char b = static_cast<unsigned char>(t[i]);
  if (b == '\t' || b == '\n' || b == '\r') return 0;
  if (b < 0x20 || b == 0x7f) return 1;
  // C1 controls U+0080..U+009F are C2 80..C2 9F in UTF-8.
  if (b == 0xc2 && i + 1 < t.size()) {
    unsigned char n = static_cast<unsigned char>(t[i + 1]);
    if (n >= 0x80 && n <= 0x9f) return 2;
  }
  return 0;
}
}  // namespace

bool paste_has_controls(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (control_at(text, i)) return true;
  return false;
}

std::string strip_paste_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Skips a whole control character at a time, so both bytes of a C1 control go together and no
  // lone lead byte stays behind.
  for (std::size_t i = 0; i < text.size();) {
    if (std::size_t n = control_at(text, i)) {
      i += n;
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::optional<std::string> mouse_report(const MouseReport& r, bool sgr) {
  // Modifiers and motion are added to the button number: ctrl with the left button is 16, and
  // shift with wheel up is 64 + 4 = 68.
  unsigned code = r.button + (r.motion ? 32 : 0) + (r.shift ? 4 : 0) + (r.alt ? 8 : 0) + (r.ctrl ? 16 : 0);
  if (sgr) {
    // Positions are sent counting from 1. The final letter tells press from release, so the button
    // number survives a release.
    return "\x1b[<" + std::to_string(code) + ";" + std::to_string(r.column + 1) + ";" + std::to_string(r.line + 1) +
           (r.pressed ? "M" : "m");
  }
  // The classic form is raw bytes, but input travels as text: a value above 127 would reach the
  // program as two UTF-8 bytes, which it reads as a wrong position. Programs that need more
  // columns turn on SGR.
  if (r.column + 33 > 127 || r.line + 33 > 127) return std::nullopt;
  // The classic form has no separate release mark: the low two bits become 3, which no longer says
  // which button it was. Wheel codes start at 64 and are left as they are.
  if (!r.pressed && r.button < 64) code |= 3;
  // The same 127 limit applies to the button byte: wheel up with motion is 64 + 32 = 96, and
  // adding 32 gives 128, so nothing is sent.
  if (code + 32 > 127) return std::nullopt;
  std::u32string chars = {static_cast<char32_t>(code + 32), static_cast<char32_t>(r.column + 33),
                          static_cast<char32_t>(r.line + 33)};
  return "\x1b[M" + to_utf8(chars);
}

std::optional<UrlMatch> url_at(const std::u32string& line, std::size_t column) {
  std::size_t from = 0;
  while (true) {
    std::size_t at = line.find(U"http", from);
    if (at == std::u32string::npos) return std::nullopt;
    // Moves past this "http" whatever the outcome, so the search always ends and a later URL on
    // the line can still match.
    from = at + 4;
    std::u32string_view rest(line.data() + at, line.size() - at);
    if (!rest.starts_with(U"https://") && !rest.starts_with(U"http://")) continue;
    std::size_t end = at;
    while (end < line.size() && !is_whitespace(line[end]) && !is_stop(line[end])) ++end;
    std::u32string text = trim(std::u32string_view(line.data() + at, end - at), false);
    if (at <= column && column < at + text.size() && utf8_len(text) > 8)
      return UrlMatch{at, at + text.size(), to_utf8(text)};
  }
}

// Braces are balanced for paths but not for URLs, where url_at leaves a trailing "}" in place.
std::u32string trim_trailing(std::u32string_view chars) { return trim(chars, true); }

std::tuple<std::u32string, std::optional<std::uint32_t>, std::optional<std::uint32_t>> split_line_col(
    std::u32string_view chars) {
  // Digits from `i` up to the end or a colon: their end, or none.
  auto digits_to = [&](std::size_t i) -> std::optional<std::size_t> {
    std::size_t j = i;
    while (j < chars.size() && is_digit(chars[j])) ++j;
    if (j == i) return std::nullopt;
    if (j < chars.size() && chars[j] != ':') return std::nullopt;
    return j;
  };
  // Starts at 1 so that the path is never empty. The first colon followed by a number that runs to
  // the end or to another colon decides: "a.cpp:12:5" gives a.cpp, 12 and 5, while "a:b" stays
  // whole.
  for (std::size_t i = 1; i < chars.size(); ++i) {
    if (chars[i] != ':') continue;
    auto end = digits_to(i + 1);
    if (!end) continue;
    std::u32string path(chars.substr(0, i));
    // A number too large for 32 bits leaves the line unset, but the suffix is still cut from the
    // path.
    auto line = parse_u32(chars.substr(i + 1, *end - i - 1));
    std::optional<std::uint32_t> column;
    if (*end < chars.size()) {
      if (auto cend = digits_to(*end + 1)) column = parse_u32(chars.substr(*end + 1, *cend - *end - 1));
    }
    return {path, line, column};
  }
  return {std::u32string(chars), std::nullopt, std::nullopt};
}

bool is_path_like(std::u32string_view t) {
  if (t.size() < 2) return false;
  if (t.starts_with(U"//")) return false;
  if (t[0] == '/') return true;
  if (t.starts_with(U"~/")) return t != U"~/";
  if (t.starts_with(U"./") || t.starts_with(U"../"))
    return std::any_of(t.begin(), t.end(), [](char32_t c) { return c != '.' && c != '/'; });
  if (t.find(U'/') == std::u32string_view::npos || t.find(U"//") != std::u32string_view::npos) return false;
  auto name_char = [](char32_t c) { return is_ascii_alnum(c) || c == '+' || c == '-' || c == '.' || c == '_' || c == '@'; };
  if (!name_char(t[0])) return false;
  bool letter = false;
  for (char32_t c : t) {
    if (!name_char(c) && c != '/') return false;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) letter = true;
  }
  return letter;
}

// Looks for a path behind a prefix: in "file=src/a.cpp" the separator is at 4 and the result is 5,
// an index into the token. The first separator followed by a path wins.
std::optional<std::size_t> path_after_separator(std::u32string_view token, std::size_t from) {
  for (std::size_t i = from; i < token.size(); ++i) {
    if (!is_separator(token[i])) continue;
    auto [path, line, column] = split_line_col(trim_trailing(token.substr(i + 1)));
    if (is_path_like(path)) return i + 1;
  }
  return std::nullopt;
}

std::vector<PathCandidate> path_candidates(const std::u32string& line) {
  std::vector<std::pair<std::size_t, std::size_t>> urls;
  for (std::size_t i = 0; i < line.size();) {
    if (auto m = url_at(line, i)) {
      urls.emplace_back(m->start, m->end);
      // Jumps to the end of the match, since its other columns would find the same URL again.
      i = std::max(i + 1, m->end);
    } else {
      ++i;
    }
  }
  std::vector<PathCandidate> out;
  for (std::size_t i = 0; i < line.size();) {
    if (is_whitespace(line[i]) || is_stop(line[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < line.size() && !is_whitespace(line[end]) && !is_stop(line[end])) ++end;
    std::u32string_view token(line.data() + i, end - i);
    std::size_t k = 0;
    while (k < token.size() && is_separator(token[k])) ++k;
    // Leading separators are skipped before trimming, so in "(src/a.cpp:3)" the opening bracket no
    // longer balances the closing one and both go.
    std::u32string trimmed = trim_trailing(token.substr(k));
    auto split = split_line_col(trimmed);
    bool ok = is_path_like(std::get<0>(split));
    if (!ok) {
      if (auto at = path_after_separator(token, k)) {
        k = *at;
        trimmed = trim_trailing(token.substr(k));
        split = split_line_col(trimmed);
        ok = true;
      }
    }
    if (ok) {
      // The range covers the line and column suffix as well, although the returned path does not
      // contain it.
      std::size_t start = i + k, stop = start + trimmed.size();
      // Both ranges are half-open, so a path that merely touches a URL is kept and one inside it
      // is dropped.
      bool overlaps = std::any_of(urls.begin(), urls.end(), [&](auto u) { return start < u.second && u.first < stop; });
      if (!overlaps) out.push_back({to_utf8(std::get<0>(split)), std::get<1>(split), std::get<2>(split), start, stop});
    }
    i = end;
  }
  return out;
}

bool is_web_url(std::string_view uri) {
  auto starts = [&](std::string_view scheme) {
    // Something must follow the scheme. The scheme passed in has to be lower case, because only
    // the URI's characters are lowered.
    if (uri.size() <= scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(uri[i])) != scheme[i]) return false;
    return true;
  };
  return starts("http://") || starts("https://") || starts("mailto:");
}

std::optional<std::string> file_url_path(std::string_view uri) {
  if (!uri.starts_with("file://")) return std::nullopt;
  std::string_view rest = uri.substr(7);
  std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view host = rest.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::nullopt;
  std::string_view path = rest.substr(slash);
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    // "%20" becomes 2 * 16 + 0 = 32, a space. An escape that is cut short or not hexadecimal stays
    // as literal text.
    if (path[i] == '%' && i + 2 < path.size()) {
      int hi = hex_value(path[i + 1]), lo = hex_value(path[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += path[i];
  }
  // Checked after decoding, because escapes can produce bytes that are not UTF-8. The root "/"
  // alone gives none.
  if (out.size() < 2 || !valid_utf8(out)) return std::nullopt;
  return out;
}

}  // namespace terminal_input
