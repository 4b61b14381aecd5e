/*
 * Turns pasted text into a PairRequest, or into an error with a sentence for the user.
 * parse_pairing_text trims the text and then either hands a link to parse_link or splits an
 * address from its code. Both paths go through parse_code and normalize_host_url, so later code
 * sees one form of each. White space is recognised by decoding UTF-8, since pasted text may
 * contain non-ASCII spaces.
 */
#include "hosts/pair_link.h"

#include <cstdint>

#include "remote/text.h"

namespace corvex::remote::pair {
namespace {

constexpr const char* kBadCode = "A pairing code is ten letters and digits, like ABCDE-FGHJK";

// Zero-width characters such as U+200B are not counted as spaces, and neither is the 0xFFFFFFFF
// that next_char gives for an invalid byte.
bool is_unicode_space(uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes one UTF-8 sequence at `i`; an invalid byte counts as one character that is no space.
uint32_t next_char(std::string_view s, size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  // The lead byte gives the length, and 0 marks a byte that cannot start a character. For C2 A0,
  // C2 >> 5 is 6, so the length is 2; the bits 02 and 20 combine to A0, the no-break space.
  size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFFFFFF;
  }
  uint32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (size_t k = 1; k < len; ++k) {
    auto cb = static_cast<unsigned char>(s[i + k]);
    // Only the lead byte is skipped, so the byte that broke the sequence is read again as a start
    // of its own. Each path advances `i` by at least one, which is what ends the callers' loops.
    if ((cb & 0xC0) != 0x80) {
      ++i;
      return 0xFFFFFFFF;
    }
    c = (c << 6) | (cb & 0x3F);
  }
  i += len;
  return c;
}

bool valid_utf8(std::string_view s) { return utf8_lossy(s) == s; }

// The pieces are views into `s` and must not outlive its text. Runs of spaces produce no empty
// pieces.
std::vector<std::string_view> split_unicode_spaces(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0, start = 0;
  bool in_token = false;
  while (i < s.size()) {
    size_t at = i;
    bool space = is_unicode_space(next_char(s, i));
    if (space && in_token) {
      out.push_back(s.substr(start, at - start));
      in_token = false;
    } else if (!space && !in_token) {
      start = at;
      in_token = true;
    }
  }
  if (in_token) out.push_back(s.substr(start));
  return out;
}

std::string_view strip_trailing_slashes(std::string_view s) {
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  return s;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes form style: "a%2Bb+c" becomes "a+b c". A plus sign inside a base64 key must therefore
// arrive as %2B, or it turns into a space.
Result<std::string> decode_value(std::string_view v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    char c = v[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      // An escape needs the percent sign and two more characters, so "%4" at the end is refused
      // before v[i + 2] is read.
      if (v.size() - i < 3) return fail("A broken %-escape in the link");
      int hi = hex_digit(v[i + 1]), lo = hex_digit(v[i + 2]);
      if (hi < 0 || lo < 0) return fail("A broken %-escape in the link");
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += c;
    }
  }
  // Checked on the whole result, because one character may span several escapes, as in %C3%A9.
  if (!valid_utf8(out)) return fail("The link is not UTF-8");
  return out;
}

Result<PairRequest> parse_link(std::string_view text) {
  std::string_view rest;
  if (text.substr(0, 9) == "corvex://" || text.substr(0, 9) == "CORVEX://")
    rest = text.substr(9);
  else
    return fail("Not a corvex:// link");
  auto q = rest.find('?');
  if (q == std::string_view::npos) return fail("This link has no pairing details");
  if (strip_trailing_slashes(rest.substr(0, q)) != "pair") return fail("Not a pairing link");
  std::string_view query = rest.substr(q + 1);

  PairRequest req;
  std::optional<std::string> version;
  bool have_code = false;
  size_t pos = 0;
  while (true) {
    auto amp = query.find('&', pos);
    std::string_view piece = query.substr(pos, amp == std::string_view::npos ? std::string_view::npos : amp - pos);
    auto eq = piece.find('=');
    std::string_view key = piece.substr(0, eq);
    std::string_view raw = eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
    // Decoding comes before the key is looked at, so a broken escape fails the link even in a
    // parameter that is otherwise ignored. Repeated "url" parameters add up in order; for the
    // other keys the last one wins.
    auto value = decode_value(raw);
    if (!value) return value.error();
    if (key == "v") {
      version = *value;
    } else if (key == "url") {
      auto url = normalize_host_url(*value);
      if (!url) return url.error();
      req.urls.push_back(std::move(*url));
    } else if (key == "key") {
      req.key = *value;
    } else if (key == "name") {
      req.name = *value;
    } else if (key == "code") {
      auto code = parse_code(*value);
      if (!code) return code.error();
      req.code = std::move(*code);
      have_code = true;
    } else if (key == "relay") {
      req.relay = std::string(strip_trailing_slashes(*value));
    } else if (key == "server") {
      req.server = *value;
    }
    if (amp == std::string_view::npos) break;
    pos = amp + 1;
  }
  // A link without "v" fails here as well, since an unset optional differs from "1".
  if (version != "1") return fail("This pairing link needs a newer corvex desktop");
  if (!have_code) return fail("This link has no pairing code");
  // A link may leave out addresses when it gives both a key and a relay.
  if (req.urls.empty() && !(req.key && req.relay)) return fail("This link names no way to reach the host");
  return req;
}

}  // namespace

std::string_view trim_unicode(std::string_view text) {
  // `start` equal to the text's size means that no visible character was found yet. `end` moves
  // past each one, so spaces inside the text are kept.
  size_t i = 0, start = text.size(), end = 0;
  while (i < text.size()) {
    size_t at = i;
    if (!is_unicode_space(next_char(text, i))) {
      if (start == text.size()) start = at;
      end = i;
    }
  }
  if (start == text.size()) return {};
  return text.substr(start, end - start);
}

// The slashes are not required, so "corvex:pair" counts as a link and gets a message about links,
// not one about a missing code.
bool is_link(std::string_view text) {
  auto t = ascii_lower(trim_unicode(text));
  return t.size() >= 7 && t.compare(0, 7, "corvex:") == 0;
}

std::string normalize_code_text(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t at = i;
    uint32_t c = next_char(text, i);
    if (is_unicode_space(c) || c == '-') continue;
    if (c < 0x80) {
      char ch = static_cast<char>(c);
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
      if (ch == 'I' || ch == 'L') ch = '1';
      if (ch == 'O') ch = '0';
      out += ch;
    } else {
      // Non-ASCII characters are kept, not dropped, so that parse_code refuses the text.
      out.append(text.substr(at, i - at));
    }
  }
  return out;
}

