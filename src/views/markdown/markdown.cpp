#include "views/markdown/markdown.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

#include "api/client.h"
#include "gui/app.h"
#include "gui/image/image_cache.h"
#include "gui/image/image_decoder.h"
#include "state/image_format.h"
#include "gui/lists.h"
#include "gui/window.h"
#include "json/json.h"
#include "state/documents/written_files.h"
#include "state/markdown/forge_markdown.h"
#include "state/markdown/front_matter.h"
#include "state/shell_prefs.h"
#include "theme/palette.h"
#include "views/markdown/doc.h"
#include "views/markdown/fetch.h"
#include "views/ui/icons.h"
#include "views/ui/markdown_hooks.h"
#include "views/ui/placeholders.h"

namespace forge_text {
namespace {

using markdown_doc::Block;
using markdown_doc::BlockKind;

// In bytes. Longer code is drawn plain at once and is never sent to the hub for colouring.
constexpr std::size_t kMaxColouredCode = 8192;
// Conversions and parsed documents are kept for texts seen lately; a streaming chat message makes
// a new text at every token, so an unbounded cache would grow with every message.
constexpr std::size_t kConversionCacheEntries = 2048;
constexpr std::size_t kParsedCacheEntries = 256;
// Table rows wider than this draw their first columns and an ellipsis: a hostile table of
// thousands of columns stays one row of bounded cost.
constexpr std::size_t kMaxColumns = 64;

// The zoom is a percentage, so 100 leaves a size as it is and 13 px at 150 becomes 19.5.
float zoomed(float px) { return px * static_cast<float>(state::zoom::current()) / 100.0f; }
gui::Pixels zpx(float px) { return gui::px(zoomed(px)); }

// A small least-recently-used map behind one mutex, held only for a lookup or an insert.
template <class V>
class LruCache {
 public:
  // The front of order_ is the key used last. Each map entry holds an iterator to its key's node
  // in that list, so both containers must change together under the lock.
  explicit LruCache(std::size_t cap) : cap_(cap) {}
  std::optional<V> get(std::uint64_t key) {
    std::lock_guard lock(mutex_);
    auto it = map_.find(key);
    if (it == map_.end()) return std::nullopt;
    // Splicing relinks the node without copying it, so the iterator stored in the map stays valid.
    order_.splice(order_.begin(), order_, it->second.second);
    return it->second.first;
  }
  void put(std::uint64_t key, V value) {
    std::lock_guard lock(mutex_);
    auto it = map_.find(key);
    if (it != map_.end()) {
      it->second.first = std::move(value);
      order_.splice(order_.begin(), order_, it->second.second);
      return;
    }
    order_.push_front(key);
    map_.emplace(key, std::make_pair(std::move(value), order_.begin()));
    // The new key is already at the front here, so with a cap of at least one the entry just added
    // is not the one that goes.
    while (map_.size() > cap_) {
      // The map entry goes first because its key is read from the list node that the next line
      // destroys.
      map_.erase(order_.back());
      order_.pop_back();
    }
  }
  std::size_t size() {
    std::lock_guard lock(mutex_);
    return map_.size();
  }

