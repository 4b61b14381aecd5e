// The markdown renderer as a user meets it: blocks drawn, details opened and closed, links opened
// through the platform's opener, code coloured and diagrams drawn by the fixture hub.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "../remote/hub_process.h"
#include "../support/scene_text.h"
#include "../support/ui_fixture.h"
#include "api/client.h"
#include "gui/app.h"
#include "gui/test_platform.h"
#include "gui/window.h"
#include "json/json.h"
#include "remote/connection.h"
#include "state/markdown/forge_markdown.h"
#include "views/markdown/markdown.h"
#include "views/markdown/doc.h"
#include "views/markdown/fetch.h"
#include "theme/palette.h"
#include "state/shell_prefs.h"

namespace {

// Draws markdown in a test window and reads back what was laid out or painted: element bounds by
// id, glyph sprites, quads, and the requests logged by the hub. A view is wrapped in Rendered,
// which draws one frame; work started by that frame ends in run_until_parked(), and a further draw
// shows its outcome. The hub process starts at first use and is shared by later tests, so a test
// that relies on it resets it before rendering. Zoom, palette and opened details also outlive a
// window and have to be put back.
corvex::test::HubProcess& hub() {
  static auto* h = new corvex::test::HubProcess({"--data", "demo"});
  return *h;
}

// Reads id, address and token from the running hub and makes a new client on each call. Tests pass
// it to set_diagram_client() before the first draw, because that draw starts the fetches.
std::shared_ptr<const api::ApiClient> hub_client() {
  corvex::remote::Host h;
  h.id = hub().server_id();
  h.name = "Studio";
  h.urls = {hub().url()};
  h.token = hub().token();
  return std::make_shared<const api::ApiClient>(corvex::remote::Connection::create(h));
}

// Counts the requests logged since the last hub().reset() with this method and a target that
// begins with path, so a query after the path does no harm. An entry lacking either field is
// skipped, and a log that is no array gives 0.
int requests_to(const std::string& method, const std::string& path) {
  json::Value log = hub().requests();
  int n = 0;
  if (!log.is_array()) return 0;
  for (const json::Value& e : log.as_array()) {
    const json::Value* m = e.find("method");
    const json::Value* t = e.find("target");
    if (m && t && m->as_string() == method && t->as_string().rfind(path, 0) == 0) ++n;
  }
  return n;
}

// The root view that Rendered opens. With raw set, text is taken as markdown; otherwise it is
// forge text that is converted first. list picks the scrolling list, which builds only the rows in
// view.
struct MarkdownView {
  explicit MarkdownView(std::string t, bool r = true, bool l = false) : text(std::move(t)), raw(r), list(l) {}
  std::string text;
  bool raw = true;
  bool list = false;
  forge_text::LinkHandler on_link;
  std::shared_ptr<const std::string> shared;  // a list of this text, when set
  gui::AnyElement render(gui::Window& w, gui::Context<MarkdownView>& cx) {
    // shared wins over list and text. It goes to the list renderer as a pointer, so an unchanged
    // text can be told from a new one by its object.
    auto body = shared ? forge_text::render_markdown_list(w, cx.app(), "md", shared, raw, on_link)
                : list ? forge_text::render_markdown_list(w, cx.app(), "md", text, raw, on_link)
                       : forge_text::render_markdown(w, cx.app(), "md", text, raw, on_link);
    return gui::div().size_full().child(std::move(body));
  }
};

// Keeps a window with its app and view. app is declared first and so destroyed last, after the
// window and the view handle that belong to it.
struct Rendered {
  gui::TestApp app;
  gui::Entity<MarkdownView> view;
  std::optional<gui::TestWindow> window;
  // Copies the view into the app, opens a window on it and draws once, so bounds and scene can be
  // read straight after construction. Fetches started by that draw are not waited for, which is
  // how pending states can be seen.
  explicit Rendered(MarkdownView v) {
    view = app.app().new_entity<MarkdownView>([&](auto&) { return v; });
    auto e = view;
    window.emplace(app.open_window([e](gui::Window&, gui::App&) { return gui::AnyView(e); }));
    window->draw();
  }
  bool has(const std::string& id) { return window->bounds_of(id).has_value(); }
  // Background work finishes before the app goes.
  ~Rendered() { app.run_until_parked(); }
};

// Looks for text in a colour, since glyphs are painted as monochrome sprites. Channels run from 0
// to 1, so #ff0000 is 1, 0, 0; the margin of 0.01 admits a difference of two steps in 255 (0.0078)
// but not three (0.0118).
bool painted_colour(gui::TestWindow& w, float r, float g, float b) {
  for (const auto& s : w.scene().monochrome_sprites())
    if (std::abs(s.color.r - r) < 0.01f && std::abs(s.color.g - g) < 0.01f && std::abs(s.color.b - b) < 0.01f) return true;
  return false;
}

// Drops fetched answers and the client before each test, so one test's drawing cannot answer for
// another's. A test that needs the hub sets a client afterwards. Zoom and palette are not reset
// here.
class MarkdownRender : public ::testing::Test {
 protected:
  void SetUp() override {
    forge_text::clear_fetch_cache();
    forge_text::set_diagram_client(nullptr);
  }
};

TEST_F(MarkdownRender, ParsesTheBlocksOfAMixedDocument) {
  auto doc = markdown_doc::parse(
      "# Title\n\nSome *it* and **bold** with [a link](https://x.test).\n\n- one\n- two\n  1. deep\n\n"
      "> quoted\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n---\n\n```rust\nfn main() {}\n```\n- [x] done\n");
  using markdown_doc::BlockKind;
  // List items and the quote have no kind of their own: they are paragraphs told apart by marker,
  // indent and quote. The table's dash line gives no block, so the whole text makes 11.
  std::vector<BlockKind> kinds;
  for (const auto& b : doc->blocks) kinds.push_back(b.kind);
  EXPECT_EQ(kinds, (std::vector<BlockKind>{BlockKind::Heading, BlockKind::Paragraph, BlockKind::Paragraph,
                                           BlockKind::Paragraph, BlockKind::Paragraph, BlockKind::Paragraph,
                                           BlockKind::TableRow, BlockKind::TableRow, BlockKind::Rule, BlockKind::Code,
                                           BlockKind::Paragraph}));
  const auto& para = doc->blocks[1].content;
  EXPECT_EQ(para.text, "Some it and bold with a link.");
  ASSERT_EQ(para.links, std::vector<std::string>{"https://x.test"});
  EXPECT_EQ(doc->blocks[2].marker, "\xE2\x80\xA2");
  EXPECT_EQ(doc->blocks[4].marker, "1.");
  EXPECT_EQ(doc->blocks[4].indent, 2u);
  EXPECT_EQ(doc->blocks[5].quote, 1u);
  EXPECT_TRUE(doc->blocks[6].header);
  EXPECT_EQ(doc->blocks[7].cells.size(), 2u);
  EXPECT_EQ(doc->blocks[9].info, "rust");
  EXPECT_EQ(doc->blocks[9].code, "fn main() {}");
  EXPECT_EQ(doc->blocks[10].marker, "\xE2\x98\x91");
}

TEST_F(MarkdownRender, ATableKeepsTheBlockGapBelowItButNotBetweenItsRows) {
  Rendered r(MarkdownView("| a |\n|---|\n| 1 |\n| 2 |\n\n# Next\n"));
  auto head = r.window->bounds_of("md-r0"), mid = r.window->bounds_of("md-r1"), last = r.window->bounds_of("md-r2"),
       next = r.window->bounds_of("md-r3");
  ASSERT_TRUE(head && mid && last && next);
  EXPECT_FLOAT_EQ(mid->origin.y.value, (head->origin.y + head->size.height).value);
  // The row box holds its gap below as padding: the heading starts 8 px below the last row's border.
  EXPECT_FLOAT_EQ((last->size.height - mid->size.height).value, 8.0f);
  EXPECT_FLOAT_EQ(next->origin.y.value, (last->origin.y + last->size.height).value);
}

// Heading sizes go by level alone, body text is 15 px, and all of them follow the zoom.
TEST_F(MarkdownRender, HeadingsAreSizedByTheirLevel) {
  Rendered r(MarkdownView("# A\n\n## B\n\n### C\n\n#### D\n\n##### E\n\n###### F\n\n####### G\n"));
  // Finds the letter's sprite in its row and returns the font size it was drawn with. A missing
  // glyph gives 0, which matches no wanted size, so the check fails.
  auto size_of = [&](int row, char c) {
    auto g = views_test::glyph_sprite(*r.window, "md-r" + std::to_string(row), c);
    const auto* p = g ? std::get_if<gui::RenderGlyphParams>(&g->source) : nullptr;
    return p ? p->font_size : 0.0f;
  };
  const float want[] = {30, 20, 18, 16, 15, 14, 15};  // seven hashes are a paragraph
  for (int row = 0; row < 7; ++row) EXPECT_FLOAT_EQ(size_of(row, static_cast<char>('A' + row)), want[row]) << row;
  // Zoom is held in two places, and both are set before the redraw. notify() marks the view as
  // changed, so the next draw builds it again: 30 px becomes 45 and 14 px becomes 21.
  state::zoom::set(150);
  theme::set_zoom_percent(150);
  r.view.update(r.app.app(), [](MarkdownView&, gui::Context<MarkdownView>& cx) { cx.notify(); });
  r.window->draw();
  EXPECT_FLOAT_EQ(size_of(0, 'A'), 45.0f);
  EXPECT_FLOAT_EQ(size_of(5, 'F'), 21.0f);
  state::zoom::set(100);
  theme::set_zoom_percent(100);
}

TEST_F(MarkdownRender, InlineCodeIsBoxedAroundItsGlyphsNotBelowThem) {
  Rendered r(MarkdownView("`dist/` holds bundles"));
  const gui::Hsla box_colour = theme::palette().control;
  std::optional<gui::DeviceBounds> box;
  // The box is found by its fill: the palette's control colour, converted to RGBA like the quads,
  // within 0.01 per channel. Quads without width are passed over, and the last match is kept.
  for (const auto& q : r.window->scene().quads()) {
    const auto& c = q.background.solid;
    const gui::Rgba want = box_colour.to_rgba();
    if (std::abs(c.r - want.r) < 0.01f && std::abs(c.g - want.g) < 0.01f && std::abs(c.b - want.b) < 0.01f && q.bounds.size.width > 0)
      box = q.bounds;
  }
  ASSERT_TRUE(box);
  // Not the paragraph's whole 28 px line, which reached below the text by the line's leading.
  EXPECT_LT(box->size.height, 28.0f);
  int inside = 0;
  for (const auto& s : r.window->scene().monochrome_sprites()) {
    // A glyph belongs to the box when its horizontal middle lies in it, which leaves out the plain
    // words that follow. Half a pixel of slack absorbs rounding at the top and bottom.
    const float mid_x = s.bounds.origin.x + s.bounds.size.width / 2;
    if (mid_x < box->origin.x || mid_x > box->origin.x + box->size.width) continue;
    ++inside;
    EXPECT_GE(s.bounds.origin.y + 0.5f, box->origin.y);
    EXPECT_LE(s.bounds.origin.y + s.bounds.size.height, box->origin.y + box->size.height + 0.5f);
  }
  // Without this count the loop would pass with no glyph in the box.
  EXPECT_GT(inside, 0);
}

// A block's open state is stored under a key made from its text, not its place. The two equal
// blocks therefore share one toggle id and one state, and a single click opens or closes both.
TEST_F(MarkdownRender, DetailsOpenAndCloseEverywhere) {
  std::string block = "Summary **bold**\nHidden body";
  std::string text = "```details\n" + block + "\n```\n\n```details\n" + block + "\n```\n";
  Rendered r{MarkdownView(text)};
  std::string key = std::to_string(forge_text::details_key(block));
  ASSERT_TRUE(r.has("forge-details-toggle-" + key));
  EXPECT_FALSE(r.has("forge-details-" + key));
  r.window->simulate_click("forge-details-toggle-" + key);
  r.window->draw();
  EXPECT_TRUE(r.has("forge-details-" + key));
  EXPECT_TRUE(r.has("forge-details-open-" + key));
  // Both copies of the block opened: their chevrons point down.
  EXPECT_EQ(views_test::svgs(r.window->scene(), "icons/chevron-down.svg").size(), 2u);
  EXPECT_TRUE(views_test::svgs(r.window->scene(), "icons/chevron.svg").empty());
  r.window->simulate_click("forge-details-toggle-" + key);
  r.window->draw();
  EXPECT_FALSE(r.has("forge-details-" + key));
  EXPECT_TRUE(r.has("forge-details-closed-" + key));
  EXPECT_EQ(views_test::svgs(r.window->scene(), "icons/chevron.svg").size(), 2u);

  // No body: opening turns the chevron and shows no section.
  std::string bare = "Only a summary";
  Rendered s(MarkdownView("```details\n" + bare + "\n```\n"));
  std::string k2 = std::to_string(forge_text::details_key(bare));
  s.window->simulate_click("forge-details-toggle-" + k2);
  s.window->draw();
  EXPECT_TRUE(s.has("forge-details-open-" + k2));
  EXPECT_FALSE(s.has("forge-details-" + k2));
  // The open state is not tied to the window, so the block is closed again for later tests.
  forge_text::toggle_details(forge_text::details_key(bare));
}

TEST_F(MarkdownRender, DetailsSummaryIsPlainText) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"**Bold**  [link](https://x.test/a)", "Bold link"},
      {"see ([docs](https://x.test))", "see (docs)"},
      {"snake_case and _wrapped_", "snake_case and wrapped"},
      {"\\*star", "*star"},
      {"**", ""},
      {"![img](http://x) cut (http never", "img cut"},
  };
  // Underscores go only where they wrap a word, so snake_case stays, and double spaces shrink to
  // one. An image leaves its alt text, and an address with no closing bracket cuts off the rest:
  // "cut (http never" ends as "cut".
  for (const auto& c : cases) EXPECT_EQ(forge_text::plain_summary(c.in), c.out) << c.in;
}

