// Operating system commands: title, colour table, hyperlinks and clipboard.

#include "terminal_impl.h"

namespace term {

namespace {

// Emits four characters for each three input bytes and pads the tail with '=', so the output
// length is a multiple of four; the reserve computes exactly that length.
std::string base64_encode(std::string_view in) {
  static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    // The uint8_t casts matter where char is signed: a byte of 0x80 or more would sign-extend and
    // spoil the bits above it.
    uint32_t v = uint32_t(uint8_t(in[i])) << 16 | uint32_t(uint8_t(in[i + 1])) << 8 | uint8_t(in[i + 2]);
    out += k[v >> 18];
    out += k[(v >> 12) & 63];
    out += k[(v >> 6) & 63];
    out += k[v & 63];
  }
  // One or two bytes are left over. A lone 'A' (0x41) gives index 16 twice, hence "QQ==".
  if (i < in.size()) {
    uint32_t v = uint32_t(uint8_t(in[i])) << 16;
    if (i + 1 < in.size()) v |= uint32_t(uint8_t(in[i + 1])) << 8;
    out += k[v >> 18];
    out += k[(v >> 12) & 63];
    out += i + 1 < in.size() ? k[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Gathers six bits per character and emits a byte whenever eight are there. It stops at the first
// '=' and ignores what follows, and padding is not required. Any character outside the alphabet,
// white space included, fails the whole input.
std::optional<std::string> base64_decode(std::string_view in) {
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (char ch : in) {
    int v;
    if (ch >= 'A' && ch <= 'Z') v = ch - 'A';
    else if (ch >= 'a' && ch <= 'z') v = ch - 'a' + 26;
    else if (ch >= '0' && ch <= '9') v = ch - '0' + 52;
    else if (ch == '+') v = 62;
    else if (ch == '/') v = 63;
    else if (ch == '=') break;
    else return std::nullopt;
    acc = (acc << 6) | uint32_t(v);
    bits += 6;
    // At most six bits wait between characters, so one byte per step is enough. For "QQ", acc is
    // 1040 with 12 bits; shifting out 4 gives 65, 'A', and the 4 bits left are dropped. Older bits
    // stay in acc but the mask hides them.
    if (bits >= 8) {
      bits -= 8;
      out += char((acc >> bits) & 0xff);
    }
  }
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One colour channel of 1 to 4 hex digits, scaled to 8 bits.
std::optional<uint8_t> hex_channel(std::string_view s) {
  if (s.empty() || s.size() > 4) return std::nullopt;
  uint32_t v = 0;
  for (char c : s) {
    int h = hex_value(c);
    if (h < 0) return std::nullopt;
    v = v * 16 + uint32_t(h);
  }
  // The largest value for this many digits maps to 255, and adding max / 2 rounds to nearest. "8"
  // gives (8 * 255 + 7) / 15 = 136, and "ffff" gives 255. Four digits times 255 still fit in 32
  // bits.
  uint32_t max = (1u << (4 * s.size())) - 1;
  return uint8_t((v * 255 + max / 2) / max);
}

// "rgb:r/g/b" or "#rgb" forms.
std::optional<Rgb> parse_color_spec(std::string_view s) {
  if (s.substr(0, 4) == "rgb:") {
    s.remove_prefix(4);
    size_t a = s.find('/');
    if (a == std::string_view::npos) return std::nullopt;
    size_t b = s.find('/', a + 1);
    if (b == std::string_view::npos) return std::nullopt;
    // The channels may differ in length, as each is scaled by its own digit count. A further '/'
    // lands in the last one and is refused as no hex digit.
    auto r = hex_channel(s.substr(0, a)), g = hex_channel(s.substr(a + 1, b - a - 1)),
         bl = hex_channel(s.substr(b + 1));
    if (!r || !g || !bl) return std::nullopt;
    return Rgb{*r, *g, *bl};
  }
  if (!s.empty() && s[0] == '#') {
    s.remove_prefix(1);
    if (s.empty() || s.size() % 3 != 0 || s.size() > 12) return std::nullopt;
    size_t n = s.size() / 3;
    auto r = hex_channel(s.substr(0, n)), g = hex_channel(s.substr(n, n)), b = hex_channel(s.substr(2 * n, n));
    if (!r || !g || !b) return std::nullopt;
    // "#" forms keep the high bits rather than scaling.
    auto hi = [n](std::string_view d) {
      uint32_t v = 0;
      for (char c : d) v = v * 16 + uint32_t(hex_value(c));
      // hex_channel has already vetted the digits, so hex_value cannot be -1 here. With three
      // digits, 0xabc >> 4 is 0xab; a single digit is doubled, 0xa * 17 being 0xaa.
      return uint8_t(n >= 2 ? v >> (4 * (n - 2)) : v * 17);
    };
    return Rgb{hi(s.substr(0, n)), hi(s.substr(n, n)), hi(s.substr(2 * n, n))};
  }
  return std::nullopt;
}

// Decimal digits only, no sign or space. The limit of nine digits keeps the value below 10^9, so
// it cannot overflow.
std::optional<size_t> parse_number(std::string_view s) {
  if (s.empty() || s.size() > 9) return std::nullopt;
  size_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + size_t(c - '0');
  }
  return v;
}

// Writes each channel's byte twice to make 16 bits: 0x80 becomes 8080, which hex_channel scales
// back to 0x80. The prefix brings its own trailing ';', and the reply ends the way the request
// did, with BEL or ST.
std::string color_answer(std::string_view prefix, Rgb c, bool bell) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "rgb:%02x%02x/%02x%02x/%02x%02x", c.r, c.r, c.g, c.g, c.b, c.b);
  std::string out = "\x1b]";
  out += prefix;
  out += buf;
  out += bell ? "\x07" : "\x1b\\";
  return out;
}

}  // namespace

void TerminalImpl::osc_dispatch(std::string_view data, bool bell) {
  size_t semi = data.find(';');
  auto num = parse_number(data.substr(0, semi));
  if (!num) return;
  std::string_view rest = semi == std::string_view::npos ? std::string_view() : data.substr(semi + 1);
  switch (*num) {
    case 0:
    case 2:
      // "2;" sets an empty title, while a bare "2" changes nothing.
      if (semi == std::string_view::npos) return;
      title.assign(rest.substr(0, 4096));
      if (listener) listener->set_title(title);
      return;
    case 4: osc_palette(rest, bell); return;
    case 8: osc_hyperlink(rest); return;
    case 10: case 11: case 12: osc_dynamic(*num, rest, bell); return;
    case 52: osc_clipboard(rest, bell); return;
    case 104:
      // With no list the 256 palette entries are reset, but not the foreground, background and
      // cursor colours, which have their own commands. In a list, bad or out-of-range items are
      // skipped.
      if (rest.empty()) {
        for (size_t i = 0; i < 256; ++i) colors[i].reset();
      } else {
        while (!rest.empty()) {
          size_t s = rest.find(';');
          if (auto i = parse_number(rest.substr(0, s)); i && *i < 256) colors[*i].reset();
          rest = s == std::string_view::npos ? std::string_view() : rest.substr(s + 1);
        }
      }
      damage_all();
      return;
    case 110: colors[kForeground].reset(); damage_all(); return;
    case 111: colors[kBackground].reset(); damage_all(); return;
    case 112: colors[kCursorColor].reset(); damage_all(); return;
    default: return;
  }
}

// Takes index;spec pairs, so one command can set or query several entries. An index without a spec
// ends the loop.
void TerminalImpl::osc_palette(std::string_view rest, bool bell) {
  while (!rest.empty()) {
    size_t a = rest.find(';');
    if (a == std::string_view::npos) return;
    size_t b = rest.find(';', a + 1);
    auto index = parse_number(rest.substr(0, a));
    std::string_view spec = rest.substr(a + 1, b == std::string_view::npos ? std::string_view::npos : b - a - 1);
    // Moves on before the index is checked, so that the continue below goes to the next pair
    // instead of looping on this one.
    rest = b == std::string_view::npos ? std::string_view() : rest.substr(b + 1);
    if (!index || *index >= 256) continue;
    size_t i = *index;
    if (spec == "?") {
      if (listener) {
        // The callback holds copies of the index and terminator, so it does not depend on this
        // call's locals.
        listener->color_request(i, [i, bell](Rgb c) {
          return color_answer("4;" + std::to_string(i) + ";", c, bell);
        });
      }
    } else if (auto c = parse_color_spec(spec)) {
      colors[i] = *c;
      damage_all();
    }
  }
}

// Each further spec applies to the next number: 10 with "#fff;#000" sets the foreground, then the
// background. A spec that does not parse, such as an empty one, leaves its colour alone but still
// uses up its number; anything after 12 is ignored.
void TerminalImpl::osc_dynamic(size_t first, std::string_view rest, bool bell) {
  size_t n = first;
  while (n <= 12) {
    size_t s = rest.find(';');
    std::string_view spec = rest.substr(0, s);
    size_t slot = n == 10 ? kForeground : n == 11 ? kBackground : kCursorColor;
    if (spec == "?") {
      if (listener) {
        std::string prefix = std::to_string(n) + ";";
        listener->color_request(slot, [prefix, bell](Rgb c) { return color_answer(prefix, c, bell); });
      }
    } else if (auto c = parse_color_spec(spec)) {
      colors[slot] = *c;
      damage_all();
    }
    if (s == std::string_view::npos) break;
    rest = rest.substr(s + 1);
    ++n;
  }
}

void TerminalImpl::osc_hyperlink(std::string_view rest) {
  size_t s = rest.find(';');
  if (s == std::string_view::npos) return;
  // Splits at the first ';' only, so a URI may contain more of them.
  std::string_view params = rest.substr(0, s), uri = rest.substr(s + 1);
  // An empty URI closes the current link. One that is too long does so too, so that the text after
  // it does not carry the previous link.
  if (uri.empty() || uri.size() > kMaxUriBytes) {
    cur.pen.hyperlink.reset();
    return;
  }
  std::string id;
  while (!params.empty()) {
    size_t c = params.find(':');
    std::string_view kv = params.substr(0, c);
    if (kv.substr(0, 3) == "id=") id.assign(kv.substr(3, 256));
    params = c == std::string_view::npos ? std::string_view() : params.substr(c + 1);
  }
  // The parser drops bytes below 0x20 from these strings, so an id given by a program cannot begin
  // with \x01 and clash with a generated one.
  if (id.empty()) id = "\x01" + std::to_string(++link_counter);  // unique to this link
  auto link = std::make_shared<Hyperlink>();
  link->id = std::move(id);
  link->uri.assign(uri);
  cur.pen.hyperlink = std::move(link);
}

void TerminalImpl::osc_clipboard(std::string_view rest, bool bell) {
  size_t s = rest.find(';');
  if (s == std::string_view::npos) return;
  std::string_view targets = rest.substr(0, s), payload = rest.substr(s + 1);
  char target = 'c';
  // The first recognised target letter wins and the rest are ignored; with none, 'c' is used.
  for (char t : targets) {
    if (std::strchr("cpqs01234567", t) != nullptr) {
      target = t;
      break;
    }
  }
  if (!listener || settings.osc52 == ClipboardMode::Disabled) return;
  if (payload == "?") {
    // Reading needs CopyPaste; the other enabled modes get as far as storing only.
    if (settings.osc52 != ClipboardMode::CopyPaste) return;
    listener->clipboard_load(target, [target, bell](std::string_view text) {
      std::string out = "\x1b]52;";
      out += target;
      out += ';';
      out += base64_encode(text);
      out += bell ? "\x07" : "\x1b\\";
      return out;
    });
    return;
  }
  // Text that is not valid base64 stores nothing, whereas an empty payload decodes to an empty
  // string, which is passed on.
  if (auto text = base64_decode(payload)) listener->clipboard_store(target, *text);
}

}  // namespace term