 private:
  std::mutex mutex_;
  std::size_t cap_;
  std::list<std::uint64_t> order_;
  std::unordered_map<std::uint64_t, std::pair<V, std::list<std::uint64_t>::iterator>> map_;
};

// Holds both the conversions of markdown_for and the front matter previews of preview_markdown,
// whose keys hash more texts. It is allocated once and never destroyed, so work that finishes
// during exit still finds it.
LruCache<std::shared_ptr<const std::string>>& conversions() {
  static auto* c = new LruCache<std::shared_ptr<const std::string>>(kConversionCacheEntries);
  return *c;
}
// Keyed by the hash of the converted markdown, not of the text it came from, so two sources that
// convert alike share one document.
LruCache<std::shared_ptr<const markdown_doc::Document>>& parsed() {
  static auto* c = new LruCache<std::shared_ptr<const markdown_doc::Document>>(kParsedCacheEntries);
  return *c;
}

// The expanded collapsible blocks, by details_key. A key that is absent means closed, which is how
// a block starts.
struct OpenDetails {
  std::mutex mutex;
  std::set<std::uint64_t> keys;
};
OpenDetails& open_details() {
  static auto* d = new OpenDetails();
  return *d;
}

// A caller that passes a hash must pass text_hash of this same markdown; a different one would
// file the document under another text. Passing it saves reading a long text again just to hash
// it.
std::shared_ptr<const markdown_doc::Document> document_for(const std::string& markdown,
                                                           std::optional<std::uint64_t> hash = std::nullopt) {
  std::uint64_t key = hash ? *hash : text_hash({markdown});
  if (auto d = parsed().get(key)) return *d;
  auto doc = markdown_doc::parse(markdown);
  parsed().put(key, doc);
  return doc;
}

// A case-sensitive test of the prefix only; the rest of the address is not looked at.
bool is_web_or_mail(std::string_view t) {
  return t.rfind("http://", 0) == 0 || t.rfind("https://", 0) == 0 || t.rfind("mailto:", 0) == 0;
}

// What the blocks of one rendered text share. Click handlers copy it, and the shared pointer keeps
// the link handler alive after the render call has returned.
struct RenderCx {
  std::string id;
  std::shared_ptr<LinkHandler> on_link;
};

// A caller's handler receives each target as written, relative ones included. Without a handler
// only web and mail targets open, and a click on another target does nothing.
void follow(const RenderCx& rc, const std::string& target, gui::Window& w, gui::App& cx) {
  if (rc.on_link && *rc.on_link) {
    (*rc.on_link)(target, w, cx);
  } else if (is_web_or_mail(target)) {
    cx.platform().open_url(target);
  }
}


// 15 MiB, passed to fetch_web_image as the limit at which the transfer stops.
constexpr std::size_t kMaxWebImageBytes = 15u << 20;

// One cache of decoded pictures with a budget of 128 MiB, shared by the fetches that fill it and
// the renders that read it.
gui::ImageCache& image_cache() {
  static auto* c = new gui::ImageCache(128u << 20);
  return *c;
}

// Runs inside the fetch, after the download. The key must be the one image_element looks up later,
// or the picture decoded here would not be found and the render would decode it again.
corvex::Result<FetchedBlock> picture_of(std::string bytes, const std::string& what, const std::string& key) {
  auto data = std::make_shared<std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
  // Bytes of no known picture format become a failure with a message, so an error page served in
  // place of a picture is reported as such.
  if (!ui::sniff_image_format(*data)) return corvex::Error("not an image: " + what);
  // Decoded here, off the main thread; the render finds it in the image cache.
  std::shared_ptr<const std::vector<std::uint8_t>> shared = data;
  (void)image_cache().get(key, [shared]() -> std::optional<gui::Bytes> { return gui::Bytes(shared); });
  // The encoded bytes are kept beside the decoded picture, so that a render can decode again when
  // the image cache has dropped it.
  auto img = std::make_shared<FetchedImage>();
  img->bytes = std::move(data);
  return FetchedBlock(std::shared_ptr<const FetchedImage>(std::move(img)));
}

// Draws one of three things: the picture, an empty element while it is pending, or the reason it
// failed as small text. The index keeps the ids of several pictures in one paragraph apart.
gui::AnyElement image_element(gui::Window& w, gui::App& cx, const std::string& url, std::size_t ix, const std::string& id) {
  const theme::ThemePalette& pal = theme::palette();
  std::string eid = id + "-img" + std::to_string(ix);
  auto failed = [&](const std::string& text) {
    return gui::AnyElement(gui::div().id(eid + "-failed").text_size(zpx(12)).text_color(pal.fg_subtle).child(text));
  };
  ImageAddress a = classify_image(url);
  if (a.kind == ImageAddress::Kind::Unsupported) return failed("unsupported image: " + url);
  auto client = diagram_client();
  // Files beside a pane come from the hub, so without a client nothing is consulted and no failure
  // is stored; the first draw after the client is set starts the fetch. Web pictures do not need
  // the client.
  if (a.kind == ImageAddress::Kind::Asset && !client) return gui::AnyElement(gui::div().id(eid + "-pending"));
  std::string key = "img:" + url;
  Consulted c = consult(key, cx.now());
  if (c.start) {
    // The closure captures copies because it runs after this frame, when the caller's strings may
    // be gone.
    fetch_in_background(key, [client, a, url, key]() -> corvex::Result<FetchedBlock> {
        if (a.kind == ImageAddress::Kind::Asset) {
          auto r = client->get_pane_file_asset(a.pane, a.path);
          if (!r.ok()) return corvex::Error(r.error().message);
          return picture_of(std::move(r->bytes), a.path, key);
        }
        auto r = fetch_web_image(url, kMaxWebImageBytes);
        if (!r.ok()) return corvex::Error(r.error().message);
        return picture_of(std::move(r.value()), url, key);
      }, w, cx);
    return gui::AnyElement(gui::div().id(eid + "-pending"));
  }
  if (!c.state || c.state->kind == FetchState::Kind::Pending) return gui::AnyElement(gui::div().id(eid + "-pending"));
  if (c.state->kind == FetchState::Kind::Failed) return failed(c.state->message);
  // The cache stores several kinds of block in one variant, so the kind is checked before use.
  auto* p = std::get_if<std::shared_ptr<const FetchedImage>>(&c.state->block);
  if (!p || !*p) return gui::AnyElement(gui::div().id(eid + "-pending"));
  auto bytes = (*p)->bytes;
  // Normally finds what picture_of decoded. The result of that first decoding was ignored there,
  // so a picture that cannot be decoded is reported here.
  gui::ImageResult decoded = image_cache().get(key, [bytes]() -> std::optional<gui::Bytes> { return gui::Bytes(bytes); });
  if (!decoded.ok()) return failed(decoded.error().message);
  const auto& img = decoded.value();
  float width = static_cast<float>(img->size.width), height = static_cast<float>(img->size.height);
  // Wide pictures shrink to 720 px with their proportions kept: 1440 by 900 gives a scale of 0.5
  // and a box of 720 by 450 before zoom. Smaller ones are not enlarged.
  float scale = width > 720.0f ? 720.0f / width : 1.0f;
  return gui::AnyElement(gui::div().id(eid).w(zpx(width * scale)).h(zpx(height * scale)).max_w(gui::relative(1)).child(gui::img(img).size_full()));
}

// Turns a text and its marked spans into styled runs laid end to end. Spans are byte ranges and
// must come in order without overlapping, since each run starts where the one before it ended.
gui::AnyElement inline_text(const RenderCx& rc, const markdown_doc::Inline& in, const std::string& id) {
  const theme::ThemePalette& pal = theme::palette();
  // A text element draws one hard line, so a text with hard breaks is a column of its lines, each
  // keeping the marks and links of its part.
  if (std::size_t nl = in.text.find('\n'); nl != std::string::npos) {
    auto col = gui::div().flex().flex_col();
    std::size_t from = 0, n = 0;
    while (true) {
      std::size_t to = nl == std::string::npos ? in.text.size() : nl;
      markdown_doc::Inline line;
      line.text = in.text.substr(from, to - from);
      line.links = in.links;
      for (const markdown_doc::Span& sp : in.spans) {
        // Clips the span to this line and shifts it to the line's own start. For "ab" and "cd"
        // with a break between and a span of 1 to 4, the first line gets 1 to 2 and the second,
        // which starts at 3, gets 0 to 1.
        std::size_t a = std::max(sp.start, from), b = std::min(sp.end, to);
        if (a < b) line.spans.push_back(markdown_doc::Span{a - from, b - from, sp.flags, sp.link});
      }
      // An empty line keeps its height.
      if (line.text.empty()) line.text = " ";
      // The line holds no break any more, so this call goes one level deep and no further. The
      // numbered suffix keeps the ids of clickable lines distinct.
      col = std::move(col).child(inline_text(rc, line, id + "-l" + std::to_string(n++)));
      if (nl == std::string::npos) break;
      from = nl + 1;
      nl = in.text.find('\n', from);
    }
    return gui::AnyElement(std::move(col));
  }
  std::vector<gui::TextRun> runs;
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  std::vector<std::string> targets;
  std::size_t at = 0;
  // Fills the gap before a span, or after the last one, with an unstyled run, so that the run
  // lengths add up to the length of the text.
  auto plain_to = [&](std::size_t end) {
    if (end > at) {
      gui::TextRun r;
      r.len = end - at;
      runs.push_back(r);
    }
    at = end;
  };
  for (const markdown_doc::Span& s : in.spans) {
    plain_to(s.start);
    gui::TextRun r;
    r.len = s.end - s.start;
    if (s.flags & markdown_doc::kBold) r.weight = gui::FontWeight::Semibold;
    if (s.flags & markdown_doc::kItalic) r.style = gui::FontStyle::Italic;
    if (s.flags & markdown_doc::kCode) {
      r.family = gui::SharedString("JetBrainsMono Nerd Font");
      r.background = pal.control;
      r.color = pal.fg;
    }
    if (s.flags & markdown_doc::kStrike) r.strikethrough = gui::UnderlineStyle{};
    if (s.flags & markdown_doc::kImage) {
      r.style = gui::FontStyle::Italic;
      r.color = pal.fg_subtle;
    }
    // A link index that is negative or past the list leaves the text without link colour and
    // without a click range.
    if ((s.flags & markdown_doc::kLink) && s.link >= 0 && static_cast<std::size_t>(s.link) < in.links.size()) {
      r.color = pal.accent;
      r.underline = gui::UnderlineStyle{};
      // Ranges and targets grow together: the click handler gets the index of a range and uses it
      // to pick the target.
      ranges.emplace_back(s.start, s.end);
      targets.push_back(in.links[static_cast<std::size_t>(s.link)]);
    }
    runs.push_back(r);
    at = s.end;
  }
  plain_to(in.text.size());
  // Without links there is nothing to click, so the plain element is enough and the id is not
  // used.
  if (ranges.empty()) return gui::styled_text(gui::SharedString(in.text), std::move(runs));
  return gui::interactive_text(gui::SharedString(id), gui::SharedString(in.text), std::move(runs))
      .on_click(std::move(ranges), [rc, targets = std::move(targets)](std::size_t ix, gui::Window& w, gui::App& cx) {
        if (ix < targets.size()) follow(rc, targets[ix], w, cx);
      });
}

float heading_size(unsigned level) {
  switch (level) {
    case 1: return 30;
    case 2: return 20;
    case 3: return 18;
    case 4: return 16;
    case 5: return 15;
    default: return 14;
  }
}

// Each tab becomes four spaces wherever it stands; columns are not aligned to tab stops. Only code
// drawn without colours passes through here.
std::string expand_tabs(std::string_view s) {
  std::string r;
  for (char c : s) {
    if (c == '\t') r += "    ";
    else r += c;
  }
  return r;
}

// Returns one piece more than there are newlines, so an empty text gives one empty piece and a
// trailing newline adds an empty last piece. The pieces are views into the code, which must
// outlive them.
std::vector<std::string_view> split_lines(std::string_view code) {
  std::vector<std::string_view> out;
  std::size_t s = 0;
  while (true) {
    std::size_t e = code.find('\n', s);
    out.push_back(code.substr(s, e == std::string_view::npos ? std::string_view::npos : e - s));
    if (e == std::string_view::npos) break;
    s = e + 1;
  }
  return out;
}

// Accepts only a hash sign and six hex digits of either case, and packs them as red, green and
// blue: "#ff8000" gives 0xff8000. The short three-digit form gives nothing.
std::optional<std::uint32_t> parse_hex_colour(std::string_view c) {
  if (c.size() != 7 || c[0] != '#') return std::nullopt;
  std::uint32_t v = 0;
  for (char ch : c.substr(1)) {
    int d = std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0'
            : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10
            : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10
                                       : -1;
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<std::uint32_t>(d);
  }
  return v;
}

// Draws the code plain until the hub's colours arrive, and keeps it plain when the fetch fails or
// the reply does not fit the code. Failures are not shown, because the code itself is readable
// without them.
gui::AnyElement code_block(gui::Window& w, gui::App& cx, const std::string& info, const std::string& code) {
  const theme::ThemePalette& pal = theme::palette();
  auto file = forge_markdown::code_file_name(info.empty() ? std::nullopt : std::optional<std::string_view>(info));
  std::shared_ptr<const api::HighlightedCode> answer;
  auto client = diagram_client();
  // Colouring needs some code within the size limit, a file name derived from the info string, and
  // a client. If one is missing, the cache is not consulted at all.
  if (!code.empty() && code.size() <= kMaxColouredCode && file && client) {
    std::string scheme = pal.is_dark ? "dark" : "light";
    // The scheme and file name are part of the key because they change the colours: switching
    // between dark and light asks again instead of showing the other theme's colours.
    std::string key = "code:" + scheme + ":" + *file + ":" + std::to_string(text_hash({code}));
    Consulted c = consult(key, cx.now());
    if (c.start) {
      std::string code_copy = code, file_copy = *file;
      fetch_in_background(key, [client, code_copy, file_copy, scheme]() -> corvex::Result<FetchedBlock> {
          auto r = client->post_highlight(code_copy, file_copy, scheme);
          if (!r.ok()) return corvex::Error(r.error().message);
          return FetchedBlock(std::make_shared<const api::HighlightedCode>(std::move(r.value())));
        }, w, cx);
    } else if (c.state && c.state->kind == FetchState::Kind::Ready) {
      if (auto* p = std::get_if<std::shared_ptr<const api::HighlightedCode>>(&c.state->block)) answer = *p;
    }
  }
  std::vector<std::string_view> pieces = split_lines(code);
  if (answer) {
    // The loop below indexes the reply's lines by the code's own lines, so the two counts must
    // match; a reply of another length is dropped as a whole.
    bool coloured = answer->lines.size() == pieces.size() && !pieces.empty();
    bool any_colour = false;
    for (const auto& line : answer->lines)
      for (const auto& tok : line)
        if (tok.color != answer->foreground) any_colour = true;
    // A reply in which each token has the foreground colour tells nothing apart, so the block is
    // drawn plain in the theme's own text colour.
    if (!coloured || !any_colour) answer.reset();
  }
  // Grey stands in when the reply's foreground is not written as a six-digit hex colour.
  std::uint32_t fallback = parse_hex_colour(answer ? answer->foreground : "").value_or(0x888888);
  auto lines = gui::div().flex().flex_col().pt(zpx(12)).pb(zpx(12)).pl(zpx(16)).pr(zpx(16));
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::string text;
    std::vector<gui::TextRun> runs;
    if (answer) {
      highlight::HighlightedText coloured = highlight::tokens_to_runs(answer->lines[i], fallback);
      text = std::move(coloured.text);
      for (const highlight::ColorRun& run : coloured.runs) {
        gui::TextRun r;
        r.len = run.end - run.start;
        r.color = gui::rgb(run.color);
        runs.push_back(r);
      }
    } else {
      text = expand_tabs(pieces[i]);
    }
    // An empty line is drawn as one space to keep its height. Its runs are cleared because their
    // lengths were counted for the text that the space replaced.
    if (text.empty()) {
      text = " ";
      runs.clear();
    }
    lines = std::move(lines).child(gui::div().whitespace_nowrap().child(gui::styled_text(gui::SharedString(text), std::move(runs))));
  }
  // The id comes from the content and not from the position, so a block inserted above leaves it
  // unchanged.
  std::uint64_t id_hash = text_hash({code, file.value_or("")});
  return gui::div()
      .id("forge-code-" + std::to_string(id_hash))
      .w_full()
      .rounded(zpx(6))
      .bg(pal.control)
      .overflow_x_scroll()
      .font_family("JetBrainsMono Nerd Font")
      .text_size(zpx(13))
      .line_height(zpx(24))
      .text_color(pal.fg_muted)
      .child(std::move(lines));
}

// Writes red, green and blue as two hex digits each and drops the alpha. A channel of 0.5 becomes
// 127.5, rounds to 128 and is written as 80. The clamps keep each channel to two digits, so the
// eight-byte buffer holds the hash sign, six digits and the terminator.
std::string hex_of(gui::Hsla c) {
  gui::Rgba r = c.to_rgba();
  auto ch = [](float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    return static_cast<int>(std::clamp(std::lround(v * 255.0f), 0L, 255L));
  };
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", ch(r.r), ch(r.g), ch(r.b));
  return buf;
}

// Sent to the hub with each diagram and also hashed into its cache key, so a change to a colour or
// font here makes the diagrams be drawn anew.
json::Value diagram_palette() {
  const theme::ThemePalette& p = theme::palette();
  json::Value v = json::Value::object();
  v.set("bg", hex_of(p.panel));
  v.set("fg", hex_of(p.fg));
  v.set("muted", hex_of(p.fg_subtle));
  v.set("line", hex_of(p.fg_subtle));
  v.set("surface", hex_of(p.control));
  v.set("surface-alt", hex_of(p.control_active));
  v.set("border", hex_of(p.line));
  v.set("accent", hex_of(p.accent));
  v.set("font", "Inter, 'Noto Sans', 'DejaVu Sans', 'Liberation Sans', sans-serif");
  v.set("font-mono", "'JetBrains Mono', 'DejaVu Sans Mono', 'Liberation Mono', monospace");
  return v;
}

// The picture's size in pixels at a zoom factor: wide diagrams shrink to 680 px, small ones keep
// their size.
gui::Size<int> diagram_size(const api::RenderedDiagram& d, float zoom) {
  // The lower bound on the width avoids dividing by zero. A diagram 1360 wide at a zoom of 1.5
  // gets 0.5 times 1.5, so 0.75, and becomes 1020 px wide.
  float scale = std::min(1.0f, 680.0f / std::max(d.width, 1.0f)) * zoom;
  return {static_cast<int>(std::lround(d.width * scale)), static_cast<int>(std::lround(d.height * scale))};
}

// Called from the fetch closures, off the main thread. A side that is not positive or is over 8192
// px gives no picture, which bounds the memory one diagram can take.
std::shared_ptr<const gui::RenderImage> diagram_picture(const api::RenderedDiagram& d, gui::Size<int> size) {
  if (size.width <= 0 || size.height <= 0 || size.width > 8192 || size.height > 8192) return nullptr;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(d.svg.data());
  auto image = gui::render_svg(std::span<const std::uint8_t>(bytes, d.svg.size()), size);
  return image.ok() ? image.value() : nullptr;
}

// Draws the diagram, a placeholder while it is pending, or the failure with the source under it.
// The diagram is fetched once per source and palette; a change of zoom only renders the SVG again.
gui::AnyElement mermaid_block(gui::Window& w, gui::App& cx, const std::string& source) {
  const theme::ThemePalette& pal = theme::palette();
  auto client = diagram_client();
  json::Value palette = diagram_palette();
  std::string palette_text = json::to_text(palette);
  // The zoom is left out of this key on purpose, because the hub's SVG is the same for each size.
  std::string key = "mermaid:" + std::to_string(text_hash({source, palette_text}));
  std::optional<std::string> failure;
  std::shared_ptr<const DrawnDiagram> drawn;
  if (!client) {
    // This failure lives for the current frame only and is not stored, so the diagram is asked for
    // as soon as a client is set.
    failure = "No server to draw the diagram.";
  } else {
    Consulted c = consult(key, cx.now());
    if (c.start) {
      // The zoom is read here, on the rendering side, and handed to the closure as a value.
      fetch_in_background(key, [client, source, palette, zoom = zoomed(1.0f)]() -> corvex::Result<FetchedBlock> {
          auto r = client->post_diagrams_svg(source, palette);
          // The hub's word, such as its parse error, but not a JSON reader's.
          if (!r.ok()) return corvex::Error(r.error().unreadable ? api::failure_reason(r.error()) : r.error().message);
          auto drawn = std::make_shared<DrawnDiagram>();
          drawn->diagram = std::move(r.value());
          // A missing picture still counts as a ready diagram: its width and height are known, so
          // an empty box of the right size is drawn.
          drawn->image = diagram_picture(drawn->diagram, diagram_size(drawn->diagram, zoom));
          return FetchedBlock(std::shared_ptr<const DrawnDiagram>(std::move(drawn)));
        }, w, cx);
    } else if (c.state && c.state->kind == FetchState::Kind::Failed) {
      failure = c.state->message;
    } else if (c.state && c.state->kind == FetchState::Kind::Ready) {
      if (auto* p = std::get_if<std::shared_ptr<const DrawnDiagram>>(&c.state->block)) drawn = *p;
    }
  }
  auto frame = gui::div().w_full().my(gui::rems(0.25f)).flex().flex_row().justify_center().p(gui::rems(0.75f))
                   .rounded(zpx(8)).border_1().border_color(pal.line);
  if (failure) {
    // Hashes the source without the palette, so the ids of the message and the source stay the
    // same when the theme changes.
    std::uint64_t h = text_hash({source});
    return std::move(frame)
        .child(gui::div().flex().flex_col().gap(gui::rems(0.5f)).w_full()
                   .child(gui::div().id("forge-mermaid-failed-" + std::to_string(h)).text_size(zpx(12))
                              .text_color(pal.fg_subtle).child("Diagram not drawn: " + *failure))
                   .child(render_markdown(w, cx, "forge-mermaid-source-" + std::to_string(h),
                                          "```text\n" + source + "\n```", true)));
  }
  if (!drawn) {
    return std::move(frame).child(ui::skeleton_block(gui::relative(1), 160).id("forge-mermaid-pending"));
  }
  const api::RenderedDiagram& diagram = drawn->diagram;
  // Zoom is left out here because zpx adds it below. With a width of 1360 at 150 percent, the box
  // is 680 and then 1020 px, the same as the picture size from diagram_size.
  float scale = std::min(1.0f, 680.0f / std::max(diagram.width, 1.0f));
  std::shared_ptr<const gui::RenderImage> image = drawn->image;
  gui::Size<int> want = diagram_size(diagram, zoomed(1.0f));
  if (image && (image->size.width != want.width || image->size.height != want.height)) {
    // Drawn for another zoom: the hub's SVG is drawn again for this size off the main thread, and
    // the stretched picture stands in until then.
    std::string sized = key + "@" + std::to_string(want.width) + "x" + std::to_string(want.height);
    // Each size has its own entry beside the first one, so returning to an earlier zoom can find
    // its picture again without rendering.
    Consulted again = consult(sized, cx.now());
    if (again.start) {
      fetch_in_background(sized, [drawn, want]() -> corvex::Result<FetchedBlock> {
          auto redrawn = std::make_shared<DrawnDiagram>();
          redrawn->diagram = drawn->diagram;
          redrawn->image = diagram_picture(redrawn->diagram, want);
          // Unlike the first drawing, a missing picture is an error here: the entry counts as
          // failed and can be tried again later, while the stretched picture stays on screen.
          if (!redrawn->image) return corvex::Error("the diagram could not be drawn at this size");
          return FetchedBlock(std::shared_ptr<const DrawnDiagram>(std::move(redrawn)));
        }, w, cx);
    } else if (again.state && again.state->kind == FetchState::Kind::Ready) {
      if (auto* p = std::get_if<std::shared_ptr<const DrawnDiagram>>(&again.state->block); p && *p && (*p)->image)
        image = (*p)->image;
    }
  }
  auto box = gui::div().id("forge-mermaid-" + std::to_string(text_hash({source})))
                 .w(zpx(diagram.width * scale)).h(zpx(diagram.height * scale));
  if (image) box = std::move(box).child(gui::img(image).size_full());
  return std::move(frame)
      .child(std::move(box));
}

// The body is rendered only while the block is open, so pictures and diagrams inside a closed
// block are not fetched until someone opens it.
gui::AnyElement details_block(gui::Window& w, gui::App& cx, const std::string& text) {
  const theme::ThemePalette& pal = theme::palette();
  auto [summary, body] = forge_markdown::split_summary(text);
  std::uint64_t key = details_key(text);
  bool open = details_open(key);
  std::string ks = std::to_string(key);
  auto header = gui::div()
                    .id("forge-details-toggle-" + ks)
                    .flex().flex_row().items_start().gap(gui::rems(0.5f)).pt(zpx(8)).pb(zpx(8))
                    .pl(gui::rems(0.75f)).pr(gui::rems(0.75f)).rounded(zpx(8)).cursor_pointer()
                    .hover([hover = pal.hover](gui::StyleRefinement& s) { s.bg(hover); })
                    .text_size(zpx(13)).font_weight(gui::FontWeight::Medium).text_color(pal.fg)
                    .on_click([key](const gui::ClickEvent&, gui::Window& win, gui::App&) {
                      // The open state lives outside the element tree, which is rebuilt on each
                      // draw; the refresh makes the window draw again and read the new state.
                      toggle_details(key);
                      win.refresh();
                    })
                    .child(gui::div().id(std::string(open ? "forge-details-open-" : "forge-details-closed-") + ks)
                               .flex_none().mt(zpx(4))
                               .child(ui::icon(open ? "chevron-down" : "chevron", pal.fg_subtle, 12 * zoomed(1.0f))))
                    .child(gui::div().min_w_0().child(plain_summary(summary)));
  auto box = gui::div().flex().flex_col().w_full().my(gui::rems(0.25f)).rounded(zpx(8)).border_1()
                 .border_color(pal.panel_line).child(std::move(header));
  // A body of nothing but white space adds no ruled area, so such a block shows just its header
  // even when open.
  if (open && !std::string_view(body).empty() && body.find_first_not_of(" \t\r\n") != std::string::npos) {
    box = std::move(box).child(gui::div().border_t(gui::px(1)).border_color(pal.panel_line).pt(gui::rems(0.5f))
                                   .pb(gui::rems(0.5f)).pl(gui::rems(0.75f)).pr(gui::rems(0.75f))
                                   .child(render_markdown(w, cx, "forge-details-" + ks, body, true)));
  }
  return gui::AnyElement(std::move(box));
}

// Each row is laid out on its own, and the cells share its width equally, which lines up the
// columns of rows with the same number of cells. Rows draw their bottom edge and cells their right
// one; only the first row adds a top edge, so lines between rows are not doubled.
gui::AnyElement table_row(const RenderCx& rc, const Block& b, const std::string& id) {
  const theme::ThemePalette& pal = theme::palette();
  auto row = gui::div().flex().flex_row().w_full().border_l(gui::px(1)).border_b(gui::px(1)).border_color(pal.line);
  if (b.first_row) row = std::move(row).border_t(gui::px(1));
  if (b.header) row = std::move(row).font_weight(gui::FontWeight::Semibold).text_color(pal.fg).bg(pal.control);
  // A row of 100 cells draws 64 of them and then one narrow cell with an ellipsis.
  std::size_t shown = std::min(b.cells.size(), kMaxColumns);
  for (std::size_t i = 0; i < shown; ++i) {
    row = std::move(row).child(gui::div().flex_1().min_w_0().px_(zpx(10)).py(zpx(4)).border_r(gui::px(1))
                                   .border_color(pal.line)
                                   .child(inline_text(rc, b.cells[i], id + "-c" + std::to_string(i))));
  }
  if (b.cells.size() > shown) row = std::move(row).child(gui::div().px_(zpx(10)).py(zpx(4)).child("\xE2\x80\xA6"));
  return gui::AnyElement(std::move(row));
}

// Draws one block as a row of quote bars, list marker and content. Ids are built from the text's
// id and the block's index, so they stay the same while the blocks before it do.
gui::AnyElement block_element(gui::Window& w, gui::App& cx, const RenderCx& rc, const Block& b, std::size_t ix) {
  const theme::ThemePalette& pal = theme::palette();
  std::string id = rc.id + "-b" + std::to_string(ix);
  gui::AnyElement inner;
  switch (b.kind) {
    case BlockKind::Heading:
      inner = gui::div().text_size(zpx(heading_size(b.level))).line_height(zpx(heading_size(b.level) * 1.4f))
                  .font_weight(gui::FontWeight::Semibold).text_color(pal.fg).child(inline_text(rc, b.content, id));
      break;
    case BlockKind::Paragraph:
      // Pictures are drawn in a column under the paragraph's text, not at their place within it.
      if (b.content.images.empty()) {
        inner = inline_text(rc, b.content, id);
      } else {
        auto col = gui::div().flex().flex_col().gap(gui::rems(0.5f)).child(inline_text(rc, b.content, id));
        for (std::size_t i = 0; i < b.content.images.size(); ++i)
          col = std::move(col).child(image_element(w, cx, b.content.images[i], i, id));
        inner = gui::AnyElement(std::move(col));
      }
      break;
    case BlockKind::Rule:
      inner = gui::div().w_full().h(gui::px(1)).my(zpx(8)).bg(pal.line);
      break;
    case BlockKind::TableRow:
      inner = table_row(rc, b, id);
      break;
    case BlockKind::Code: {
      // The shared code-block hook tells a diagram and a collapsible block from code.
      std::optional<std::string> info;
      if (!b.info.empty()) info = b.info;
      // A result of no kind, or of a kind not handled here, falls through to plain code.
      auto custom = markdown::code_block_hook(markdown::BlockInput{true, std::move(info), b.code});
      if (custom && custom->kind == "mermaid") inner = mermaid_block(w, cx, b.code);
      else if (custom && custom->kind == "details") inner = details_block(w, cx, b.code);
      else inner = code_block(w, cx, b.info, b.code);
      break;
    }
  }
  // A table's rows touch; its last row keeps the gap every block has below it.
  bool gap_after = b.kind != BlockKind::TableRow || b.last_row;
  auto row = gui::div().id(rc.id + "-r" + std::to_string(ix)).flex().flex_row().w_full().pb(gap_after ? gui::Length(gui::rems(0.5f)) : gui::Length(gui::px(0)));
  // One bar for each level of quoting, so a quote within a quote shows two.
  for (unsigned q = 0; q < b.quote; ++q)
    row = std::move(row).child(gui::div().flex_none().w(zpx(3)).mr(zpx(12)).bg(pal.line).rounded(zpx(2)));
  if (b.indent > 0 || !b.marker.empty()) {
    // Each level takes 24 px, and the last 24 hold the marker: indent 1 gives 24 in all and indent
    // 3 gives 72. A later block of the same list item has no marker but keeps the space, so it
    // lines up with the text above it.
    float pad = 24.0f * static_cast<float>(b.indent > 0 ? b.indent - 1 : 0);
    row = std::move(row).child(gui::div().flex_none().w(zpx(pad + 24)).flex().justify_end().pr(zpx(8))
                                   .text_color(pal.fg_subtle).child(b.marker));
  }
  return std::move(row).child(gui::div().flex_1().min_w_0().child(std::move(inner)));
}

auto styled_root(gui::Div d) {
  const theme::ThemePalette& pal = theme::palette();
  return std::move(d).text_size(zpx(15)).line_height(zpx(28)).text_color(pal.fg_muted);
}

// How many lists keep their state between frames; past this, the one drawn longest ago is dropped.
constexpr std::size_t kListEntries = 32;

// What one list keeps between frames under its id. The hash names the markdown that doc was parsed
// from, partial says that doc covers only a prefix of it, and drawn orders the entries for
// eviction.
struct ListEntry {
  bool partial = false;
  std::uint64_t drawn = 0;
  std::uint64_t hash = 0;
  std::shared_ptr<const markdown_doc::Document> doc;
  std::shared_ptr<RenderCx> rc;
  std::optional<gui::ListState> state;
  // Drawn from a shared text: it, what it renders as, that one's hash, and the key of a
  // conversion still running.
  std::shared_ptr<const std::string> source, source_md;
  bool source_raw = false;
  std::uint64_t source_md_hash = 0;
  // Set only while source_md is still the unconverted text.
  std::optional<std::uint64_t> pending_key;
};

}  // namespace