// With no handler, the target is filtered before it reaches the platform: the https link is
// opened, the file link ignored. A handler takes over: it receives the target as written,
// "wiki:Plan", and the platform is not asked.
TEST_F(MarkdownRender, LinksOpenOnlyWebAndMailWithoutAHandler) {
  Rendered web(MarkdownView("[docs](https://example.test/docs)"));
  web.window->simulate_click("md-b0");
  EXPECT_EQ(web.app.platform().opened_urls, std::vector<std::string>{"https://example.test/docs"});

  Rendered local(MarkdownView("[x](file:///etc/passwd)"));
  local.window->simulate_click("md-b0");
  EXPECT_TRUE(local.app.platform().opened_urls.empty());

  std::vector<std::string> seen;
  MarkdownView with_handler("[note](wiki:Plan)");
  with_handler.on_link = [&seen](const std::string& t, gui::Window&, gui::App&) { seen.push_back(t); };
  Rendered handled(std::move(with_handler));
  handled.window->simulate_click("md-b0");
  EXPECT_EQ(seen, std::vector<std::string>{"wiki:Plan"});
  EXPECT_TRUE(handled.app.platform().opened_urls.empty());
}

TEST_F(MarkdownRender, ForgeTextIsConvertedOnceAndUnsafeLinksDropped) {
  std::string body = "<details><summary>More</summary>\n\n<a href=\"javascript:alert(1)\">evil</a>\n\n</details>\n";
  // The cache is shared by the whole process, so growth is measured from here instead of checking
  // an absolute size.
  std::size_t before = forge_text::conversion_cache_size();
  auto first = forge_text::markdown_for(body, false);
  auto second = forge_text::markdown_for(body, false);
  // Equal pointers mean the second call got the stored result, not an equal text converted again.
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(forge_text::conversion_cache_size(), before + 1);
  // The element becomes a details fence with the summary as its first line. The link loses its
  // address but keeps its words.
  EXPECT_EQ(*first, "```details\nMore\nevil\n```");
  auto raw = forge_text::markdown_for("<b>x</b>", true);
  EXPECT_EQ(*raw, "<b>x</b>");
  EXPECT_EQ(forge_text::conversion_cache_size(), before + 1);
}

