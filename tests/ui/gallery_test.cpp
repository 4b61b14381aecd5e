// Every shared builder in its states, drawn headless in a real window in the dark and the light
// theme, and compared with the stored images. CORVEX_UPDATE_REFERENCE=1 rewrites them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "assets/assets.h"
#include "gui/image/image_decoder.h"
#include "gui/platform_sdl/sdl_platform.h"
#include "gui/text/freetype_text_system.h"
#include "kit/kit.h"
#include "theme/palette.h"
#include "views/ui/buttons.h"
#include "views/ui/checks_hint.h"
#include "views/ui/common.h"
#include "views/ui/forge.h"
#include "views/ui/icons.h"
#include "views/ui/page_header.h"
#include "views/ui/placeholders.h"
#include "views/ui/rows.h"
#include "views/ui/status.h"
#include "../support/test_paths.h"

namespace {

using gui::px;
using namespace ui;

// Beside this file: the build gives the absolute path of the tests folder.
const std::filesystem::path kData = corvex::test::test_data_dir().parent_path() / "ui" / "data";

// Puts a faint 11 px title above one block of the gallery. The content is moved in, so the
// caller's element is used up.
gui::AnyElement section(const char* title, gui::AnyElement content) {
  return gui::div().flex().flex_col().gap(px(6))
      .child(gui::div().text_size(px(11)).text_color(pal().fg_faint).child(title))
      .child(std::move(content));
}

// The page under test. `render` builds the sections anew from fixed data on each call, so the
// picture depends on the builders and the theme alone. A visible change to texts, order or sizes
// here calls for new reference images in both themes.
struct Gallery {
  // Made once by `draw_and_compare` and handed in, because an editor created in `render` would be
  // a new one at each draw.
  gui::Entity<kit::TextEditor> search;
  gui::AnyElement render(gui::Window&, gui::Context<Gallery>& cx) {
    gui::App& app = cx.app();
    const auto& p = pal();
    // `g-hovered` is looked up by `draw_and_compare` to place the pointer. If the id changes there
    // is no hover look, and only the image comparison can notice.
    auto buttons = gui::div().flex().flex_wrap().items_center().gap(px(8))
                       .child(button("g-accent", "plus", "New agent", ButtonStyle::Accent))
                       .child(button("g-filled", "terminal", "New terminal", ButtonStyle::Filled))
                       .child(button("g-outlined", "restart", "Restart", ButtonStyle::Outlined))
                       .child(button("g-selected", "space", "Swimlanes by space", ButtonStyle::Selected))
                       .child(button("g-ghost", std::nullopt, "Clear", ButtonStyle::Ghost))
                       .child(button("g-hovered", "pencil", "Edit (hovered)", ButtonStyle::Filled))
                       .child(icon_button("g-icon", "more", 24))
                       .child(round_icon_button("g-round", "play", true, true, "Run"))
                       .child(round_icon_button("g-round-off", "stop", false, false, "Stop"))
                       .child(kit::Button("g-loading", "Saving").variant(kit::ButtonVariant::Primary).loading().build(app));
    auto chips = gui::div().flex().items_center().gap(px(8))
                     .child(chip(tool_logo("claude", 14), "Claude Code"))
                     .child(chip_text({}, "No leading element"))
                     .child(gui::div().w(px(120)).flex().child(chip({}, "A chip with a text too long to fit")))
                     .child(card("g-card").flex().items_center().h(px(28)).border_1().border_color(p.line).child("Card"))
                     .child(tab_chip(gui::div().relative_().h(px(28)).px_(px(10)).flex().items_center().bg(p.control).rounded(px(6)).child("Before"), DropMark::Before))
                     .child(tab_chip(gui::div().relative_().h(px(28)).px_(px(10)).flex().items_center().bg(p.control).rounded(px(6)).child("Onto"), DropMark::Onto));
    auto marks = gui::div().flex().items_center().gap(px(10));
    for (auto k : {StatusDotKind::Blocked, StatusDotKind::Working, StatusDotKind::Queued, StatusDotKind::Background, StatusDotKind::Done,
                   StatusDotKind::Idle})
      marks.child(status_dot_for(k, 12));
    // `agent_marker` gives a result that is dereferenced directly below, so these counts must be
    // ones that yield a marker.
    api::AgentCounts counts;
    counts.blocked = 1;
    counts.working = 3;
    counts.done = 2;
    marks.child(*agent_marker(counts));
    // Covers the ring's looks: 0/0 is a bare circle, 1/4 and 1/2 add an arc, 3/3 is the whole
    // circle in the accent colour.
    for (auto [d, t] : {std::pair<uint64_t, uint64_t>{0, 0}, {1, 4}, {1, 2}, {3, 3}}) marks.child(progress_ring(d, t, 14));
    api::PullRequestBadge open{42, "https://github.com/o/r/pull/42", "OPEN", false};
    api::PullRequestBadge merged{7, "https://github.com/o/r/pull/7", "MERGED", false};
    api::PullRequestBadge draft{9, "https://github.com/o/r/pull/9", "OPEN", true};
    marks.child(pull_request_number(open)).child(pull_request_number(merged)).child(pull_request_number(draft))
        .child(pull_request_chip("g-pr", open.url, "open", p.app, std::nullopt, false))
        .child(pull_request_chip("g-mr", "https://gitlab.com/o/r/-/merge_requests/3", "merged", p.app, std::nullopt, false))
        .child(entity_icon::avatar("corvex", nullptr, 16, 11))
        .child(badged_icon(tool_logo("codex", 14), status_dot(2, 9), p.app))
        .child(tool_logo("gemini", 14))
        .child(tool_logo("aider", 14));
    auto rows = gui::div().w(px(260)).flex().flex_col()
                    .child(caret_header("g-section", {}, gui::SharedString("Section"), true))
                    .child(tree_row("g-folder", truncated_label("src"), 0, TreeFolder{true}))
                    .child(tree_row("g-closed", truncated_label("tests"), 1, TreeFolder{false}))
                    .child(tree_row("g-check", truncated_label("build (passed)"), 1, TreeIcon{2, p.done, "check-passed"}))
                    .child(dropdown_trigger("g-drop", icon("user", p.fg_subtle, 14), gui::SharedString("A workspace with a long name")))
                    .child(property_row("g-prop", std::make_shared<gui::Bounds<gui::Pixels>>()).child("Status").child("In progress"));
    std::vector<api::PullRequestCheck> checks;
    // The hint sorts them worst first, so its rows come as lint, e2e, deploy preview, build.
    for (auto [name, state] : {std::pair<const char*, api::CheckRunState>{"build", api::CheckRunState::Passed},
                               {"lint", api::CheckRunState::Failed},
                               {"e2e", api::CheckRunState::Running},
                               {"deploy preview", api::CheckRunState::Queued}}) {
      api::PullRequestCheck c;
      c.name = name;
      c.state = state;
      checks.push_back(std::move(c));
    }
    checks[1].description = "CI";
    // Built as a plain child, so the card is visible without a hover.
    rows.child(gui::div().pt(px(8)).child(pull_checks::ChecksHint::make(app, std::move(checks))));
    // The column is 260 px wide, so the two placeholder lines come out at 156 px and 91 px.
    auto loading = gui::div().w(px(260)).flex().flex_col().gap(px(6))
                       .child(placeholder_line(gui::relative(0.6f), 13, p.control))
                       .child(placeholder_line(gui::relative(0.35f), 12, p.control))
                       .child(gui::div().flex().gap(px(6)).child(placeholder_block(16, 16)).child(skeleton_block(px(120), 16)))
                       .child(divided_panel([] {
                         std::vector<gui::AnyElement> r;
                         r.push_back(gui::div().p(px(6)).child("First row"));
                         r.push_back(gui::div().p(px(6)).child("Second row"));
                         return r;
                       }()))
                       .child(search_field(search));
    auto empty = gui::div().w(px(380)).h(px(250)).border_1().border_color(p.line).rounded(px(8))
                     .child(empty_state("graph", "No documents yet", {"Documents and the spaces they link show up here."},
                                        [] {
                                          std::vector<gui::AnyElement> a;
                                          a.push_back(button("g-empty", "plus", "New document", ButtonStyle::Accent));
                                          return a;
                                        }()));
    std::vector<Crumb> crumbs{Crumb::plain("Workspace"), Crumb::to_page("Issues", state::saved::Issues{"all"}), Crumb::plain("ENG-12 Fix the sidebar")};
    // Background, text colour and text size are set once at the root, for children that set none.
    // The lowest row takes 260 + 260 + 380 px and two 16 px gaps, 932 px in all, and fits the 968
    // px that the padding leaves of the 1000 px window.
    return gui::div().size_full().flex().flex_col().bg(p.app).text_color(p.fg).text_size(px(13))
        .child(page_header(app, std::move(crumbs), chip_text({}, "Open"), icon_button("g-more", "more", 24)))
        .child(gui::div().flex().flex_col().gap(px(12)).p(px(16))
                   .child(section("Buttons", std::move(buttons)))
                   .child(section("Chips, cards and tabs", std::move(chips)))
                   .child(section("Status marks", std::move(marks)))
                   .child(gui::div().flex().gap(px(16))
                              .child(section("Rows", std::move(rows)))
                              .child(section("Loading", std::move(loading)))
                              .child(section("Empty state", std::move(empty)))));
  }
};

// Average distance per colour byte, from 0 for equal images to 255. Bytes {10, 20} against {13,
// 20} give 3 / 2 = 1.5. The loop runs over `a` and reads `b` at the same index, so both need the
// same size, and at least one pixel, since the sum is divided by the byte count.
double mean_difference(const gui::RenderImage& a, const gui::RenderImage& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.rgba.size(); ++i) sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
  return sum / double(a.rgba.size());
}