// Raw text is taken to be markdown already and is copied without entering the cache. Other text is
// normalised on a miss, on the calling thread.
std::shared_ptr<const std::string> markdown_for(std::string_view text, bool raw) {
  if (raw) return std::make_shared<const std::string>(text);
  std::uint64_t key = text_hash({text});
  if (auto hit = conversions().get(key)) return *hit;
  auto converted = std::make_shared<const std::string>(forge_markdown::normalize(text));
  conversions().put(key, converted);
  return converted;
}

std::size_t conversion_cache_size() { return conversions().size(); }

namespace {

// Forge texts longer than this are converted on the background executor; until then the text
// shows as plain markdown, so a huge body never stalls a frame.
constexpr std::size_t kBackgroundConversionBytes = 64u << 10;

// Never waits for a long conversion: it returns the converted text when the cache has it and the
// source text otherwise, so callers must expect a different result on a later frame.
std::shared_ptr<const std::string> markdown_to_draw(std::string_view text, bool raw, gui::Window& window, gui::App& cx) {
  if (raw || text.size() <= kBackgroundConversionBytes) return markdown_for(text, raw);
  std::uint64_t key = text_hash({text});
  if (auto hit = conversions().get(key)) return *hit;
  static auto* converting = new std::set<std::uint64_t>();
  auto source = std::make_shared<const std::string>(text);
  // The insert succeeds for the first frame only, so a text redrawn many times during its
  // conversion is converted once. The source is a shared copy because the caller's view may not
  // outlive the frame.
  if (converting->insert(key).second) {
    gui::WindowId wid = window.id();
    cx.spawn([source, key, wid](gui::AsyncApp acx) -> gui::Task<void> {
        auto work = acx.background_spawn([source] { return forge_markdown::normalize(*source); });
        std::string converted = co_await work;
        // Only the normalising runs in the background. The result is stored before the mark is
        // erased; in the other order, a draw in between would start the same conversion again.
        conversions().put(key, std::make_shared<const std::string>(std::move(converted)));
        converting->erase(key);
        // The window is looked up by its id, because it may have been closed while the conversion
        // ran.
        acx.update([wid](gui::App& app) { app.update_window(wid, [](gui::Window& w, gui::App&) { w.refresh(); }); });
      }).detach();
  }
  return source;
}

}  // namespace