TEST_F(MarkdownRender, PreviewAddsFrontMatterTableAndAssetAddresses) {
  std::string file = "---\ntitle: A\ntags: x\n---\n![pic](img/a.png) ![web](https://x.test/p.png)\n";
  // The keys form the header row and the values the row below. A relative image gets an address of
  // pane, number and path, while a full web address is left alone.
  EXPECT_EQ(*forge_text::preview_markdown(file, "p7", 5, true),
            "| title | tags |\n| --- | --- |\n| A | x |\n\n"
            "![pic](corvex-asset:p7/5/img/a.png) ![web](https://x.test/p.png)");
  EXPECT_EQ(*forge_text::preview_markdown("---\n# c\n---\nbody", "p7", 5, true), "body");
  EXPECT_EQ(*forge_text::preview_markdown("", "p7", 5, true), "");
  // The same file in another pane, or drawn again in the other scheme, is converted for it: its
  // images are that pane's, and a picture takes the scheme's source.
  EXPECT_EQ(*forge_text::preview_markdown(file, "p8", 5, true),
            "| title | tags |\n| --- | --- |\n| A | x |\n\n"
            "![pic](corvex-asset:p8/5/img/a.png) ![web](https://x.test/p.png)");
  std::string picture = "<picture><source media=\"(prefers-color-scheme: dark)\" srcset=\"d.png\">"
                        "<img src=\"l.png\" alt=\"p\"></picture>\n";
  // The last argument chooses the scheme, and with it the picture's source, so a result stored for
  // one scheme must not serve the other.
  EXPECT_NE(*forge_text::preview_markdown(picture, "p7", 5, true), *forge_text::preview_markdown(picture, "p7", 5, false));
}

