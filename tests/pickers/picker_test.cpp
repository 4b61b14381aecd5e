/*
 * Drives the icon picker through clicks, keys and file prompts in a test window, with a recording
 * callback in place of the hub. A test builds a Subject, opens it through the fixture, acts on
 * elements by their ids, and then checks the picker's state, the drawn scene and the recorded
 * changes. Saves run on the background executor, so results can be read only after settle() has
 * run the waiting tasks and redrawn the window. Both the recorder and the tests reach the list of
 * changes under one mutex.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include "../support/scene_text.h"
#include "../support/test_files.h"
#include "../support/ui_fixture.h"
#include "gui/image/image_decoder.h"
#include "json/json.h"
#include "kit/kit.h"
#include "state/icon_catalogue.h"
#include "theme/palette.h"
#include "views/pickers/icon_picker.h"

namespace {

using namespace icon_picker;
using ::testing::HasSubstr;
namespace ic = corvex::remote::icon_change;

// An empty page for the root to hold; the tests look at the dialog above it.
struct Page {
  gui::AnyElement render(gui::Window&, gui::Context<Page>&) { return gui::div().size_full(); }
};

// What the caller's callback received, as text: "set {json}", "upload N", "url X", "reset".
std::string describe(const IconChange& c) {
  // Tests the variant's alternatives in turn; what is none of the first three is reported as
  // "reset". An upload is reduced to its byte count, so a failing comparison does not print the
  // picture.
  if (const auto* s = std::get_if<ic::Set>(&c)) return "set " + json::to_text(s->value);
  if (const auto* u = std::get_if<ic::Upload>(&c)) return "upload " + std::to_string(u->bytes.size());
  if (const auto* u = std::get_if<ic::FromUrl>(&c)) return "url " + u->url;
  return "reset";
}

// Opens one picker and records what it saves. Set fail_with before open(), because open() copies
// it into the callback; a later change has no effect on a picker that is already open.
struct Fixture {
  gui::TestApp t;
  gui::Entity<kit::Root> root;
  std::optional<gui::TestWindow> w;
  std::optional<gui::Entity<Picker>> picker;
  std::mutex mutex;
  std::vector<std::string> picked;  // written on the background executor
  std::optional<std::string> fail_with;
  int done = 0;

  Fixture()
      : root((kit::init_text_input(t.app()), kit::init_dialogs(t.app()), kit::init_menus(t.app()),
              kit::Root::make(t.app(), gui::AnyView(t.app().new_entity<Page>([](auto&) { return Page{}; }))))) {
    auto r = root;
    w.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }));
    w->draw();
  }
  void open(Subject s) {
    // The copy lets the background callback read its own value instead of a field the test thread
    // may write.
    auto fail = fail_with;
    picker = inputs(
        std::move(s),
        [this, fail](const IconChange& c) -> corvex::Result<void> {
          std::lock_guard lock(mutex);
          // Recorded before the failure is returned, so calls() counts refused saves as well.
          picked.push_back(describe(c));
          if (fail) return corvex::fail(*fail);
          return corvex::ok();
        },
        [this](gui::Window&, gui::App&) { ++done; }, w->window(), t.app());
    settle();
  }
  // Runs the waiting tasks first and draws afterwards, so that bounds_of and the scene reflect
  // what those tasks changed.
  void settle() {
    t.run_until_parked();
    w->draw();
  }
  const Picker& me() { return picker->read(t.app()); }
  bool dialog_open() { return root.read(t.app()).dialog_count() > 0; }
  void click(std::string_view id) {
    w->simulate_click(id);
    settle();
  }
  // Selects the old text with ctrl-a so that the new text replaces it. An empty text therefore
  // clears the field.
  void type_into(const gui::Entity<kit::TextEditor>& field, std::string_view text) {
    w->window().focus(field.read(t.app()).focus_handle());
    w->draw();
    w->simulate_keystrokes("ctrl-a");
    w->simulate_input(text);
    settle();
  }
  // Returns a copy made under the lock, so the caller can compare it without holding the mutex.
  std::vector<std::string> calls() {
    std::lock_guard lock(mutex);
    return picked;
  }
};

// Describes an item whose custom icon is also the one being drawn: draw and custom carry the same
// shape. With such a subject the picker offers Reset and starts from that shape.
Subject custom_subject(Kind kind, api::IconShape shape, std::optional<std::string> color = std::nullopt,
                       std::optional<api::IconFill> fill = std::nullopt) {
  Subject s;
  s.kind = kind;
  s.name = "acme";
  api::IconAppearance a;
  a.draw = shape;
  a.custom = api::IconCustom{shape, color, fill};
  a.source = api::IconSource::Custom;
  s.appearance = a;
  return s;
}

// Sets no appearance, so the picker starts on the automatic choice and offers no Reset.
Subject plain_subject(Kind kind, std::string name = "acme") {
  Subject s;
  s.kind = kind;
  s.name = std::move(name);
  return s;
}

// Saving an untouched custom icon still sends a full "set" with its colour and fill. This differs
// from an untouched automatic icon, where Save just closes the dialog.
TEST(IconPicker, ACustomGlyphOpensAsItIsAndSavesUnchanged) {
  Fixture f;
  f.open(custom_subject(Kind::Space, api::IconGlyph{"code"}, "#ef4444", api::IconFill::Background));
  EXPECT_EQ(f.me().tab, 0);
  EXPECT_EQ(f.me().color_input.read(f.t.app()).text(), "#ef4444");
  EXPECT_THAT(scene_text(*f.w, "icon-picker"), HasSubstr("acme"));
  EXPECT_TRUE(f.w->bounds_of("icon-reset"));
  f.click("icon-save");
  EXPECT_EQ(f.calls(), std::vector<std::string>{R"(set {"shape":{"type":"glyph","glyph":"code"},"color":"#ef4444","fill":"background"})"});
  EXPECT_FALSE(f.dialog_open());
  EXPECT_EQ(f.done, 1);
}

TEST(IconPicker, TheLineUnderTheTitleIsPlainText) {
  Fixture f;
  f.open(plain_subject(Kind::Space));
  // "p" only occurs in the line under the title; "C" of "Colour" is plain body text.
  auto under_title = views_test::glyph_sprite(*f.w, "dialog-title", 'p');
  auto body_text = views_test::glyph_sprite(*f.w, "icon-picker", 'C');
  ASSERT_TRUE(under_title && body_text);
  // Compares the font stored in the two glyph sprites, since the drawn text alone would not tell a
  // title font from a body font.
  EXPECT_EQ(std::get<gui::RenderGlyphParams>(under_title->source).font, std::get<gui::RenderGlyphParams>(body_text->source).font);
}

TEST(IconPicker, ThePreviewAndTheRingedSwatchFollowThePendingChoice) {
  Fixture f;
  f.open(plain_subject(Kind::Space));
  f.click("icon-glyph-star");
  f.click("color-#22c55e");
  auto area = f.w->bounds_of("icon-preview");
  ASSERT_TRUE(area);
  // Text glyphs are sprites too, so the loop accepts only those with an SvgKey whose origin lies
  // in the preview. If several match, the last one drawn counts.
  std::optional<gui::Rgba> drawn;
  for (const auto& s : f.w->scene().monochrome_sprites())
    if (std::holds_alternative<gui::SvgKey>(s.source) && area->contains(gui::Point<gui::Pixels>{gui::px(s.bounds.origin.x), gui::px(s.bounds.origin.y)}))
      drawn = s.color;
  ASSERT_TRUE(drawn) << "the pending glyph is drawn in the preview";
  EXPECT_TRUE(views_test::same_color(*drawn, *menu_draw::parse_color("#22c55e")));
  // Only the swatch of the pending colour carries the ring.
  auto ringed = [&](std::string_view id) {
    // A swatch is ringed when a quad starting inside its bounds has a top border in the palette's
    // fg colour. The origin is moved by one pixel to keep a quad that starts exactly on the edge
    // from being missed. A swatch that is not on screen counts as not ringed.
    auto b = f.w->bounds_of(id);
    if (!b) return false;
    for (const auto& q : f.w->scene().quads())
      if (b->contains(gui::Point<gui::Pixels>{gui::px(q.bounds.origin.x + 1), gui::px(q.bounds.origin.y + 1)}) && q.border_widths.top > 0 &&
          views_test::same_color(q.border_colors.top, theme::palette().fg))
        return true;
    return false;
  };
  EXPECT_TRUE(ringed("color-#22c55e"));
  EXPECT_FALSE(ringed("color-default"));
  EXPECT_FALSE(ringed("color-#ef4444"));
}

TEST(IconPicker, TheAutomaticTileAndPreviewDoNotShowTheCustomIcon) {
  Fixture f;
  f.open(custom_subject(Kind::Space, api::IconGlyph{"rocket"}, "#ef4444"));
  // Lists the SVG paths drawn inside an element, in scene order. An element that is not on screen
  // gives an empty list, so the comparison fails instead of reading missing bounds.
  auto svgs_in = [&](std::string_view id) {
    std::vector<std::string> paths;
    auto area = f.w->bounds_of(id);
    if (!area) return paths;
    for (const auto& s : f.w->scene().monochrome_sprites())
      if (const auto* k = std::get_if<gui::SvgKey>(&s.source);
          k && area->contains(gui::Point<gui::Pixels>{gui::px(s.bounds.origin.x + 1), gui::px(s.bounds.origin.y + 1)}))
        paths.emplace_back(k->path.view());
    return paths;
  };
  // The hub draws the custom rocket; the automatic icon is the space's own.
  EXPECT_EQ(svgs_in("icon-automatic"), std::vector<std::string>{"icons/space.svg"});
  EXPECT_EQ(svgs_in("icon-preview"), std::vector<std::string>{"glyphs/rocket.svg"});
  // The pending choice moves from the custom rocket to automatic, so the preview must now match
  // the automatic tile.
  f.click("icon-automatic");
  EXPECT_EQ(svgs_in("icon-preview"), std::vector<std::string>{"icons/space.svg"});
}

// Four pickers, each with its own fixture: back to automatic without a custom icon sends nothing,
// Reset sends "reset", and an untouched emoji or image is sent as it was.
TEST(IconPicker, SaveWithoutAChangeClosesAndResetAlwaysRemoves) {
  {
    Fixture f;
    f.open(plain_subject(Kind::Space));
    EXPECT_FALSE(f.w->bounds_of("icon-reset"));
    f.click("icon-glyph-rocket");
    EXPECT_FALSE(f.w->bounds_of("icon-reset")) << "only a custom icon the hub has can be reset";
    // Going back to automatic undoes the pending rocket. As the hub has no custom icon to remove,
    // Save has nothing to send and the done callback does not run.
    f.click("icon-automatic");
    f.click("icon-save");
    EXPECT_TRUE(f.calls().empty());
    EXPECT_FALSE(f.dialog_open());
    EXPECT_EQ(f.done, 0);
  }
  {
    Fixture f;
    f.open(custom_subject(Kind::Space, api::IconEmoji{"🚀"}));
    EXPECT_EQ(f.me().tab, 1);
    // Another emoji is pending here, yet Reset must send "reset" and drop that choice.
    f.click("emoji-3");
    f.click("icon-reset");
    EXPECT_EQ(f.calls(), std::vector<std::string>{"reset"});
  }
  {
    Fixture f;
    f.open(custom_subject(Kind::Space, api::IconEmoji{"🚀"}));
    f.click("icon-save");
    // An emoji is sent without a "fill" key, unlike a glyph, and its colour is null.
    EXPECT_EQ(f.calls(), std::vector<std::string>{R"(set {"shape":{"type":"emoji","emoji":"🚀"},"color":null})"});
  }
  {
    Fixture f;
    f.open(custom_subject(Kind::Space, api::IconImage{"https://h/icon.png"}));
    f.click("icon-save");
    // For an existing picture only the type is sent; its address is not part of the change.
    EXPECT_EQ(f.calls(), std::vector<std::string>{R"(set {"shape":{"type":"image"},"color":null})"});
  }
}

// The text is typed without "#" to cover that form as well: "f97316" becomes the colour "#f97316".
// The colour needs something to tint, so the automatic choice turns into the kind's own shape,
// which is a letter for a workspace and a glyph for the others.
TEST(IconPicker, TypingAColourPicksTheKindsDefaultShape) {
  const std::pair<Kind, PickerShape> cases[] = {
      {Kind::Space, shape::Glyph{"box"}},        {Kind::Workspace, shape::Letter{}},
      {Kind::Host, shape::Glyph{"monitor"}},     {Kind::Folder, shape::Glyph{"folder"}},
      {Kind::Branch, shape::Glyph{"git-branch"}},
  };
  for (const auto& [kind, want] : cases) {
    Fixture f;
    f.open(plain_subject(kind));
    f.type_into(f.me().color_input, "f97316");
    EXPECT_EQ(f.me().choice, PickerChoice(choice::Custom{want})) << int(kind);
    EXPECT_EQ(f.me().color, "#f97316");
  }
}

TEST(IconPicker, AnInvalidColourBlocksOnlyWhatItWouldTint) {
  Fixture f;
  f.open(plain_subject(Kind::Space));
  f.type_into(f.me().color_input, "#3b82f6");
  // Four digits are not accepted, though three are: "#abc" becomes "#aabbcc" in another test. The
  // field now shows a text that differs from the stored colour, and this is what blocks Save.
  f.type_into(f.me().color_input, "#abcd");
  EXPECT_EQ(f.me().color, "#3b82f6") << "an invalid text keeps the last colour";
  EXPECT_THAT(scene_text(*f.w, "icon-hint"), HasSubstr(no_spaces("Use a hex colour such as #3b82f6.")));
  f.click("icon-save");
  EXPECT_TRUE(f.calls().empty());
  EXPECT_TRUE(f.dialog_open());
  // An emoji takes no colour: the hint changes and Save goes through with a null colour.
  f.click("icon-tab-1");
  // The invalid text is still in the colour field. Save passes because the chosen emoji does not
  // use it.
  f.click("emoji-0");
  EXPECT_THAT(scene_text(*f.w, "icon-hint"), HasSubstr(no_spaces("Emoji and pictures keep their own colours.")));
  f.click("icon-save");
  // Stops the test here if nothing was saved, since the next line reads the first entry.
  ASSERT_EQ(f.calls().size(), 1u);
  EXPECT_THAT(f.calls()[0], HasSubstr(R"("color":null)"));
}

TEST(IconPicker, SwatchesAndTheFillRowTintWhatTakesAColourAndEnterSaves) {
  Fixture f;
  f.open(plain_subject(Kind::Space));
  // On an automatic tintable icon a swatch picks the kind's shape and fills the field.
  f.click("color-#22c55e");
  EXPECT_EQ(f.me().choice, PickerChoice(choice::Custom{shape::Glyph{"box"}}));
  EXPECT_EQ(f.me().color, "#22c55e");
  EXPECT_EQ(f.me().color_input.read(f.t.app()).text(), "#22c55e");
  // The fill is kept apart from the colour and the shape: it survives the default swatch and the
  // emoji below, and appears as "background" in the saved text at the end.
  f.click("icon-fill-background");
  EXPECT_TRUE(f.me().fill_background);
  f.click("color-default");
  EXPECT_EQ(f.me().color, std::nullopt);
  EXPECT_EQ(f.me().color_input.read(f.t.app()).text(), "");
  // An emoji takes no colour: swatches do nothing.
  f.click("icon-tab-1");
  f.click("emoji-0");
  f.click("color-#ef4444");
  EXPECT_EQ(f.me().color, std::nullopt);
  // Enter in the colour field saves, like Save.
  f.click("icon-tab-0");
  f.click("icon-glyph-star");
  f.type_into(f.me().color_input, "#abc");
  f.w->simulate_keystrokes("enter");
  f.settle();
  EXPECT_EQ(f.calls(), std::vector<std::string>{R"(set {"shape":{"type":"glyph","glyph":"star"},"color":"#aabbcc","fill":"background"})"});
  EXPECT_FALSE(f.dialog_open());
}

// An emptied colour field means no colour, not an invalid one, so Save goes through. The fill is
// written as "icon" although the subject gave none.
TEST(IconPicker, ClearingTheColourSavesNull) {
  Fixture f;
  f.open(custom_subject(Kind::Space, api::IconGlyph{"code"}, "#ef4444"));
  f.type_into(f.me().color_input, "");
  f.click("icon-save");
  EXPECT_EQ(f.calls(), std::vector<std::string>{R"(set {"shape":{"type":"glyph","glyph":"code"},"color":null,"fill":"icon"})"});
}

TEST(IconPicker, ADetectedPictureIsNotTintedAndTheImageTabOffersIt) {
  Fixture f;
  Subject s = plain_subject(Kind::Space);
  api::IconAppearance a;
  a.draw = api::IconImage{"https://h/repo.png"};
  a.source = api::IconSource::Detected;
  s.appearance = a;
  // The buffer holds 2 x 2 pixels of four bytes, 16 in total, all 255.
  s.image = std::make_shared<gui::RenderImage>(gui::RenderImage{1, {2, 2}, std::vector<std::uint8_t>(16, 255)});
  f.open(s);
  EXPECT_THAT(scene_text(*f.w, "icon-hint"), HasSubstr(no_spaces("A colour tints icons and initials; pick one to colour it.")));
  // A valid colour leaves the choice automatic here, because the automatic icon is a picture. For
  // a plain subject the same typing would pick the kind's shape.
  f.type_into(f.me().color_input, "#ef4444");
  EXPECT_EQ(f.me().choice, PickerChoice(choice::Automatic{}));
  f.click("icon-tab-2");
  ASSERT_TRUE(f.w->bounds_of("image-current"));
  // Even an invalid colour does not block Save, as the picture would not be tinted. The choice is
  // still automatic, so the dialog closes without a call.
  f.type_into(f.me().color_input, "#zz");
  f.click("icon-save");
  EXPECT_TRUE(f.calls().empty());
  EXPECT_FALSE(f.dialog_open());
}

TEST(IconPicker, TheIconsTabListsAutomaticInitialAndMatchingGlyphs) {
  Fixture f;
  f.open(plain_subject(Kind::Workspace));
  EXPECT_TRUE(f.w->bounds_of("icon-automatic"));
  EXPECT_TRUE(f.w->bounds_of("icon-letter"));
  EXPECT_TRUE(f.w->bounds_of("icon-glyph-palette"));
  // The first row: Automatic, Initial, then the glyphs in catalogue order.
  EXPECT_LT(f.w->bounds_of("icon-automatic")->left(), f.w->bounds_of("icon-letter")->left());
  // Equal tops show that the initial and the first glyph share a row; the line above checks the
  // order from left to right.
  EXPECT_EQ(f.w->bounds_of("icon-letter")->top(), f.w->bounds_of("icon-glyph-box")->top());
  EXPECT_EQ(f.w->bounds_of("icon-glyph-box")->size.width, gui::px(36));

  // A search hides the automatic tile along with the glyphs that do not match. A search of spaces,
  // tried next, counts as no search and brings it back.
  f.type_into(f.me().search_input, "git");
  EXPECT_FALSE(f.w->bounds_of("icon-automatic"));
  EXPECT_FALSE(f.w->bounds_of("icon-glyph-box"));
  EXPECT_TRUE(f.w->bounds_of("icon-glyph-git-branch"));
  f.type_into(f.me().search_input, "   ");
  EXPECT_TRUE(f.w->bounds_of("icon-automatic"));
  f.type_into(f.me().search_input, "nothing like it");
  EXPECT_THAT(scene_text(*f.w, "icon-picker"), HasSubstr("Noiconmatches."));
  // "n" keeps 13 glyphs: a row of eight, then five held in the first five columns by spacers.
  f.type_into(f.me().search_input, "n");
  std::vector<gui::Bounds<gui::Pixels>> tiles;
  for (const auto& g : icon_catalog::catalog().glyphs)
    if (auto b = f.w->bounds_of("icon-glyph-" + g.id)) tiles.push_back(*b);
  // The count must hold before the loop reads up to index 12 (8 + 4). It depends on the catalogue,
  // so a new glyph that matches "n" changes both the 13 and the row arithmetic.
  ASSERT_EQ(tiles.size(), 13u);
  for (std::size_t i = 0; i < 5; ++i) {
    // Tile 8 must sit under tile 0, tile 9 under tile 1, and so on to tile 12 under tile 4.
    // Without spacers a short row could spread or centre its tiles.
    EXPECT_EQ(tiles[8 + i].left(), tiles[i].left()) << i;
    EXPECT_GT(tiles[8 + i].top(), tiles[i].top()) << i;
  }
}

TEST(IconPicker, TheEmojiTabSearchesNamesAndTakesTypedEmoji) {
  Fixture f;
  f.open(plain_subject(Kind::Space));
  f.click("icon-tab-1");
  // Collects the catalogue positions of the emoji tiles on screen, plus "typed" for the tile that
  // offers the search text itself. The numbers expected below are positions, so inserting or
  // moving catalogue entries shifts them.
  auto shown = [&] {
    std::vector<std::string> ids;
    const auto& all = icon_catalog::catalog().emoji;
    for (std::size_t i = 0; i < all.size(); ++i)
      if (f.w->bounds_of("emoji-" + std::to_string(i))) ids.push_back(std::to_string(i));
    if (f.w->bounds_of("emoji-typed")) ids.push_back("typed");
    return ids;
  };
  // Capitals are typed on purpose: the search ignores case.
  f.type_into(f.me().search_input, "HEART");
  EXPECT_EQ(shown(), (std::vector<std::string>{"72", "73", "74", "75", "76", "77", "78"}));
  // "heart" alone has seven matches, but the added word leaves none, so one matching word is not
  // enough.
  f.type_into(f.me().search_input, "heart zebra");
  EXPECT_TRUE(shown().empty());
  EXPECT_THAT(scene_text(*f.w, "icon-picker"), HasSubstr(no_spaces("No emoji matches. Paste or type one.")));
  f.type_into(f.me().search_input, "wave");
  EXPECT_EQ(shown(), (std::vector<std::string>{"45", "111"}));
  // An emoji that the catalogue has is shown as its own tile and not offered a second time as
  // typed text. One that it lacks gets the typed tile.
  f.type_into(f.me().search_input, "🚀");
  EXPECT_EQ(shown(), std::vector<std::string>{"0"});
  f.type_into(f.me().search_input, "🦖");
  EXPECT_EQ(shown(), std::vector<std::string>{"typed"});
  f.type_into(f.me().search_input, "🚀 rocket");
  EXPECT_EQ(shown(), std::vector<std::string>{"typed"});
  f.click("emoji-typed");
  // The choice takes the whole search text, words included, and not just the emoji at its start.
  EXPECT_EQ(f.me().choice, PickerChoice(choice::Custom{shape::Emoji{"🚀 rocket"}}));
}

// A pasted emoji with words after it is offered whole, and its tile shows the emoji itself: the
// text stays on one line, cut at the tile's edge, instead of wrapping out of the tile's row.
TEST(IconPicker, ALongTypedEmojiShowsTheEmojiInItsTile) {
  Fixture f;
  f.open(plain_subject(Kind::Space));
  f.click("icon-tab-1");
  f.type_into(f.me().search_input, "\xF0\x9F\xA6\x96 zqzqzq zqzqzq");
  auto tile = f.w->bounds_of("emoji-typed");
  ASSERT_TRUE(tile);
  // Scene sprites are measured in scaled pixels while bounds_of gives unscaled ones, so sprite and
  // mask values are divided by the scale before they are compared.
  const float scale = f.w->window().scale_factor();
  bool emoji_shown = false;
  for (const auto& sprite : f.w->scene().monochrome_sprites()) {
    const auto* g = std::get_if<gui::RenderGlyphParams>(&sprite.source);
    if (!g || g->glyph != 0xF0) continue;  // the emoji's first byte (the test font draws bytes)
    gui::Point<gui::Pixels> c{gui::px((sprite.bounds.origin.x + sprite.bounds.size.width / 2) / scale),
                              gui::px((sprite.bounds.origin.y + sprite.bounds.size.height / 2) / scale)};
    const auto& m = sprite.content_mask.bounds;
    gui::Bounds<gui::Pixels> mask{{gui::px(m.origin.x / scale), gui::px(m.origin.y / scale)},
                                  {gui::px(m.size.width / scale), gui::px(m.size.height / scale)}};
    // The centre must lie in the tile and in the sprite's content mask. A glyph that is laid out
    // in the tile but clipped away would pass the first check alone.
    if (tile->contains(c) && mask.contains(c)) emoji_shown = true;
  }
  EXPECT_TRUE(emoji_shown);
  f.click("emoji-typed");
  EXPECT_EQ(f.me().choice, PickerChoice(choice::Custom{shape::Emoji{"\xF0\x9F\xA6\x96 zqzqzq zqzqzq"}}));
}

TEST(IconPicker, UploadsAreCheckedForSizeAndFormatBeforeTheyAreTaken) {
  TempFolder dir("views-icon-picker");
  auto write = [&](const std::string& name, std::string bytes) {
    // Binary mode keeps the bytes and the length exact. The temporary stream closes at the end of
    // this statement, so the file is complete before its path is returned.
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return dir / name;
  };
  // A real picture, padded after its end to the limit.
  auto encoded = gui::encode_png(gui::RenderImage{1, {1, 1}, {255, 0, 0, 255}});
  ASSERT_TRUE(encoded);
  std::string png(encoded->begin(), encoded->end());
  // The padding brings this file to exactly kMaxUploadBytes, and the next one to a single byte
  // more, so the two test both sides of the limit.
  auto exact = write("exact.png", png + std::string(kMaxUploadBytes - png.size(), '\0'));
  auto over = write("over.png", png + std::string(kMaxUploadBytes + 1 - png.size(), '\0'));
  auto text = write("notes.txt", "just words");

  Fixture f;
  f.open(plain_subject(Kind::Space));
  f.click("icon-tab-2");
  // Clicks Upload, checks the file prompt it raised and answers it. No path becomes an empty
  // answer, which stands for a cancelled prompt. A failed ASSERT in here leaves only this lambda,
  // and the test goes on.
  auto choose = [&](std::optional<std::filesystem::path> path) {
    f.click("icon-upload");
    ASSERT_FALSE(f.t.platform().path_prompts.empty());
    EXPECT_EQ(f.t.platform().path_prompts.back().prompt, "Choose icon");
    EXPECT_FALSE(f.t.platform().path_prompts.back().multiple);
    std::vector<std::filesystem::path> paths;
    if (path) paths.push_back(*path);
    f.t.platform().answer_path_prompt(paths);
    f.settle();
  };
  choose(over);
  // A refused file sets the message and leaves the earlier choice in place, which is still
  // automatic at this point.
  EXPECT_EQ(f.me().message, std::string(kTooLarge));
  EXPECT_EQ(f.me().choice, PickerChoice(choice::Automatic{}));
  choose(text);
  EXPECT_EQ(f.me().message, std::string(kWrongFormat));
  choose(dir / "missing.png");
  ASSERT_TRUE(f.me().message);
  EXPECT_THAT(*f.me().message, ::testing::StartsWith("Could not read the file ("));
  EXPECT_THAT(scene_text(*f.w, "icon-message"), HasSubstr("Couldnotreadthefile("));
  choose(std::nullopt);  // cancelled: nothing changes
  EXPECT_THAT(*f.me().message, ::testing::StartsWith("Could not read the file ("));
  // A picture that declares a huge size is drawn small for the preview.
  choose(write("poster.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="4000" height="4000"><rect width="10" height="10"/></svg>)"));
  ASSERT_TRUE(std::holds_alternative<choice::Upload>(f.me().choice));
  ASSERT_TRUE(std::get<choice::Upload>(f.me().choice).image);
  // The SVG declares 4000 x 4000, but its preview may be at most 128 wide, which keeps the decoded
  // image small.
  EXPECT_LE(std::get<choice::Upload>(f.me().choice).image->size.width, 128);
  choose(exact);
  // The over-long, wrong and missing files each left a message; a file that is taken must clear
  // it.
  EXPECT_FALSE(f.me().message);
  ASSERT_TRUE(std::holds_alternative<choice::Upload>(f.me().choice));
  EXPECT_TRUE(f.w->bounds_of("image-upload"));
  EXPECT_TRUE(std::get<choice::Upload>(f.me().choice).image) << "decoded for the preview";
  f.click("icon-save");
  // The size proves that the file's bytes are sent with their padding, and not the decoded
  // preview.
  EXPECT_EQ(f.calls(), std::vector<std::string>{"upload " + std::to_string(kMaxUploadBytes)});
}

TEST(IconPicker, AnAddressIsUsedOnlyOnceTyped) {
  Fixture f;
  f.open(plain_subject(Kind::Space));
  f.click("icon-tab-2");
  // Spaces alone count as no address, so the click leaves the choice as it was. Below, the spaces
  // around a real address are trimmed before it is stored.
  f.type_into(f.me().url_input, "   ");
  f.click("icon-url");
  EXPECT_EQ(f.me().choice, PickerChoice(choice::Automatic{}));
  f.type_into(f.me().url_input, "  https://example.com/a.png ");
  f.click("icon-url");
  EXPECT_EQ(f.me().choice, PickerChoice(choice::Url{"https://example.com/a.png"}));
  EXPECT_THAT(scene_text(*f.w, "icon-picker"), HasSubstr(no_spaces("Saving downloads https://example.com/a.png (or that site's favicon).")));
  f.click("icon-save");
  EXPECT_EQ(f.calls(), std::vector<std::string>{"url https://example.com/a.png"});
}

TEST(IconPicker, AFailedSaveKeepsTheDialogWithTheErrorAndOneSaveRunsAtATime) {
  Fixture f;
  f.fail_with = "The hub refused the icon.";
  f.open(custom_subject(Kind::Space, api::IconGlyph{"code"}));
  f.click("icon-save");
  EXPECT_TRUE(f.dialog_open());
  EXPECT_EQ(f.me().message, "The hub refused the icon.");
  EXPECT_FALSE(f.me().busy);
  EXPECT_THAT(scene_text(*f.w, "icon-message"), HasSubstr(no_spaces("The hub refused the icon.")));
  EXPECT_EQ(f.done, 0);
  // Save works again; while it runs, Reset is refused instead of racing it.
  f.picker->update(f.t.app(), [&](Picker& me, gui::Context<Picker>& c) {
    // confirm() sets busy before it returns, while the save itself waits for settle(). The
    // finish() call in the same update therefore meets a save that is surely still pending.
    me.confirm(f.w->window(), c);
    EXPECT_TRUE(me.busy);
    me.finish(ic::Reset{}, f.w->window(), c);
  });
  f.settle();
  // One call is the refused save from before and one the save started by confirm(). A third would
  // mean that Reset had run too.
  EXPECT_EQ(f.calls().size(), 2u);
  EXPECT_EQ(f.calls()[1].substr(0, 3), "set");
}

TEST(IconPicker, ASaveThatEndsAfterCancelClosesNoOtherDialog) {
  Fixture f;
  f.open(custom_subject(Kind::Space, api::IconGlyph{"code"}));
  // There is no settle() after confirm(), so the save is still waiting when the dialog is closed
  // below.
  f.picker->update(f.t.app(), [&](Picker& me, gui::Context<Picker>& c) { me.confirm(f.w->window(), c); });
  // Cancel, then another dialog opens before the hub answers.
  kit::close_dialog(f.w->window(), f.t.app());
  // Drops the test's own handle, so that it does not keep the cancelled picker alive while the
  // save ends.
  f.picker.reset();
  kit::open_dialog(f.w->window(), f.t.app(), {}, [](gui::Window&, gui::App&) {
    return kit::DialogContent{"Other", gui::div(), {}};
  });
  f.settle();
  EXPECT_EQ(f.calls().size(), 1u);
  EXPECT_TRUE(f.dialog_open()) << "the other dialog stays";
  // The callback still runs once: cancelling closes the dialog but does not take back a save that
  // has begun.
  EXPECT_EQ(f.done, 1);
}

}  // namespace

namespace {

// In a window too short for the whole dialog only the tile grid gives up height (it scrolls);
// the preview, the tabs and the colour rows keep theirs.
TEST(IconPicker, AShortWindowShrinksOnlyTheTileGrid) {
  Fixture f;
  // The window is made short before the picker opens, so its first layout already has to fit into
  // 400 pixels.
  f.w->window().platform_window().resize({gui::px(560), gui::px(400)});
  f.open(plain_subject(Kind::Space));
  // The bounds are all read from the same drawn frame, and the ASSERT below guards the reads
  // through them.
  auto preview = f.w->bounds_of("icon-preview"), tab = f.w->bounds_of("icon-tab-0"), fill = f.w->bounds_of("icon-fill"),
       grid = f.w->bounds_of("icon-glyphs-scroll"), save = f.w->bounds_of("icon-save");
  ASSERT_TRUE(preview && tab && fill && grid && save);
  EXPECT_EQ(preview->size.height, gui::px(32));
  EXPECT_EQ(tab->size.height, gui::px(24));
  EXPECT_GE(fill->size.height, gui::px(26));
  EXPECT_LT(grid->size.height, gui::px(236));
  // The bottom edge of Save must lie within the window's height; if the grid did not shrink, the
  // button could be pushed out of reach.
  EXPECT_LE(save->origin.y + save->size.height, gui::px(400));
}

}  // namespace