// Converts a previewed file: relative pictures get an address that names the pane and stamp, and
// front matter becomes a table at the top. With pane "p1" and stamp 7 the prefix is
// "corvex-asset:p1/7/". A new stamp therefore changes the picture addresses too, and the pictures
// are fetched anew.
std::shared_ptr<const std::string> preview_markdown(std::string_view text, const std::string& pane, std::uint64_t stamp,
                                                    bool dark) {
  std::string stamp_text = std::to_string(stamp);
  std::string scheme = dark ? "dark" : "light";
  // Each input that affects the result is in the key. The pieces are hashed with a separator after
  // each, so moving a character from one to the next gives another key.
  std::uint64_t key = text_hash({text, pane, stamp_text, scheme});
  if (auto hit = conversions().get(key)) return *hit;
  std::string prefix = "corvex-asset:" + pane + "/" + stamp_text + "/";
  auto split = markdown_frontmatter::split(text);
  std::string body = forge_markdown::normalize(split ? std::string_view(split->body) : text, prefix, scheme);
  std::string result = body;
  if (split) {
    std::string table = markdown_frontmatter::table(split->entries);
    // The blank line ends the table, so the body's first line is not read as one more row.
    if (!table.empty()) result = table + "\n\n" + body;
  }
  auto out = std::make_shared<const std::string>(std::move(result));
  conversions().put(key, out);
  return out;
}