// A line broken in the text shows its second part on a line of its own: a hard break in a forge
// body ("<br>"), and a front-matter value of several lines in its cell (not the "<br>" that joins
// them in the table's text).
TEST_F(MarkdownRender, ABrokenLineShowsOneUnderAnother) {
  struct Preview {
    std::string text;
    gui::AnyElement render(gui::Window& w, gui::Context<Preview>& cx) {
      return gui::div().size_full().child(forge_text::markdown_preview(w, cx.app(), "pv", text, "p7", 5));
    }
  };
  // True when the second letter starts lower than the first one ends and less than 40 px to its
  // right, which rules out a letter further along or in another column. A missing letter gives
  // false.
  auto below = [](gui::TestWindow& w, std::string_view id, char first, char second) {
    auto a = views_test::glyph_sprite(w, id, first), b = views_test::glyph_sprite(w, id, second);
    if (!a || !b) return false;
    return b->bounds.origin.y > a->bounds.origin.y + a->bounds.size.height && b->bounds.origin.x < a->bounds.origin.x + 40;
  };
  {
    Rendered r(MarkdownView("<p>fix<br>second</p>", false));
    EXPECT_TRUE(below(*r.window, "md-r0", 'f', 'c'));
    EXPECT_EQ(views_test::all_text(r.window->scene()).find('\n'), std::string::npos);
  }
  gui::TestApp app;
  auto view = app.app().new_entity<Preview>([](auto&) { return Preview{"---\ntitle: A\ndesc: |\n  one\n  two\n---\nBody\n"}; });
  auto w = app.open_window([view](gui::Window&, gui::App&) { return gui::AnyView(view); });
  w.draw();
  const std::string shown = views_test::all_text(w.scene());
  EXPECT_EQ(shown.find("<br>"), std::string::npos) << shown;
  // Row 1 holds the values, as row 0 holds the keys; 'n' comes from "one" and 'w' from "two".
  EXPECT_TRUE(below(w, "pv-r1", 'n', 'w')) << shown;
}

TEST_F(MarkdownRender, CodeIsColouredByTheHubOncePerText) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  // The spans of an answered line join up to the code's own line: "let" and " x" make "let x".
  // Only the red span can show that the answer was used, as the other has the plain foreground
  // colour.
  hub().add_route(R"({"method":"POST","path":"/api/highlight","body":{"foreground":"#aaaaaa",
      "lines":[[{"text":"let","color":"#ff0000"},{"text":" x","color":"#aaaaaa"}]]}})");
  forge_text::set_diagram_client(hub_client());
  std::string code = "let x";
  Rendered r(MarkdownView("```rust\n" + code + "\n```\n\ntext\n\n```rust\n" + code + "\n```\n"));
  // The id hashes the code with a file name made from the fence's language, so both blocks have
  // the same id.
  std::string id = "forge-code-" + std::to_string(forge_text::text_hash({code, "snippet.rust"}));
  EXPECT_TRUE(r.has(id));
  EXPECT_FALSE(painted_colour(*r.window, 1, 0, 0));
  r.app.run_until_parked();
  r.window->draw();
  EXPECT_EQ(requests_to("POST", "/api/highlight"), 1);
  EXPECT_TRUE(painted_colour(*r.window, 1, 0, 0));
}