// The length is tested after hyphens and spaces are gone. I, L and O were already mapped to
// digits, so U is the one letter the alphabet still refuses.
Result<std::string> parse_code(std::string_view text) {
  std::string code = normalize_code_text(text);
  if (code.size() != 10) return fail(kBadCode);
  for (char c : code)
    if (kCodeAlphabet.find(c) == std::string_view::npos) return fail(kBadCode);
  return code;
}

Result<std::string> normalize_host_url(std::string_view text) {
  std::string url(strip_trailing_slashes(text));
  if (url.find("://") == std::string::npos) url = "http://" + url;
  std::string lower = ascii_lower(url);
  bool scheme_ok = lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
  auto sep = lower.find("://");
  auto after = lower.substr(sep + 3);
  auto next = after.find("://");
  if (!scheme_ok || after.substr(0, next).empty()) return fail(url + " is not an http:// or https:// address");
  return url;
}

Result<PairRequest> parse_pairing_text(std::string_view text) {
  std::string_view trimmed = trim_unicode(text);
  if (is_link(trimmed)) return parse_link(trimmed);

  auto tokens = split_unicode_spaces(trimmed);
  if (tokens.empty()) return fail("Paste a corvex:// link, or a host URL followed by its code");
  if (tokens.size() == 1)
    return fail("Add the pairing code after the URL, like http://192.168.1.20:4780 ABCDE-FGHJK");
  // Everything after the address is joined, so a code typed as "ABCDE FGHJK" works. It is checked
  // before the address, so its message is shown first when both are wrong.
  std::string code_text;
  for (size_t i = 1; i < tokens.size(); ++i) code_text.append(tokens[i]);
  auto code = parse_code(code_text);
  if (!code) return code.error();
  auto url = normalize_host_url(tokens[0]);
  if (!url) return url.error();
  PairRequest req;
  req.code = std::move(*code);
  req.urls.push_back(std::move(*url));
  return req;
}

}  // namespace corvex::remote::pair