// Builds an element for each block on each call, so it suits short texts and nested bodies;
// render_markdown_list draws long ones by row.
gui::AnyElement render_markdown(gui::Window& window, gui::App& cx, std::string id, std::string_view text, bool raw,
                                LinkHandler on_link) {
  auto md = markdown_to_draw(text, raw, window, cx);
  auto doc = document_for(*md);
  // The handler moves into shared ownership because each clickable text keeps a reference to it.
  RenderCx rc{id, on_link ? std::make_shared<LinkHandler>(std::move(on_link)) : nullptr};
  auto col = styled_root(gui::div().id(id).flex().flex_col().w_full());
  for (std::size_t i = 0; i < doc->blocks.size(); ++i) col = std::move(col).child(block_element(window, cx, rc, doc->blocks[i], i));
  return gui::AnyElement(std::move(col));
}

namespace {

// Texts longer than this show their first screen from a prefix while the whole text is parsed on
// the background executor; the rows of the prefix keep their heights when the rest arrives.
constexpr std::size_t kProgressiveBytes = 256u << 10;
// The least length of the prefix; the cut then moves on to the next blank line outside a fence, so
// that no paragraph or code block is split.
constexpr std::size_t kPrefixBytes = 48u << 10;

// Where a prefix may end: the first blank line after `at_least` bytes outside a fenced block.
std::size_t prefix_cut(std::string_view md, std::size_t at_least) {
  // The character of the fence now open, or zero outside one. A line of tildes inside a backtick
  // block does not close it, so a blank line there is still no place to cut.
  char fence = 0;
  std::size_t start = 0;
  while (start < md.size()) {
    std::size_t nl = md.find('\n', start);
    if (nl == std::string_view::npos) break;
    std::string_view line = md.substr(start, nl - start);
    std::size_t lead = line.find_first_not_of(' ');
    std::string_view rest = lead == std::string_view::npos ? std::string_view() : line.substr(lead);
    for (char f : {'`', '~'}) {
      if (rest.size() >= 3 && rest[0] == f && rest[1] == f && rest[2] == f) {
        if (fence == 0) fence = f;
        else if (fence == f) fence = 0;
      }
    }
    // The blank line itself belongs to the prefix, which ends just after its newline.
    if (fence == 0 && start >= at_least && line.find_first_not_of(" \t\r") == std::string_view::npos) return nl + 1;
    start = nl + 1;
  }
  // With no such blank line the prefix is the whole text.
  return md.size();
}

// Hashes of the texts being parsed in the background, which keeps each of them to one parse at a
// time.
std::set<std::uint64_t>& parsing() {
  static auto* s = new std::set<std::uint64_t>();
  return *s;
}

}  // namespace