// An answer that does not fit the code, or that colours nothing, leaves the block plain.
TEST_F(MarkdownRender, CodeAnswersThatDoNotFitAreIgnored) {
  ASSERT_TRUE(hub().started());
  struct Case {
    const char* name;
    std::string code, answer;
  } cases[] = {
      {"a line short", "let a\nlet b",
       R"({"foreground":"#aaaaaa","lines":[[{"text":"let","color":"#ff0000"},{"text":" a","color":"#aaaaaa"}]]})"},
      {"a line too many", "let d",
       R"({"foreground":"#aaaaaa","lines":[[{"text":"let","color":"#ff0000"},{"text":" d","color":"#aaaaaa"}],[]]})"},
      {"all in the foreground", "let c",
       R"({"foreground":"#ff0000","lines":[[{"text":"let","color":"#ff0000"},{"text":" c","color":"#ff0000"}]]})"},
  };
  // Each case has code of its own: the fetch cache is cleared once per test, not per case, and
  // equal code could be served from the case before. In the third case red is itself the answer's
  // foreground, so nothing counts as coloured.
  for (const Case& c : cases) {
    hub().reset();
    hub().add_route(std::string(R"({"method":"POST","path":"/api/highlight","body":)") + c.answer + "}");
    forge_text::set_diagram_client(hub_client());
    const std::string& code = c.code;
    Rendered r(MarkdownView("```rust\n" + code + "\n```\n"));
    r.app.run_until_parked();
    r.window->draw();
    // The request was made, so the plain look comes from the answer being refused.
    EXPECT_EQ(requests_to("POST", "/api/highlight"), 1) << c.name;
    EXPECT_FALSE(painted_colour(*r.window, 1, 0, 0)) << c.name;
    EXPECT_TRUE(r.has("forge-code-" + std::to_string(forge_text::text_hash({code, "snippet.rust"})))) << c.name;
  }
}

TEST_F(MarkdownRender, PlainCodeIsNeverSent) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  forge_text::set_diagram_client(hub_client());
  // The limit is 8192 characters: the block of 8193 is not sent, the one of exactly 8192 is. The
  // block without a language and the "text" block are held back too, so one request remains,
  // logged although no route answers it.
  std::string big(8193, 'x');
  std::string exact(8192, 'y');
  Rendered r(MarkdownView("```\nno language\n```\n\n```text\nplain\n```\n\n```go\n" + big + "\n```\n\n```go\n" + exact + "\n```\n"));
  r.app.run_until_parked();
  EXPECT_EQ(requests_to("POST", "/api/highlight"), 1);
}

// Plain code keeps an empty line's height and shows a tab as four spaces.
TEST_F(MarkdownRender, PlainCodeKeepsEmptyLinesAndExpandsTabs) {
  std::string code = "a\n\n\tb";
  Rendered r(MarkdownView("```\n" + code + "\n```\n"));
  // The reader gives the tab as the four spaces of its column.
  auto box = r.window->bounds_of("forge-code-" + std::to_string(forge_text::text_hash({"a\n\n    b", ""})));
  ASSERT_TRUE(box);
  EXPECT_FLOAT_EQ(box->size.height.value, 3 * 24 + 2 * 12);  // three lines of 24 px and the padding
  std::optional<float> a, b;
  for (const auto& s : r.window->scene().monochrome_sprites())
    if (const auto* g = std::get_if<gui::RenderGlyphParams>(&s.source)) {
      if (g->glyph == 'a') a = s.bounds.origin.x;
      if (g->glyph == 'b') b = s.bounds.origin.x;
    }
  ASSERT_TRUE(a && b);
  // Sprites are in device pixels, hence the division by the scale. Each space is half the font
  // size wide, so b stands 4 * 6.5 = 26 px to the right of a.
  EXPECT_FLOAT_EQ((*b - *a) / r.window->window().scale_factor(), 4 * 13 * 0.5f);  // four spaces at 13 px
}

// A drawing the renderer cannot read is said to be unreadable in words, not in the JSON reader's.
TEST_F(MarkdownRender, AnUnreadableDiagramReadsAsSuch) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  // The width is a string where a number is needed, so the answer arrives but cannot be read as a
  // drawing.
  hub().add_route(R"({"method":"POST","path":"/api/diagrams/svg","body":{"svg":"<svg/>","width":"640","height":480}})");
  forge_text::set_diagram_client(hub_client());
  std::string source = "graph TD; A-->C";
  Rendered r(MarkdownView("```mermaid\n" + source + "\n```\n"));
  r.app.run_until_parked();
  r.window->draw();
  std::string failed = "forge-mermaid-failed-" + std::to_string(forge_text::text_hash({source}));
  ASSERT_TRUE(r.has(failed));
  const std::string shown = scene_text(*r.window, failed);
  EXPECT_NE(shown.find("Diagramnotdrawn:theserver'sanswercouldnotberead."), std::string::npos) << shown;
  EXPECT_EQ(shown.find("expected"), std::string::npos) << shown;
}

TEST_F(MarkdownRender, FailedFetchesRetryAfterFifteenSeconds) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  hub().add_route(R"({"method":"POST","path":"/api/diagrams/svg","status":500,"body":{"error":"renderer down"}})");
  forge_text::set_diagram_client(hub_client());
  std::string source = "graph TD; A-->B";
  Rendered r(MarkdownView("```mermaid\n" + source + "\n```\n"));
  EXPECT_TRUE(r.has("forge-mermaid-pending"));
  r.app.run_until_parked();
  r.window->draw();
  std::string failed = "forge-mermaid-failed-" + std::to_string(forge_text::text_hash({source}));
  EXPECT_TRUE(r.has(failed));
  EXPECT_EQ(requests_to("POST", "/api/diagrams/svg"), 1);
  // Only the test clock moves. Ten seconds after the failure a redraw must not ask again; five
  // more make 15, and the next redraw does. A draw starts the retry, so each step notifies the
  // view, draws and then lets the work finish.
  r.app.advance_clock(std::chrono::seconds(10));
  r.view.update(r.app.app(), [](MarkdownView&, gui::Context<MarkdownView>& cx) { cx.notify(); });
  r.window->draw();
  r.app.run_until_parked();
  EXPECT_EQ(requests_to("POST", "/api/diagrams/svg"), 1);
  r.app.advance_clock(std::chrono::seconds(5));
  r.view.update(r.app.app(), [](MarkdownView&, gui::Context<MarkdownView>& cx) { cx.notify(); });
  r.window->draw();
  r.app.run_until_parked();
  EXPECT_EQ(requests_to("POST", "/api/diagrams/svg"), 2);
}

// While the hub draws, the diagram's frame holds the loading skeleton: its full width, 160 px high,
// with the skeleton's own corners.
TEST_F(MarkdownRender, APendingDiagramShowsTheLoadingSkeleton) {
  ASSERT_TRUE(hub().started());
  // Its destructor runs at each way out of the test, including a failed ASSERT, which returns
  // early.
  struct Restore {
    ~Restore() { state::zoom::set(100); }
  } restore;
  for (std::uint32_t zoom : {100u, 150u}) {
    hub().reset();
    // The delayed answer keeps the diagram pending while the frame is measured.
    hub().add_route(R"({"method":"POST","path":"/api/diagrams/svg","delayMs":300,"body":{"svg":"<svg/>","width":10,"height":10}})");
    // Both passes show the same source, so the cache is emptied or the second could find the first
    // drawing.
    forge_text::clear_fetch_cache();
    forge_text::set_diagram_client(hub_client());
    state::zoom::set(zoom);
    const float z = float(zoom) / 100.0f;
    Rendered r(MarkdownView("```mermaid\ngraph TD; P-->Q\n```\n"));
    auto pending = r.window->bounds_of("forge-mermaid-pending");
    auto row = r.window->bounds_of("md-r0");
    ASSERT_TRUE(pending && row) << zoom;
    // At a zoom of 150 this is 240 px, and the corner radius checked below is 6 px.
    EXPECT_FLOAT_EQ(pending->size.height.value, 160 * z) << zoom;
    // The frame's padding (0.75 rem) and border (1 px) on each side.
    EXPECT_NEAR(pending->size.width.value, row->size.width.value - 2 * 12 - 2, 0.5f) << zoom;
    const float scale = r.window->window().scale_factor();
    bool found = false;
    // The skeleton's quads are recognised by height and top edge, after dividing device pixels by
    // the scale. found keeps the test from passing when no quad matches.
    for (const auto& q : r.window->scene().quads()) {
      if (std::abs(q.bounds.size.height / scale - pending->size.height.value) > 0.5f ||
          std::abs(q.bounds.origin.y / scale - pending->origin.y.value) > 0.5f)
        continue;
      found = true;
      EXPECT_FLOAT_EQ(q.corner_radii.top_left / scale, 4 * z) << zoom;
    }
    EXPECT_TRUE(found) << zoom;
  }
}

