// The kit's components drawn together in a real window, headless, and compared with a stored image.
// CORVEX_UPDATE_REFERENCE=1 rewrites the image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "gui/image/image_decoder.h"
#include "gui/platform_sdl/sdl_platform.h"
#include "gui/tests/text_test_fonts.h"
#include "gui/text/freetype_text_system.h"
#include "kit/kit.h"

namespace {

using gui::px;

// Directory of the stored image, fixed at build time by the KIT_TEST_DATA macro. The test reads
// gallery.png from here and, in update mode, writes it here first.
const std::filesystem::path kData = KIT_TEST_DATA;

// The page that gets drawn. It keeps handles to three editors that the test creates and fills
// beforehand, while the rows of buttons and toggles are built anew on each render.
struct Gallery {
  gui::Entity<kit::TextEditor> input, area, code;
  gui::AnyElement render(gui::Window&, gui::Context<Gallery>& cx) {
    gui::App& app = cx.app();
    // The switches and checkboxes take their state as an argument and report changes through a
    // handler. This one drops the report, so they keep the values written below.
    auto none = [](bool, gui::Window&, gui::App&) {};
    auto buttons = gui::div().flex().gap(px(8))
                       .child(kit::Button("ghost", "Ghost").build(app))
                       .child(kit::Button("primary", "Primary").variant(kit::ButtonVariant::Primary).build(app))
                       .child(kit::Button("danger", "Danger").variant(kit::ButtonVariant::Danger).build(app))
                       .child(kit::Button("outlined", "Outlined").variant(kit::ButtonVariant::Outlined).build(app))
                       .child(kit::Button("disabled", "Disabled").variant(kit::ButtonVariant::Primary).disabled().build(app))
                       .child(kit::Button("loading", "Saving").variant(kit::ButtonVariant::Outlined).loading().build(app));
    auto toggles = gui::div().flex().items_center().gap(px(16))
                       .child(kit::switch_toggle(app, "on", true, none))
                       .child(kit::switch_toggle(app, "off", false, none))
                       .child(kit::checkbox(app, "checked", true, "Checked", none))
                       .child(kit::checkbox(app, "unchecked", false, "Unchecked", none))
                       .child(gui::div().w(px(160)).child(kit::slider(app, "slider", 0.3f, {}, {})));
    // The last child is a context menu with a 4 px target and an empty item list. It is there for
    // its id: "gallery" becomes the key "context-menu-gallery", under which the test opens a menu
    // with items of its own.
    return gui::div().size_full().flex_col().gap(px(14)).p(px(16))
        .child(std::move(buttons))
        .child(std::move(toggles))
        .child(gui::div().w(px(280)).child(gui::AnyView(input)))
        .child(gui::div().w(px(280)).child(gui::AnyView(area)))
        .child(gui::div().w(px(200)).child(kit::dropdown(app, "dropdown", {{"a", "Alpha"}, {"b", "Beta"}}, gui::SharedString("a"), "Pick", {})))
        .child(gui::div().w(px(300)).h(px(66)).border_1().border_color(gui::rgb(0x3f3f46)).child(gui::AnyView(code)))
        .child(kit::context_menu(app, "gallery", gui::div().size(px(4)), [](gui::Window&, gui::App&) { return std::vector<kit::MenuItem>{}; }));
  }
};

// Averages the absolute difference over every stored channel value. For {10, 20, 30, 40} against
// {12, 20, 30, 36} the sum is 2 + 0 + 0 + 4 = 6, and 6 / 4 gives 1.5. The loop runs over the
// length of a and indexes b with it, so both images must have equal dimensions, and a must not be
// empty because its length is the divisor.
double mean_difference(const gui::RenderImage& a, const gui::RenderImage& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.rgba.size(); ++i) sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
  return sum / double(a.rgba.size());
}