namespace {

// Finds or creates the entry and marks it as drawn last. The reference stays good while other
// entries are added, since map nodes do not move, but must not be kept past the call: a later one
// for another id may drop this entry.
ListEntry& list_entry(const std::string& id) {
  static auto* entries = new std::map<std::string, ListEntry>();
  if (entries->size() >= kListEntries && !entries->count(id)) {
    // Views long closed keep no document alive: the least recently drawn list goes.
    auto oldest = std::min_element(entries->begin(), entries->end(),
                                   [](const auto& a, const auto& b) { return a.second.drawn < b.second.drawn; });
    // Room is made before the insert and only for a new id, so 32 entries become 31 and then 32
    // again.
    entries->erase(oldest);
  }
  // Goes up with each list drawn, not with each frame, so no two entries share a value.
  static std::uint64_t frame_counter = 0;
  ListEntry& e = (*entries)[id];
  e.drawn = ++frame_counter;
  return e;
}

// Brings the entry up to date with the markdown and draws its list. Nothing is parsed when the
// hash is unchanged and the document complete; otherwise the text is new, or the full parse of a
// shown prefix has arrived.
gui::AnyElement list_of(gui::Window& window, gui::App& cx, const std::string& id, ListEntry& e, std::shared_ptr<const std::string> md,
                        std::uint64_t hash, LinkHandler on_link) {
  if (!e.rc) e.rc = std::make_shared<RenderCx>();
  // The context is changed in place because the list's row callback holds the same object: a new
  // link handler reaches the rows without rebuilding the list.
  e.rc->id = id;
  e.rc->on_link = on_link ? std::make_shared<LinkHandler>(std::move(on_link)) : nullptr;
  bool stale = !e.state || e.hash != hash;
  // Checked on each draw of a partial entry. The background parse puts its document in the cache
  // and refreshes the window, and that redraw finds it here.
  bool completes = !stale && e.partial && parsed().get(hash).has_value();
  if (stale || completes) {
    std::size_t old_count = e.doc ? e.doc->blocks.size() : 0;
    // Counts only when the prefix belongs to this same text. A prefix of another text has rows
    // that mean nothing here, so that case takes the reset below.
    bool was_partial = e.partial && !stale;
    std::shared_ptr<const markdown_doc::Document> doc;
    if (auto full = parsed().get(hash)) {
      doc = *full;
      e.partial = false;
    } else if (md->size() > kProgressiveBytes) {
      // The prefix is parsed at once, within this frame, and is not put in the cache: its hash is
      // that of the whole text, which must lead only to the full document.
      doc = markdown_doc::parse(std::string_view(*md).substr(0, prefix_cut(*md, kPrefixBytes)));
      e.partial = true;
      if (parsing().insert(hash).second) {
        gui::WindowId wid = window.id();
        cx.spawn([md, hash, wid](gui::AsyncApp acx) -> gui::Task<void> {
            auto work = acx.background_spawn([md] { return markdown_doc::parse(*md); });
            auto full = co_await work;
            // Stored before the parse mark is erased, so a draw in between cannot start a second
            // parse.
            parsed().put(hash, full);
            parsing().erase(hash);
            acx.update([wid](gui::App& app) { app.update_window(wid, [](gui::Window& w, gui::App&) { w.refresh(); }); });
          }).detach();
      }
    } else {
      doc = document_for(*md, hash);
      e.partial = false;
    }
    e.doc = doc;
    e.hash = hash;
    auto rc = e.rc;
    // The callback owns the document, so rows can still be drawn after the parse cache has dropped
    // it.
    auto render = [doc, rc](std::size_t ix, gui::Window& w, gui::App& app) -> gui::AnyElement {
      // A row past the end of the document is drawn empty instead of reading outside the blocks.
      if (ix >= doc->blocks.size()) return gui::div();
      return block_element(w, app, *rc, doc->blocks[ix], ix);
    };
    if (!e.state) {
      e.state.emplace(doc->blocks.size(), render, zpx(400));
    } else if (was_partial) {
      // The rest of the text arrived: the prefix's rows keep their heights and the scroll
      // position, except its last row, which the whole text may continue.
      std::size_t keep = old_count > 0 ? old_count - 1 : 0;
      // Replaces the prefix's last row with the rest of the text. With 10 rows shown and 100 in
      // the full document, keep is 9, row 9 is removed and 91 rows are added, which makes 100.
      e.state->splice(keep, old_count, doc->blocks.size() - std::min(keep, doc->blocks.size()));
      // The old callback still holds the prefix's document and would draw the added rows empty, so
      // it must change together with the count.
      e.state->s_->render = render;
    } else {
      e.state->reset(doc->blocks.size());
      e.state->s_->render = render;
    }
  }
  return styled_root(gui::div().id(id).size_full().flex().flex_col())
      .child(gui::list(*e.state).flex_1().w_full());
}

}  // namespace