// Every drawing goes with the theme's colours and fonts; a theme between light and dark asks again.
TEST_F(MarkdownRender, DiagramsAreAskedForWithTheThemesPalette) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  hub().add_route(R"({"method":"POST","path":"/api/diagrams/svg","body":{"svg":"<svg/>","width":10,"height":10}})");
  forge_text::set_diagram_client(hub_client());
  struct Restore {
    ~Restore() { theme::set_palette(theme::build_palette(theme::dark_defaults(), theme::PaletteKind::Dark, 0, std::nullopt)); }
  } restore;
  // Writes a colour the way the request carries it: each channel times 255, rounded, as two hex
  // digits. Eight bytes hold the hash, six digits and the closing zero.
  auto hex = [](gui::Hsla c) {
    gui::Rgba r = c.to_rgba();
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", int(std::lround(r.r * 255)), int(std::lround(r.g * 255)),
                  int(std::lround(r.b * 255)));
    return std::string(buf);
  };
  std::vector<json::Value> sent;
  // The second number is the running total of requests, as the log is not reset between passes:
  // dark asks first, light asks a second time, and dark again finds its first drawing still
  // stored.
  for (auto [dark, asked] : {std::pair{true, 1u}, std::pair{false, 2u}, std::pair{true, 2u}}) {
    theme::set_palette(dark ? theme::build_palette(theme::dark_defaults(), theme::PaletteKind::Dark, 0, std::nullopt)
                            : theme::build_palette(theme::light_defaults(), theme::PaletteKind::Light, 0, std::nullopt));
    Rendered r(MarkdownView("```mermaid\ngraph TD; C-->D\n```\n"));
    r.app.run_until_parked();
    json::Value log = hub().requests();
    sent.clear();
    for (const json::Value& e : log.as_array()) {
      if (e.find("target")->as_string() != "/api/diagrams/svg") continue;
      auto body = json::parse(e.find("body")->as_string());
      ASSERT_TRUE(body.ok());
      sent.push_back(body.value());
    }
    // The first dark drawing is kept: showing it again asks nothing.
    ASSERT_EQ(sent.size(), asked);
    // On the third pass the last request is the light one, which would not match the dark palette
    // now set.
    if (dark && asked == 2u) continue;  // the drawing shown is the first one
    const json::Value* palette = sent.back().find("palette");
    ASSERT_TRUE(palette && palette->is_object());
    std::vector<std::string> keys;
    for (const auto& m : palette->as_object()) keys.emplace_back(m.key.data(), m.key.size());
    EXPECT_EQ(keys, (std::vector<std::string>{"bg", "fg", "muted", "line", "surface", "surface-alt", "border", "accent", "font",
                                              "font-mono"}));
    const theme::ThemePalette& pal = theme::palette();
    auto at = [&](const char* k) { return std::string(palette->find(k)->as_string().data(), palette->find(k)->as_string().size()); };
    EXPECT_EQ(at("bg"), hex(pal.panel));
    EXPECT_EQ(at("muted"), hex(pal.fg_subtle));
    EXPECT_EQ(at("line"), hex(pal.fg_subtle));  // the muted colour, not the theme's line
    EXPECT_EQ(at("border"), hex(pal.line));
    EXPECT_EQ(at("surface-alt"), hex(pal.control_active));
    EXPECT_EQ(at("font-mono"), "'JetBrains Mono', 'DejaVu Sans Mono', 'Liberation Mono', monospace");
  }
  EXPECT_NE(sent[0].find("palette")->find("bg")->as_string(), sent[1].find("palette")->find("bg")->as_string());
}

// SetUp left no client, so the first frame already shows the failed state and the source, with no
// pending step to wait for.
TEST_F(MarkdownRender, DiagramWithoutAServerShowsItsSource) {
  std::string source = "graph TD; A-->B";
  Rendered r(MarkdownView("```mermaid\n" + source + "\n```\n"));
  std::string h = std::to_string(forge_text::text_hash({source}));
  EXPECT_TRUE(r.has("forge-mermaid-failed-" + h));
  EXPECT_TRUE(r.has("forge-mermaid-source-" + h));
}

TEST_F(MarkdownRender, DiagramIsScaledToTheColumn) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  hub().add_route(R"({"method":"POST","path":"/api/diagrams/svg","body":{"svg":"<svg xmlns='http://www.w3.org/2000/svg' width='1360' height='400'><rect width='1360' height='400' fill='#336699'/></svg>","width":1360,"height":400}})");
  forge_text::set_diagram_client(hub_client());
  std::string source = "graph LR; X-->Y";
  Rendered r(MarkdownView("```mermaid\n" + source + "\n```\n"));
  r.app.run_until_parked();
  r.window->draw();
  auto b = r.window->bounds_of("forge-mermaid-" + std::to_string(forge_text::text_hash({source})));
  ASSERT_TRUE(b);
  // The picture is 1360 wide and the column 680, so both sides are halved: 400 becomes 200.
  EXPECT_FLOAT_EQ(b->size.width.value, 680);
  EXPECT_FLOAT_EQ(b->size.height.value, 200);
  EXPECT_FALSE(r.window->scene().polychrome_sprites().empty());  // the hub's picture is drawn
}