TEST(Gallery, RendersLikeTheStoredImage) {
  auto made = gui::SdlPlatform::create(gui::sdl_driver_options("offscreen"));
  // A machine that cannot create the offscreen driver skips the test instead of failing it.
  if (!made) GTEST_SKIP() << made.error().message;
  // Taken before ownership moves into the App below; the object itself stays where it is, so this
  // pointer remains the way to pump the platform later.
  gui::SdlPlatform* platform = made.value().get();
  // The fonts are registered before the theme names their families, so the text is laid out with
  // these files and not with whatever the machine has installed.
  ASSERT_TRUE(platform->fonts().add_fonts({std::make_shared<const std::vector<uint8_t>>(gui::test::read_file(gui::test::kInterRegular)),
                                           std::make_shared<const std::vector<uint8_t>>(gui::test::read_file(gui::test::kInterMedium)),
                                           std::make_shared<const std::vector<uint8_t>>(gui::test::read_file(gui::test::kMonoRegular))}));
  gui::App app(std::move(made.value()));
  kit::init(app);
  kit::Theme theme = kit::Theme::dark();
  theme.font_family = "Inter";
  theme.mono_font_family = "JetBrains Mono";
  kit::set_theme(app, theme);
  // The loading mark stands still so the image is the same on every run.
  kit::set_still_frames(app, true);

  auto input = kit::TextEditor::make(app, kit::EditorOptions::input("Name"));
  auto area = kit::TextEditor::make(app, kit::EditorOptions::text_area(2, 4, "Write a message"));
  // The single-line input gets text while the area is left empty, so the image covers both a
  // filled and an empty field.
  input.update(app, [](kit::TextEditor& e, auto& c) { e.set_text("Hello, kit", c); });
  auto code = kit::TextEditor::make(app, kit::EditorOptions::code_editor());
  code.update(app, [](kit::TextEditor& e, auto& c) {
    e.set_text("fn main() {\n    let x = 42; // answer\n}", c);
    // Ranges are half-open offsets into the whole text, with the newline counted as one. {0, 2}
    // covers "fn", {16, 19} covers "let" after the newline at 11 and four spaces, {24, 26} covers
    // "42", and {28, 37} covers "// answer" up to the second newline. Editing the text above means
    // recounting them.
    e.set_highlights({{0, 2, gui::rgb(0xc678dd)}, {3, 7, gui::rgb(0x61afef)}, {16, 19, gui::rgb(0xc678dd)}, {24, 26, gui::rgb(0xd19a66)},
                      {28, 37, gui::rgb(0x7f848e)}}, c);
  });
  auto page = app.new_entity<Gallery>([&](auto&) { return Gallery{input, area, code}; });
  auto root = kit::Root::make(app, gui::AnyView(page));
  gui::WindowOptions options;
  options.bounds = gui::Bounds<gui::Pixels>{{px(0), px(0)}, {px(640), px(420)}};
  auto id = app.open_window(options, [&](gui::Window&, gui::App&) { return gui::AnyView(root); });
  ASSERT_TRUE(id.ok()) << id.error().message;
  // Lets the window finish opening and drawing before it is looked up and a menu is placed over
  // it.
  platform->run_until_idle();
  gui::Window* window = app.window(*id);
  ASSERT_NE(window, nullptr);
  // A menu and a notification over the page.
  kit::open_menu("context-menu-gallery",
                 {kit::MenuItem::heading("Actions"), kit::MenuItem::action("copy", "Copy", {}).with_secondary("ctrl-c"),
                  kit::MenuItem::checkable("wrap", "Wrap lines", true, {}), kit::MenuItem::separator(),
                  kit::MenuItem::action("gone", "Unavailable", {}).with_disabled()},
                 {px(420), px(40)}, *window, app);
  app.update([&](gui::App& cx) {
    // The lifetime of one hour keeps the notification from expiring before the frame is read.
    root.update(cx, [](kit::Root& r, gui::Context<kit::Root>& c) { r.push_notification("Saved to disk", c, std::chrono::hours(1)); });
  });
  // The first run handles the work queued by the menu and the notification, the refresh asks for a
  // new frame, and the second run draws it. The frame is read after that, so it holds both
  // overlays.
  platform->run_until_idle();
  window->refresh();
  platform->run_until_idle();

  auto frame = window->platform_window().read_frame();
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->size, (gui::Size<int>{640, 420}));
  std::filesystem::path ref = kData / "gallery.png";
  // Setting the variable to anything, even an empty value, rewrites the image. The test then goes
  // on to load and compare the file it just wrote, which also checks the encode and decode round
  // trip.
  if (std::getenv("CORVEX_UPDATE_REFERENCE")) {
    auto png = gui::encode_png(*frame);
    ASSERT_TRUE(png);
    std::ofstream(ref, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
  }
  auto bytes = gui::test::read_file(ref.string());
  ASSERT_FALSE(bytes.empty()) << "no reference image at " << ref;
  auto expected = gui::decode_image(bytes);
  ASSERT_TRUE(expected) << expected.error().message;
  // This has to stop the test on a mismatch, since mean_difference indexes both buffers with one
  // counter.
  ASSERT_EQ((*expected)->size, frame->size);
  double diff = mean_difference(*frame, **expected);
  // The limit is in channel steps averaged over the picture, which leaves room for small
  // rasterising differences. At 640 by 420 pixels with four values each, it equals a summed
  // difference of 1,612,800.
  EXPECT_LT(diff, 1.5);
  if (diff >= 1.5) {
    // On a mismatch the drawn frame is saved outside the source tree, so it can be compared by eye
    // with the reference, which stays untouched.
    auto out = std::filesystem::temp_directory_path() / "kit_gallery_actual.png";
    if (auto png = gui::encode_png(*frame))
      std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    ADD_FAILURE() << "frame written to " << out;
  }
  app.shutdown();
}

}  // namespace