// For a caller without a shared text. The text is read and hashed on each draw; the other overload
// avoids that.
gui::AnyElement render_markdown_list(gui::Window& window, gui::App& cx, std::string id, std::string_view text,
                                     bool raw, LinkHandler on_link) {
  ListEntry& e = list_entry(id);
  // Forgets a shared text drawn earlier under this id, so that a later call of the other overload
  // takes its text afresh.
  e.source.reset();
  auto md = markdown_to_draw(text, raw, window, cx);
  const std::uint64_t hash = text_hash({*md});
  return list_of(window, cx, id, e, std::move(md), hash, std::move(on_link));
}

gui::AnyElement render_markdown_list(gui::Window& window, gui::App& cx, std::string id, std::shared_ptr<const std::string> text,
                                     bool raw, LinkHandler on_link) {
  // A single lasting empty text stands in for null, so repeated draws with null compare equal and
  // do no work.
  static const auto* kEmpty = new std::shared_ptr<const std::string>(std::make_shared<const std::string>());
  if (!text) text = *kEmpty;
  ListEntry& e = list_entry(id);
  // The entry holds the text, so the same pointer is the same unchanged text: nothing of its
  // length is read again. A forge text converted in the background is taken when it is done.
  if (e.source != text || e.source_raw != raw) {
    // Holding the pointer also keeps its address from being reused by another text, which the
    // comparison above depends on. A caller whose text changed must pass a new pointer.
    e.source = text;
    e.source_raw = raw;
    e.pending_key.reset();
    if (raw) {
      e.source_md = text;
    } else {
      e.source_md = markdown_to_draw(*text, raw, window, cx);
      // Only a text over the background limit can come back unconverted. If its conversion is not
      // in the cache yet, its key is remembered for later draws.
      if (text->size() > kBackgroundConversionBytes)
        if (std::uint64_t key = text_hash({*text}); !conversions().get(key)) e.pending_key = key;
    }
    e.source_md_hash = text_hash({*e.source_md});
  } else if (e.pending_key) {
    // The converted text has its own hash, so when it differs from the source's, list_of treats it
    // as a new text and rebuilds the rows.
    if (auto done = conversions().get(*e.pending_key)) {
      e.source_md = *done;
      e.source_md_hash = text_hash({*e.source_md});
      e.pending_key.reset();
    }
  }
  return list_of(window, cx, id, e, e.source_md, e.source_md_hash, std::move(on_link));
}