// The hub's picture is drawn for the zoom it is shown at: after a change of zoom it is drawn anew
// for the new size, without asking the hub again, rather than stretched.
TEST_F(MarkdownRender, DiagramIsDrawnAnewForANewZoom) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  hub().add_route(R"({"method":"POST","path":"/api/diagrams/svg","body":{"svg":"<svg xmlns='http://www.w3.org/2000/svg' width='300' height='100'><rect width='300' height='100' fill='#336699'/></svg>","width":300,"height":100}})");
  forge_text::set_diagram_client(hub_client());
  // Takes the size from the bitmap and not from its place on screen, so an old bitmap that was
  // merely stretched would still report 300 by 100. With no image the size is empty.
  auto picture = [](gui::TestWindow& w) -> gui::Size<int> {
    for (const auto& s : w.scene().polychrome_sprites())
      if (const auto* img = std::get_if<std::shared_ptr<const gui::RenderImage>>(&s.source)) return (*img)->size;
    return {};
  };
  Rendered r(MarkdownView("```mermaid\ngraph LR; Z-->W\n```\n"));
  r.app.run_until_parked();
  r.window->draw();
  EXPECT_EQ(picture(*r.window), (gui::Size<int>{300, 100}));
  state::zoom::set(150);
  theme::set_zoom_percent(150);
  r.view.update(r.app.app(), [](MarkdownView&, gui::Context<MarkdownView>& c) { c.notify(); });
  // The first draw meets the new zoom, the wait lets the work it started finish, and the second
  // draw shows the new bitmap at 1.5 times the size.
  r.window->draw();
  r.app.run_until_parked();
  r.window->draw();
  EXPECT_EQ(picture(*r.window), (gui::Size<int>{450, 150}));
  EXPECT_EQ(requests_to("POST", "/api/diagrams/svg"), 1);
  state::zoom::set(100);  // the zoom is process-wide
  theme::set_zoom_percent(100);
}

TEST_F(MarkdownRender, LongDocumentsBuildOnlyTheRowsInView) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "Paragraph number " + std::to_string(i) + "\n\n";
  // The third argument picks the list. The first of the 5000 rows has bounds and the last has
  // none, as it lies far below the window.
  Rendered r(MarkdownView(text, true, true));
  EXPECT_TRUE(r.has("md-r0"));
  EXPECT_FALSE(r.has("md-r4999"));
}

}  // namespace

namespace {

// Four extreme bodies go through the forge conversion and the list: 5000 nested quotes, a list 300
// levels deep, a table of 3000 columns and thousands of unclosed elements. There is little to
// compare; the point is that each draw, scroll and wait returns.
TEST_F(MarkdownRender, HostileDocumentsRenderAndScroll) {
  std::string deep_quotes(5000, '>');
  deep_quotes += " deep\n\n";
  std::string deep_list;
  // Each item is indented two spaces more than the one before, which nests it inside that item.
  for (int i = 0; i < 300; ++i) deep_list += std::string(static_cast<std::size_t>(i) * 2, ' ') + "- item\n";
  std::string wide = "|";
  for (int i = 0; i < 3000; ++i) wide += " c |";
  wide += "\n|";
  for (int i = 0; i < 3000; ++i) wide += "---|";
  wide += "\n";
  for (int r = 0; r < 300; ++r) {
    wide += "|";
    for (int i = 0; i < 3000; ++i) wide += " v |";
    wide += "\n";
  }
  std::string broken = "<table><tr><td><details><summary>x<div><b><i>";
  for (int i = 0; i < 3000; ++i) broken += "<details><summary>s</summary><table><tr><td>";
  for (const std::string* text : {&deep_quotes, &deep_list, &wide, &broken}) {
    Rendered r(MarkdownView(*text, false, true));
    EXPECT_TRUE(r.has("md")) << text->substr(0, 30);
    r.window->simulate_scroll("md", gui::ScrollDelta::of_lines(0, -30));
    r.window->draw();
    // The conversion of a huge body runs on the pool; the app waits for it before it goes.
    r.app.run_until_parked();
    r.window->draw();
  }
}

}  // namespace