// Draws the gallery once in the given theme and compares the frame with its stored image. The
// order matters: fonts, assets and palette must be in place before the window opens, and the
// window must settle before its bounds or its pixels are read. It returns void because the ASSERT
// and GTEST_SKIP macros leave the function with a plain return.
void draw_and_compare(bool light) {
  auto made = gui::SdlPlatform::create(gui::sdl_driver_options("offscreen"));
  // A machine without a usable offscreen driver skips the test instead of failing it.
  if (!made) GTEST_SKIP() << made.error().message;
  // Moving the owner into the `App` below does not move the platform itself, so this pointer stays
  // good while `app` lives.
  gui::SdlPlatform* platform = made.value().get();
  std::vector<std::shared_ptr<const std::vector<uint8_t>>> fonts;
  for (auto f : assets::interface_fonts()) fonts.push_back(std::make_shared<const std::vector<uint8_t>>(f.begin(), f.end()));
  ASSERT_TRUE(platform->fonts().add_fonts(std::move(fonts)));
  gui::App app(std::move(made.value()));
  kit::init(app, std::make_shared<assets::EmbeddedAssets>());
  platform->set_asset_source(app.asset_source());  // the renderer draws the SVG icons from it
  theme::set_palette(theme::build_palette(light ? theme::light_defaults() : theme::dark_defaults(),
                                          light ? theme::PaletteKind::Light : theme::PaletteKind::Dark, 0, std::nullopt));
  theme::sync_kit(app);
  // Moving parts such as the loading button must hold still, or the frame would depend on timing.
  kit::set_still_frames(app, true);
  auto search = search_input(app, "Search");
  auto page = app.new_entity<Gallery>([&](auto&) { return Gallery{search}; });
  auto root = kit::Root::make(app, gui::AnyView(page));
  gui::WindowOptions options;
  // The frame size follows from this, so another size fails the size check below until the stored
  // images are rewritten.
  options.bounds = gui::Bounds<gui::Pixels>{{px(0), px(0)}, {px(1000), px(560)}};
  auto id = app.open_window(options, [&](gui::Window&, gui::App&) { return gui::AnyView(root); });
  ASSERT_TRUE(id.ok()) << id.error().message;
  platform->run_until_idle();
  gui::Window* window = app.window(*id);
  ASSERT_NE(window, nullptr);
  // The pointer rests on one button, to show the hover look.
  if (auto b = window->bounds_of("g-hovered")) {
    window->dispatch_input(gui::MouseMoveEvent{b->center(), std::nullopt, {}});
  }
  platform->run_until_idle();
  // Asks for one more draw after the pointer move, so the frame read next holds the hover look.
  window->refresh();
  platform->run_until_idle();
  auto frame = window->platform_window().read_frame();
  ASSERT_TRUE(frame);
  std::filesystem::path ref = kData / (light ? "gallery_light.png" : "gallery_dark.png");
  // Being set is enough, whatever the value. The run then goes on and compares against the file
  // just written.
  if (std::getenv("CORVEX_UPDATE_REFERENCE")) {
    auto png = gui::encode_png(*frame);
    ASSERT_TRUE(png);
    // The stream is a temporary that closes at the semicolon, so the file is complete before it is
    // read again below.
    std::ofstream(ref, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
  }
  std::ifstream in(ref, std::ios::binary);
  // A file that cannot be opened reads as no bytes, so the check below catches a missing and an
  // empty image alike.
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(bytes.empty()) << "no reference image at " << ref;
  auto expected = gui::decode_image(bytes);
  ASSERT_TRUE(expected) << expected.error().message;
  ASSERT_EQ((*expected)->size, frame->size);
  double diff = mean_difference(*frame, **expected);
  // 1.5 of 255 leaves room for small rendering differences, about 0.6 % on average. EXPECT lets
  // the function go on, so the failing frame can still be saved for a look.
  EXPECT_LT(diff, 1.5);
  if (diff >= 1.5) {
    // One name per theme, so the dark and light tests do not overwrite each other's frame.
    auto out = std::filesystem::temp_directory_path() / (light ? "views_gallery_light.png" : "views_gallery_dark.png");
    if (auto png = gui::encode_png(*frame))
      std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    ADD_FAILURE() << "frame written to " << out;
  }
  app.shutdown();
}

// Each test builds its own platform and app and sets its own palette, so neither depends on the
// other having run.
TEST(WidgetGallery, DarkLooksLikeTheStoredImage) { draw_and_compare(false); }
TEST(WidgetGallery, LightLooksLikeTheStoredImage) { draw_and_compare(true); }

}  // namespace