// The markdown is passed on as raw because preview_markdown has already normalised it.
gui::AnyElement markdown_preview(gui::Window& window, gui::App& cx, std::string id, std::string_view text,
                                 const std::string& pane, std::uint64_t stamp) {
  auto md = preview_markdown(text, pane, stamp, theme::palette().is_dark);
  return render_markdown(window, cx, std::move(id), *md, true);
}

// The key depends on the block's text alone: equal blocks open and close together, and a block
// whose text changes is closed again.
std::uint64_t details_key(std::string_view block_text) { return text_hash({"details", block_text}); }

bool details_open(std::uint64_t key) {
  OpenDetails& d = open_details();
  std::lock_guard lock(d.mutex);
  return d.keys.count(key) > 0;
}

void toggle_details(std::uint64_t key) {
  OpenDetails& d = open_details();
  std::lock_guard lock(d.mutex);
  // Erase reports how many keys it removed, so a zero means the block was closed and is now
  // opened.
  if (!d.keys.erase(key)) d.keys.insert(key);
}

// Makes one line of plain text from a summary in three passes: marks are dropped, then web link
// targets, then runs of white space become single spaces. "**Build**  `log`" comes out as "Build
// log".
std::string plain_summary(std::string_view s) {
  std::string a;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '*' || c == '[' || c == ']' || c == '`' || c == '~') continue;
    if (c == '!' && i + 1 < s.size() && s[i + 1] == '[') {
      ++i;
      continue;
    }
    if (c == '\\') {
      // An escaped character is copied without being read as a mark, so an escaped star stays a
      // star. A backslash at the very end is dropped.
      if (i + 1 < s.size()) a += s[++i];
      continue;
    }
    if (c == '_') {
      // An underscore goes at the start or end of the text and next to a space, where it marks
      // emphasis, and stays inside a word: "_word_" gives "word", while "snake_case" is unchanged.
      bool drop = a.empty() || a.back() == ' ' || i + 1 == s.size() || std::isspace(static_cast<unsigned char>(s[i + 1]));
      if (drop) continue;
    }
    a += c;
  }
  std::string b;
  std::size_t at = 0;
  while (true) {
    // The brackets are gone by now, so a link reads as its label followed by its target. Only
    // targets that begin with http are cut; other text in parentheses stays.
    std::size_t open = a.find("(http", at);
    if (open == std::string::npos) {
      b += a.substr(at);
      break;
    }
    b += a.substr(at, open - at);
    std::size_t close = a.find(')', open);
    // Without a closing parenthesis, everything from the opening one on is dropped.
    if (close == std::string::npos) break;
    at = close + 1;
  }
  std::string out;
  std::size_t i = 0;
  while (i < b.size()) {
    while (i < b.size() && std::isspace(static_cast<unsigned char>(b[i]))) ++i;
    std::size_t st = i;
    while (i < b.size() && !std::isspace(static_cast<unsigned char>(b[i]))) ++i;
    if (i > st) {
      if (!out.empty()) out += ' ';
      out += b.substr(st, i - st);
    }
  }
  return out;
}

// The same text that mermaid_block hashes into its key, so it changes exactly when the diagrams'
// palette does.
std::string diagram_palette_text() { return json::to_text(diagram_palette()); }

}  // namespace forge_text