namespace {

TEST_F(MarkdownRender, ImageAddresses) {
  using K = forge_text::ImageAddress::Kind;
  struct {
    const char* url;
    K kind;
    const char* path;
  } cases[] = {
      {"corvex-asset:", K::Unsupported, ""},
      {"corvex-asset:p7", K::Unsupported, ""},
      {"corvex-asset:p7/5", K::Unsupported, ""},
      {"corvex-asset:p7/5/my%20file.png", K::Asset, "my file.png"},
      {"corvex-asset:p7/5/50%", K::Asset, "50%"},
      {"corvex-asset:p7/5/%zz.png", K::Asset, "%zz.png"},
      {"corvex-asset:p7/5/%c3%a9.png", K::Asset, "\xC3\xA9.png"},
      {"corvex-asset:p7/5/%2e%2e%2fsecret", K::Unsupported, ""},
      {"corvex-asset:p7/5/a/../../x", K::Unsupported, ""},
      {"corvex-asset:p7/5/%2fetc%2fpasswd", K::Unsupported, ""},
      {"https://x.test/a.png", K::Web, ""},
      {"img/a.png", K::Unsupported, ""},
      {"data:image/png;base64,xx", K::Unsupported, ""},
      {"ftp://x.test/a.png", K::Unsupported, ""},
  };
  // An asset address needs a pane, a number and a path. Percent codes are decoded before the path
  // is judged, so "%2e%2e%2fsecret" is refused like "../secret" and "%2fetc" like "/etc"; a broken
  // code such as "%zz" stays as written.
  for (const auto& c : cases) {
    auto a = forge_text::classify_image(c.url);
    EXPECT_EQ(a.kind, c.kind) << c.url;
    if (c.kind == K::Asset) {
      EXPECT_EQ(a.path, c.path) << c.url;
      EXPECT_EQ(a.pane, "p7");
    }
  }
}

TEST_F(MarkdownRender, PaneImagesAreFetchedOnceAndDrawn) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  // A 1x1 PNG.
  hub().add_route(R"({"path":"/api/panes/p7/file/asset","base64":"iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==","contentType":"image/png"})");
  hub().add_route(R"({"path":"/api/panes/p8/file/asset","text":"plain words"})");
  forge_text::set_diagram_client(hub_client());
  // Block 0 shows the same address twice and should cost one request, block 1 gets plain text for
  // an answer, and block 2 has a relative path that no preview has rewritten.
  Rendered r(MarkdownView("![a](corvex-asset:p7/1/img/a.png) ![a](corvex-asset:p7/1/img/a.png)\n\n![b](corvex-asset:p8/1/notes.txt)\n\n![c](img/rel.png)\n"));
  EXPECT_TRUE(r.has("md-b0-img0-pending"));
  EXPECT_TRUE(r.has("md-b2-img0-failed"));  // unsupported at once, nothing asked
  r.app.run_until_parked();
  r.window->draw();
  EXPECT_TRUE(r.has("md-b0-img0"));
  EXPECT_TRUE(r.has("md-b0-img1"));
  EXPECT_TRUE(r.has("md-b1-img0-failed"));  // not an image
  EXPECT_EQ(requests_to("GET", "/api/panes/p7/file/asset"), 1);
  EXPECT_FALSE(r.window->scene().polychrome_sprites().empty());
}

}  // namespace

namespace {

TEST_F(MarkdownRender, LongTextsShowTheirFirstScreenBeforeTheWholeIsParsed) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "Paragraph " + std::to_string(i) + " with some words in it.\n\n";
  Rendered r(MarkdownView(text, true, true));
  EXPECT_TRUE(r.has("md-r0"));
  r.window->simulate_scroll("md", gui::ScrollDelta::of_lines(0, -9));
  r.window->draw();
  // The row's place is noted while only the beginning is parsed. When the full text replaces it,
  // the scroll position has to carry over, so the same row must have the same bounds.
  auto before = r.window->bounds_of("md-r3");
  r.app.run_until_parked();
  r.window->draw();
  // The whole text is there now, and the view did not jump.
  EXPECT_EQ(r.window->bounds_of("md-r3"), before);
  // Far more than the text's height: 20,000 rows would have to be 100 px each to fill it. The
  // scroll stops at the end, which brings the last row into view.
  r.window->simulate_scroll("md", gui::ScrollDelta::of_pixels(gui::px(0), gui::px(-2000000)));
  r.window->draw();
  EXPECT_TRUE(r.has("md-r19999"));
}

}  // namespace

namespace {

// A shared text drawn again stays as it was; another text object renders anew, and a huge forge
// text still takes its conversion when it is done.
TEST_F(MarkdownRender, ASharedTextRendersOnceAndANewOneAnew) {
  auto row = [](Rendered& r) {
    auto b = r.window->bounds_of("md-r0");
    return b ? views_test::without_spaces(views_test::text_in(r.window->scene(), *b)) : std::string();
  };
  // Puts the text into a new shared object and redraws. The new pointer is what makes the list
  // replace its old rows.
  auto hand = [](Rendered& r, std::string text, bool raw) {
    r.view.update(r.app.app(), [&](MarkdownView& v, gui::Context<MarkdownView>& cx) {
      v.shared = std::make_shared<const std::string>(std::move(text));
      v.raw = raw;
      cx.notify();
    });
    r.window->draw();
  };
  MarkdownView v("", true, true);
  v.shared = std::make_shared<const std::string>("Alpha\n\nBeta\n");
  Rendered r(v);
  EXPECT_EQ(row(r), "Alpha");
  r.window->draw();
  EXPECT_EQ(row(r), "Alpha");
  hand(r, "Gamma\n\nDelta\n", true);
  EXPECT_EQ(row(r), "Gamma");

  // The loop below stops at 80 << 10, which is 81,920 bytes or a little over, a length at which
  // the conversion no longer happens within the draw.
  std::string body = "<p>first words</p>\n\n";
  while (body.size() < (80u << 10)) body += "<p>filler words for a long body</p>\n\n";
  hand(r, body, false);
  EXPECT_NE(row(r).find("<p>"), std::string::npos);  // shown as it is until converted
  r.app.run_until_parked();
  r.window->draw();
  // After the wait the list shows the converted form, although the pointer to the text did not
  // change.
  EXPECT_EQ(row(r), "firstwords");
}

TEST_F(MarkdownRender, HugeForgeTextsAreConvertedInTheBackground) {
  std::string body;
  while (body.size() < (80u << 10)) body += "<p>filler words for a long body</p>\n\n";
  // The block stands at the very end, so it would be missing if only the beginning were converted.
  body += "<details><summary>Late</summary>\n\nhidden\n\n</details>\n";
  Rendered r(MarkdownView(body, false, true));
  // Taken after the first draw: had that draw converted the text itself, the count would already
  // include it and not grow.
  std::size_t before = forge_text::conversion_cache_size();
  r.app.run_until_parked();
  r.window->draw();
  EXPECT_EQ(forge_text::conversion_cache_size(), before + 1);
  // The stored result has to equal a direct conversion of the whole body.
  EXPECT_EQ(*forge_text::markdown_for(body, false), forge_markdown::normalize(body));
}

}  // namespace
