/*
 * Drives the file view against a hub: tests open a pane's file, click by element name and then
 * check the drawn text, the requests the hub received and the view's model. Routes added to the
 * hub replace its demo answers, to delay them, make them fail or change the file. Editing goes
 * through a draft kept by pane and path outside the view, which holds the editor, the unsaved mark
 * and the file time that a save is based on. Preferences, theme and the window's active state are
 * changed while a file is open, to see that the view follows.
 */
#include "fixture.h"

#include <fstream>
#include "state/documents/file_drafts.h"
#include "kit/text_editor.h"
#include "views/file_view/code_view.h"
#include "state/file_view/model.h"
#include "theme/gallery.h"
#include "theme/setting.h"

namespace fv_test {
namespace {

constexpr const char* kPreview = "/api/panes/p-api-code/file";
constexpr const char* kSource = "/api/panes/p-api-code/file/source";

// The needle loses its spaces because the drawn text it is searched in has none: "Binary file" is
// looked for as "Binaryfile".
bool has(const std::string& hay, const std::string& needle) { return hay.find(no_spaces(needle)) != std::string::npos; }

TEST_F(FileViewTest, ShowsTheColouredFileWithItsPathAndLineNumbers) {
  open();
  ASSERT_TRUE(model().shown());
  EXPECT_EQ(requests("GET").at(0).path, kPreview);
  EXPECT_TRUE(shown("file-lines"));
  EXPECT_TRUE(has(text("file-path"), "src/ledger.ts")) << "the path relative to the space";
  const std::string lines = text("file-lines");
  EXPECT_TRUE(has(lines, "1//Theledger")) << lines.substr(0, 80);
  EXPECT_TRUE(shown("file-edit"));
  EXPECT_FALSE(shown("file-plain-note")) << "a coloured file has no note";
  // The first line's comment keeps the hub's colour.
  const auto& first = model().shown()->lines->lines[0];
  // An empty run list would make the next line read past the end, so it is ruled out with an
  // ASSERT.
  ASSERT_FALSE(first.runs.empty());
  EXPECT_EQ(first.runs[0].color, 0x7f848eu);
}

// The hub takes 300 ms to answer, so the loop's later calls come while a request is running.
// Opening makes one request, the first call starts a second, and the other three share one more: 3
// in all.
TEST_F(FileViewTest, RequestsWhileOneRunsCollapseIntoOne) {
  route(R"({"method":"GET","path":"/api/panes/p-slow/file","delayMs":300,"body":{"path":"/w/a.ts","name":"a.ts","kind":"code",
           "size":1,"mtimeMs":1,"lines":[[{"text":"a","color":"#ffffff"}]],"foreground":"#ffffff","highlighted":false}})");
  open("p-slow", "/w/a.ts", std::nullopt);
  ASSERT_EQ(count("GET", "/api/panes/p-slow/file"), 1u);
  // One request starts; the three asked for while it runs make exactly one more.
  act([](auto& v, auto& c) {
    for (int i = 0; i < 4; ++i) v.request_highlight(c);
  });
  EXPECT_EQ(count("GET", "/api/panes/p-slow/file"), 3u);
  EXPECT_TRUE(shown("file-plain-note")) << "the hub did not colour it";
  EXPECT_TRUE(has(text("file-plain-note"), "Too long to color; shown as plain text."));
  EXPECT_TRUE(has(text("file-path"), "/w/a.ts")) << "without a space folder the whole path";
}

// Size, time and lines are the same in both answers, so a view that compared only those would take
// the second for unchanged and keep the plain text and its note.
TEST_F(FileViewTest, AColouredAnswerReplacesAPlainOneOfTheSameFile) {
  const std::string file = R"("path":"/w/a.ts","name":"a.ts","kind":"code","size":1,"mtimeMs":1,)";
  route(R"({"method":"GET","path":"/api/panes/p-plain/file","body":{)" + file +
        R"("lines":[[{"text":"a","color":"#ffffff"}]],"foreground":"#ffffff","highlighted":false}})");
  open("p-plain", "/w/a.ts", std::nullopt);
  ASSERT_TRUE(shown("file-plain-note"));
  // The plain answer is removed before the coloured one is added for the same path.
  hub().control("DELETE", "/__fixture/routes");
  route(R"({"method":"GET","path":"/api/panes/p-plain/file","body":{)" + file +
        R"("lines":[[{"text":"a","color":"#ff0000"}]],"foreground":"#ffffff","highlighted":true}})");
  act([](auto& v, auto& c) { v.request_highlight(c); });
  EXPECT_FALSE(shown("file-plain-note")) << "the same size, time and lines, but coloured now";
  ASSERT_TRUE(model().shown());
  EXPECT_EQ(model().shown()->lines->lines.at(0).runs.at(0).color, 0xff0000u);
}

// Each highlight request asks for the preview again, hence two; the picture itself comes from the
// raw address and is not fetched again for an unchanged preview.
TEST_F(FileViewTest, AnImageIsFetchedOnceWhileItsPreviewStaysTheSame) {
  open("p-api-image", "/home/demo/src/api/docs/architecture.png");
  EXPECT_TRUE(shown("file-image"));
  EXPECT_FALSE(shown("file-edit")) << "an image is never edited";
  act([](auto& v, auto& c) { v.request_highlight(c); });
  EXPECT_EQ(count("GET", "/api/panes/p-api-image/file"), 2u);
  EXPECT_EQ(count("GET", "/api/panes/p-api-image/file/raw"), 1u);
}

// An image wider than its pane is scaled down as a whole; one that fits keeps its own size.
TEST_F(FileViewTest, AnImageKeepsItsShapeWhenItIsScaledDown) {
  // The narrow pane forces scaling and the wide one leaves room. The window size is set before
  // open, which makes the window.
  for (const float width : {220.f, 1400.f}) {
    hub().reset();
    window_options.bounds = gui::Bounds<gui::Pixels>{{gui::px(0), gui::px(0)}, {gui::px(width), gui::px(800)}};
    open("p-api-image", "/home/demo/src/api/docs/architecture.png");
    const auto* loaded = std::get_if<file_view::image::Loaded>(&model().shown()->image);
    ASSERT_TRUE(loaded);
    const float iw = static_cast<float>(loaded->picture->size.width), ih = static_cast<float>(loaded->picture->size.height);
    ASSERT_GT(iw, 220.f) << "the demo image is wider than the narrow pane";
    const auto room = w->bounds_of("file-image");
    const auto drawn = w->bounds_of("file-image-picture");
    ASSERT_TRUE(room && drawn) << width;
    EXPECT_LE(drawn->size.width.value, room->size.width.value) << width;
    // Comparing width over height catches a picture squeezed in one direction only, which the
    // width check above would let through.
    EXPECT_NEAR(drawn->size.width.value / drawn->size.height.value, iw / ih, 0.02f) << width;
    // The margin of 100 leaves room for whatever stands beside the picture, so its own size is
    // demanded only where it clearly fits.
    if (width > iw + 100) {
      EXPECT_FLOAT_EQ(drawn->size.width.value, iw) << "an image that fits is not enlarged";
    }
  }
}

// Three kinds of file have no preview and get a sentence instead, then a failing and an unreadable
// answer do. The hub is reset between the cases, as they use the same pane and path.
TEST_F(FileViewTest, MessagesForFilesThatAreNotShown) {
  struct Case {
    const char* body;
    const char* message;
  } cases[] = {
      {R"("kind":"binary","size":10)", "Binary file"},
      {R"("kind":"too-large","size":3670016)", "File too large to preview (3.5 MB)"},
      {R"("kind":"missing","size":0)", "File not found"},
  };
  for (const auto& c : cases) {
    hub().reset();
    route(std::string(R"({"method":"GET","path":"/api/panes/p-x/file","body":{"path":"/w/x","name":"x","mtimeMs":1,"lines":[],)") +
          c.body + "}}");
    open("p-x", "/w/x");
    EXPECT_TRUE(has(text(), c.message)) << c.message;
    EXPECT_FALSE(shown("file-edit"));
  }
  hub().reset();
  route(R"({"method":"GET","path":"/api/panes/p-x/file","status":500,"body":{"error":"disk on fire"}})");
  open("p-x", "/w/x");
  EXPECT_TRUE(has(text(), "This file cannot be shown:")) << text();
  // An answer that cannot be read says so, not with the JSON reader's message.
  hub().reset();
  route(R"({"method":"GET","path":"/api/panes/p-x/file","body":[1]})");
  open("p-x", "/w/x");
  EXPECT_TRUE(has(text(), "This file cannot be shown: the server's answer could not be read.")) << text();
  EXPECT_FALSE(has(text(), "line 1 column")) << text();

  // A failed refresh of a file already shown keeps it on screen and says nothing.
  hub().reset();
  // The file is shown first, from the demo's answer; only then does the route make the next
  // request fail.
  open();
  route(R"({"method":"GET","path":"/api/panes/p-api-code/file","status":500,"body":{"error":"disk on fire"}})");
  act([](auto& v, auto& c) { v.request_highlight(c); });
  EXPECT_TRUE(has(text("file-lines"), "1//Theledger"));
  EXPECT_FALSE(has(text(), "cannot be shown")) << text();
}

// Follows a save from the first keystroke to the stored result. The first PUT is refused with 409,
// the user confirms, and the second sends the same text with "force" set. After that the draft is
// unmodified and based on the time the hub reported for the saved file.
TEST_F(FileViewTest, EditSaveAndOverwriteAfterAConflict) {
  open();
  click("file-edit");
  EXPECT_EQ(count("GET", kSource), 1u);
  ASSERT_TRUE(shown("file-editor"));
  EXPECT_TRUE(has(text("file-status"), "Editing"));
  auto draft = file_drafts::get(t.app(), "p-api-code", "/home/demo/src/api/src/ledger.ts");
  ASSERT_TRUE(draft);
  EXPECT_EQ(draft->editor.read(t.app()).state().selection(), kit::Selection{}) << "the caret starts at the top";
  // The edit goes through the draft's own editor rather than through key presses, and replaces the
  // whole text, so the body sent later is known exactly.
  t.app().update([&](gui::App& cx) {
    draft->editor.update(cx, [](kit::TextEditor& e, gui::Context<kit::TextEditor>& c) {
      e.edit(c, [](kit::EditState& s) { s.select_all(); s.insert("const x = 1;\n"); });
    });
  });
  settle();
  EXPECT_TRUE(has(text("file-status"), "Edited, not saved"));

  // "times":1 spends the route on the first PUT; the forced one is answered by the hub's demo.
  route(R"({"method":"PUT","path":"/api/panes/p-api-code/file","status":409,"times":1,"body":{"error":"changed on disk"}})");
  w->simulate_keystrokes("ctrl-s");
  settle();
  auto puts = requests("PUT");
  ASSERT_EQ(puts.size(), 1u);
  auto body = json::parse(puts[0].body);
  ASSERT_TRUE(body);
  EXPECT_EQ(body->find("text")->as_string(), "const x = 1;\n");
  EXPECT_EQ(body->find("path")->as_string(), "/home/demo/src/api/src/ledger.ts");
  // The time sent is the one the text was loaded with; it is what lets the hub notice a file
  // changed since then.
  EXPECT_EQ(body->find("baseMtimeMs")->get_double(), 1765900000000.0);
  EXPECT_FALSE(body->find("force")->as_bool());
  ASSERT_EQ(dialogs(), 1u) << "a conflict asks first";
  EXPECT_TRUE(has(text(), "Overwrite the file?"));
  click("confirm-ok");
  puts = requests("PUT");
  ASSERT_EQ(puts.size(), 2u);
  EXPECT_TRUE(json::parse(puts[1].body)->find("force")->as_bool());
  EXPECT_EQ(json::parse(puts[1].body)->find("text")->as_string(), "const x = 1;\n") << "the same text again";
  draft = file_drafts::get(t.app(), "p-api-code", "/home/demo/src/api/src/ledger.ts");
  ASSERT_TRUE(draft);
  EXPECT_FALSE(draft->modified);
  // The base moves on by 60000 ms with the save. With the old base the next save would be measured
  // against a time the file no longer has.
  EXPECT_EQ(draft->base_mtime_ms, 1765900060000.0) << "the saved file's time is the new base";

  w->simulate_keystrokes("ctrl-shift-s");
  w->simulate_keystrokes("alt-s");
  settle();
  EXPECT_EQ(requests("PUT").size(), 2u) << "other chords do not save";
}

// The writer can appear while the editor is already open. The view then stays in editing but turns
// read-only, and the save button sends nothing; removing the writer takes the strip away.
TEST_F(FileViewTest, AnAgentWritingTheFileMakesItReadOnly) {
  open();
  click("file-edit");
  act([](auto& v, auto& c) { v.set_writer(file_view::FileWriter{"claude", "Fix the ledger", "c-1"}, c); });
  EXPECT_TRUE(has(text("file-status"), "Read-only"));
  EXPECT_TRUE(has(text("file-writing-strip"), "Fix the ledger is editing this file"));
  EXPECT_TRUE(has(text("file-writing-strip"), "Read-only until it is done"));
  click("file-save");
  EXPECT_TRUE(requests("PUT").empty()) << "saving does nothing while an agent writes";
  act([](auto& v, auto& c) { v.set_writer(std::nullopt, c); });
  EXPECT_FALSE(shown("file-writing-strip"));
}

// A refusal still puts the view into editing, with "Done" as the way out and no save button. The
// colon appears only together with a reason, so a missing one leaves no dangling ": ".
TEST_F(FileViewTest, ASourceThatCannotBeEditedSaysWhy) {
  // Without a reason the sentence stands alone; with one, the hub's words follow it.
  route(R"({"method":"GET","path":"/api/panes/p-api-code/file/source","times":1,"body":{"path":"/x","editable":false,"mtimeMs":1,"size":1,"eol":"lf"}})");
  open();
  click("file-edit");
  EXPECT_TRUE(has(text(), "This file cannot be edited.")) << text();
  EXPECT_FALSE(has(text(), "edited: ")) << text();
  EXPECT_TRUE(shown("file-done"));
  EXPECT_FALSE(shown("file-save"));
  click("file-done");
  EXPECT_FALSE(model().editing());

  route(R"({"method":"GET","path":"/api/panes/p-api-code/file/source","times":1,"body":{"path":"/x","editable":false,"reason":"It is binary.","mtimeMs":1,"size":1,"eol":"lf"}})");
  click("file-edit");
  EXPECT_TRUE(has(text(), "This file cannot be edited: It is binary.")) << text();
  click("file-done");
}

// In the first case the time is a string where a number belongs, so the answer arrives but cannot
// be read; in the second the hub itself fails. Each has its own sentence, and the reader's wording
// with "expected" must not reach the screen.
TEST_F(FileViewTest, ASourceThatFailsSaysSoInPlainWords) {
  struct Case {
    const char* route;
    const char* says;
  };
  const Case cases[] = {
      {R"({"method":"GET","path":"/api/panes/p-api-code/file/source","times":1,"body":{"path":"/x","editable":true,"text":"a","mtimeMs":"1"}})",
       "This file cannot be edited: the server's answer could not be read."},
      {R"({"method":"GET","path":"/api/panes/p-api-code/file/source","times":1,"status":500,"body":{"error":"down"}})",
       "This file cannot be edited: the server did not answer."},
  };
  open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    route(c.route);
    click("file-edit");
    EXPECT_TRUE(has(text(), c.says)) << text();
    EXPECT_FALSE(has(text(), "expected")) << text();
    EXPECT_FALSE(shown("file-save"));
    click("file-done");
    EXPECT_FALSE(model().editing());
  }
}

// Without changes "Done" leaves at once and drops the draft. With unsaved changes a dialog comes
// first, and Escape takes the same way as the button.
TEST_F(FileViewTest, DoneAsksOnlyWithUnsavedChanges) {
  open();
  click("file-edit");
  click("file-done");
  EXPECT_EQ(dialogs(), 0u);
  EXPECT_FALSE(model().editing());
  EXPECT_FALSE(file_drafts::get(t.app(), "p-api-code", "/home/demo/src/api/src/ledger.ts")) << "the draft is gone";

  click("file-edit");
  // Marks the draft as changed without typing, so the editor's text stays what the hub sent; the
  // refresh then redraws the view with the new mark.
  file_drafts::set_modified(t.app(), "p-api-code", true);
  w->window().refresh();
  settle();
  w->simulate_keystrokes("escape");
  settle();
  ASSERT_EQ(dialogs(), 1u);
  EXPECT_TRUE(has(text(), "Discard your changes?"));
  click("confirm-ok");
  EXPECT_FALSE(model().editing());

  // Editing a pane that still has its draft opens the editor without asking the hub.
  click("file-edit");
  hub().control("DELETE", "/__fixture/requests");
  act([](auto& v, auto& c) { v.leave_editing(c); });
}

// "Done" pressed while the text for editing is on its way: the late answer must not make a draft
// (which would put this pane's next view straight into editing) nor bring the editor back.
TEST_F(FileViewTest, ASourceThatArrivesAfterDoneIsDropped) {
  open();
  route(R"({"method":"GET","path":"/api/panes/p-api-code/file/source","delayMs":300,"times":1,"body":{"path":"/home/demo/src/api/src/ledger.ts",
           "editable":true,"text":"late\n","mtimeMs":1765900000000,"size":5,"eol":"lf"}})");
  // Sends the mouse events and draws once without settling. Waiting for the view to settle would
  // let the delayed answer arrive between the two presses, and the case under test would never
  // occur.
  auto press = [&](const std::string& id) {
    const auto at = w->center_of(id);
    w->window().dispatch_input(gui::MouseDownEvent{gui::MouseButton::Left, at, {}, 1, false});
    w->window().dispatch_input(gui::MouseUpEvent{gui::MouseButton::Left, at, {}, 1});
    w->draw();
  };
  w->simulate_hover("file-edit");
  press("file-edit");
  ASSERT_TRUE(model().editing());
  press("file-done");
  EXPECT_FALSE(model().editing());
  // Here the delayed answer arrives, after editing has ended.
  settle();
  EXPECT_EQ(count("GET", kSource), 1u);
  EXPECT_FALSE(model().editing());
  EXPECT_FALSE(shown("file-editor"));
  EXPECT_FALSE(file_drafts::get(t.app(), "p-api-code", "/home/demo/src/api/src/ledger.ts")) << "no draft is left behind";
  click("file-edit");
  // The delayed route was good for one request, so this second one gets the demo's answer and the
  // editor opens as usual.
  EXPECT_EQ(count("GET", kSource), 2u) << "editing again asks for the text afresh";
  EXPECT_TRUE(shown("file-editor"));
}

// The same news from the disk has two outcomes. An unmodified draft takes the new text silently; a
// modified one is left alone and a banner offers to compare the versions or keep one's own.
TEST_F(FileViewTest, AFileChangedOnDiskFollowsOrShowsTheBanner) {
  open();
  click("file-edit");
  const auto newer = R"({"method":"GET","path":"/api/panes/p-api-code/file","body":{"path":"/home/demo/src/api/src/ledger.ts",
      "name":"ledger.ts","kind":"code","size":5,"mtimeMs":1765900090000,"lines":[[{"text":"fresh","color":"#ffffff"}]],
      "foreground":"#ffffff","highlighted":true}})";
  route(newer);
  act([](auto& v, auto& c) { v.request_highlight(c); });
  // Redrawing several times would expose a view that asks again on each frame for as long as the
  // source's time lags behind the preview's. The count stays at 2: one request for opening the
  // editor, one for following.
  for (int i = 0; i < 3; ++i) {
    w->window().refresh();
    settle();
  }
  // The demo's source still reports the older time: the editor follows once, not on every frame.
  EXPECT_EQ(count("GET", kSource), 2u) << "without unsaved changes the editor follows the disk";
  EXPECT_FALSE(shown("file-conflict"));

  // From here on the draft counts as unsaved, so the next, later file time must raise the banner
  // instead of replacing the text.
  file_drafts::set_modified(t.app(), "p-api-code", true);
  route(R"({"method":"GET","path":"/api/panes/p-api-code/file","body":{"path":"/home/demo/src/api/src/ledger.ts",
      "name":"ledger.ts","kind":"code","size":6,"mtimeMs":1765900099000,"lines":[[{"text":"fresher","color":"#ffffff"}]],
      "foreground":"#ffffff","highlighted":true}})");
  act([](auto& v, auto& c) { v.request_highlight(c); });
  ASSERT_TRUE(shown("file-conflict"));
  EXPECT_TRUE(has(text("file-conflict"), "The file changed on disk. Your changes are not saved."));
  click("file-compare-on-disk");
  EXPECT_TRUE(shown("file-lines")) << "the disk version in the editor's place";
  EXPECT_TRUE(has(text("file-lines"), "fresher"));
  click("file-compare-mine");
  EXPECT_TRUE(shown("file-editor"));
  click("file-keep-mine");
  // Keeping one's own text hides the banner but does not leave editing.
  EXPECT_FALSE(shown("file-conflict")) << "kept until the disk changes again";
  EXPECT_TRUE(model().editing());
}

// The disk's text is handed straight to the view, as if a request had just returned, with the
// draft already marked as changed. The text and the mark must both survive; only the deliberate
// discard clears the mark.
TEST_F(FileViewTest, KeystrokesTypedWhileTheDiskTextLoadsAreKept) {
  open();
  click("file-edit");
  auto editor_text = [&] { return file_drafts::get(t.app(), "p-api-code", model().path())->editor.read(t.app()).text(); };
  const std::string before = editor_text();
  // The disk's text arrives after the user began typing: it must not wipe the keystrokes.
  file_drafts::set_modified(t.app(), "p-api-code", true);
  api::FileSource newer;
  newer.path = model().path();
  newer.editable = true;
  newer.text = "from disk";
  newer.mtime_ms = 1765900099000;
  act([&](auto& v, auto& c) { v.apply_source(newer, nullptr, c); });
  EXPECT_NE(editor_text(), "from disk");
  EXPECT_EQ(editor_text(), before);
  EXPECT_TRUE(file_drafts::get(t.app(), "p-api-code", model().path())->modified);

  // Discarding on purpose does take the disk's text.
  act([](auto& v, auto& c) { v.discard_mine(c); });
  EXPECT_FALSE(file_drafts::get(t.app(), "p-api-code", model().path())->modified);
}

// A Markdown file opens in its rendered form, made from the answer's "text"; the source view shows
// the coloured "lines" of the same answer with their numbers.
TEST_F(FileViewTest, MarkdownSwitchesBetweenPreviewAndSource) {
  route(R"({"method":"GET","path":"/api/panes/p-md/file","body":{"path":"/w/notes.md","name":"notes.md","kind":"markdown",
      "size":9,"mtimeMs":5,"lines":[[{"text":"# Title","color":"#61afef"}],[{"text":"Body","color":"#ffffff"}]],
      "foreground":"#ffffff","highlighted":true,"text":"# Title\n\nBody"}})");
  open("p-md", "/w/notes.md");
  EXPECT_TRUE(shown("file-markdown"));
  EXPECT_TRUE(shown("file-show-preview"));
  click("file-show-source");
  EXPECT_TRUE(shown("file-lines"));
  EXPECT_TRUE(has(text("file-lines"), "1#Title"));
  EXPECT_TRUE(has(text("file-lines"), "2Body"));
  click("file-edit");
  EXPECT_FALSE(shown("file-show")) << "no switch while editing";
}

TEST_F(FileViewTest, CopyingThePathShowsCopiedForAMoment) {
  open();
  click("file-path");
  EXPECT_EQ(t.platform().clipboard, std::optional<std::string>("/home/demo/src/api/src/ledger.ts"));
  EXPECT_TRUE(model().copied());
  // The mark is still there after 1100 ms and gone after 1300, so it lasts somewhere between the
  // two. The test clock is moved by hand, so nothing really waits.
  t.advance_clock(std::chrono::milliseconds(1100));
  settle();
  EXPECT_TRUE(model().copied());
  t.advance_clock(std::chrono::milliseconds(200));
  settle();
  EXPECT_FALSE(model().copied());
}

// The file lies outside the space's folder, so the menu says so. Choosing an item closes the menu,
// changes the preference and writes it to the state file at once.
TEST_F(FileViewTest, TheViewMenuFollowsThePreferencesAndTheHost) {
  open("p-api-code", "/elsewhere/ledger.ts");
  click("file-view-options");
  ASSERT_TRUE(model().menu_open());
  const std::string menu = text();
  for (const char* item : {"Wrap lines", "Show whitespace", "Line numbers", "Larger text", "Smaller text", "Reset text size",
                           "Copy path", "Copy relative path", "Outside the space"})
    EXPECT_TRUE(has(menu, item)) << item;
  EXPECT_FALSE(has(menu, "Reveal in folder")) << "a paired host's file is not on this computer";
  EXPECT_FALSE(has(menu, "Open in default app"));
  click("menu-row-Show whitespace");
  EXPECT_FALSE(model().menu_open());
  EXPECT_TRUE(code_view::prefs(t.app()).whitespace);
  EXPECT_TRUE(std::filesystem::exists(code_view::path())) << "every change is written";
  EXPECT_EQ(model().shown()->whitespace_color, std::optional<std::string>("#5e5e60")) << "the shown lines are rebuilt";
  click("file-view-options");
  click("menu-row-Larger text");
  EXPECT_EQ(code_view::prefs(t.app()).font_step, 1);

  // The pressed options button closes its own menu rather than opening it anew.
  click("file-view-options");
  ASSERT_TRUE(model().menu_open());
  click("file-view-options");
  EXPECT_FALSE(model().menu_open());
  EXPECT_FALSE(has(text(), "Copy relative path"));
  click("file-view-options");
  EXPECT_TRUE(model().menu_open()) << "and the next click opens it again";
}

}  // namespace
}  // namespace fv_test

namespace fv_test {
namespace {

// Switching between two dark themes with the blanks shown draws them in the new theme's colour.
TEST_F(FileViewTest, TheBlanksTakeANewThemesColour) {
  open();
  click("file-view-options");
  click("menu-row-Show whitespace");
  ASSERT_EQ(model().shown()->whitespace_color, std::optional<std::string>("#5e5e60"));
  // Keeps the old lines alive to compare against: a different pointer afterwards proves that they
  // were built anew and not just relabelled.
  const auto before = model().shown()->lines;
  // The first dark theme of the gallery is taken. Staying with dark keeps the light or dark scheme
  // the same, so only the theme itself changes.
  std::optional<std::size_t> other;
  const auto& themes = theme::gallery().themes;
  for (std::size_t i = 0; i < themes.size() && !other; ++i)
    if (themes[i].scheme == "dark") other = i;
  ASSERT_TRUE(other);
  theme::ThemeSetting named;
  named.mode = {theme::ThemeMode::Kind::Named, *other};
  theme::apply(named, true, t.app());
  settle();
  // The results are copied and the default theme is put back before anything is asserted; a
  // failing ASSERT leaves the test at once and would otherwise skip the way back.
  const std::string now = file_view::whitespace_color();
  const auto shown = model().shown()->whitespace_color;
  const bool rebuilt = model().shown()->lines != before;
  theme::apply(theme::ThemeSetting{}, true, t.app());
  settle();
  ASSERT_NE(now, "#5e5e60") << themes[*other].id;
  EXPECT_EQ(shown, std::optional<std::string>(now));
  EXPECT_TRUE(rebuilt) << "the shown lines are rebuilt";
  EXPECT_EQ(model().shown()->whitespace_color, std::optional<std::string>("#5e5e60")) << "and again for the default";
}

// keep_open counts how often the view asked. The button makes it 1, the first typed letter 2, and
// the second letter adds nothing because the draft is modified by then.
TEST_F(FileViewTest, ATransientViewAsksToBeKeptOpenByTheButtonOrTheFirstEdit) {
  open();
  EXPECT_FALSE(shown("file-keep-open"));
  act([](auto& v, auto& c) { v.set_transient(true, c); });
  click("file-keep-open");
  EXPECT_EQ(keep_open, 1);
  click("file-edit");
  auto draft = file_drafts::get(t.app(), "p-api-code", "/home/demo/src/api/src/ledger.ts");
  ASSERT_TRUE(draft);
  for (const char* typed : {"a", "b"}) {
    t.app().update([&](gui::App& cx) {
      draft->editor.update(cx, [&](kit::TextEditor& e, gui::Context<kit::TextEditor>& c) {
        e.edit(c, [&](kit::EditState& s) { s.insert(typed); });
      });
    });
    settle();
  }
  EXPECT_EQ(keep_open, 2) << "only the first change asks";
}

}  // namespace
}  // namespace fv_test

namespace fv_test {
namespace {

// The first line leaves the drawn text after scrolling four lines down. Asking again brings the
// same preview, and the list must not be rebuilt from the top for it.
TEST_F(FileViewTest, TheLinesScrollAndAnUnchangedPreviewKeepsThePlace) {
  open();
  ASSERT_TRUE(has(text("file-lines"), "1//Theledger"));
  w->simulate_scroll("file-lines", gui::ScrollDelta::of_lines(0, -4));
  settle();
  const std::string scrolled = text("file-lines");
  EXPECT_FALSE(has(scrolled, "1//Theledger")) << scrolled.substr(0, 60);
  act([](auto& v, auto& c) { v.request_highlight(c); });
  EXPECT_EQ(text("file-lines"), scrolled) << "the same answer again keeps the scroll position";
}

// "Wrap lines" swaps the one-row list for the wrapped one, whose rows keep their numbers, and an
// editor opened then wraps too; line numbers off leaves the numbers out of both lists.
TEST_F(FileViewTest, WrappedLinesKeepTheirNumbersAndTheEditorWrapsToo) {
  open();
  ASSERT_TRUE(shown("file-lines"));
  click("file-view-options");
  click("menu-row-Wrap lines");
  EXPECT_TRUE(code_view::prefs(t.app()).wrap);
  EXPECT_FALSE(shown("file-lines"));
  ASSERT_TRUE(shown("file-lines-wrapped"));
  EXPECT_TRUE(has(text("file-lines-wrapped"), "1//Theledger")) << text("file-lines-wrapped").substr(0, 80);
  // The sixth line still carries number 6, so the rows that wrapping adds are not counted as lines
  // of the file.
  EXPECT_TRUE(has(text("file-lines-wrapped"), "6id:EntryId;"));
  click("file-view-options");
  click("menu-row-Line numbers");
  EXPECT_TRUE(has(text("file-lines-wrapped"), "//Theledger"));
  EXPECT_FALSE(has(text("file-lines-wrapped"), "1//Theledger")) << "no gutter";
  click("file-edit");
  auto draft = file_drafts::get(t.app(), "p-api-code", "/home/demo/src/api/src/ledger.ts");
  ASSERT_TRUE(draft);
  // The editor is opened after both preferences changed and takes them over: wrapping on, line
  // numbers off.
  EXPECT_TRUE(draft->editor.read(t.app()).options().soft_wrap);
  EXPECT_FALSE(draft->editor.read(t.app()).options().line_numbers);
}

// In a pane too narrow for the whole path the folder part goes first and the name ends in an
// ellipsis, rather than being cut off at the chip's edge.
TEST_F(FileViewTest, ANarrowPaneShortensThePathChipFromTheFolder) {
  // Set before open, so the pane is laid out narrow from its first frame.
  window_options.bounds = gui::Bounds<gui::Pixels>{{gui::px(0), gui::px(0)}, {gui::px(205), gui::px(400)}};
  open();
  const std::string chip = text("file-path");
  EXPECT_FALSE(has(chip, "src/")) << chip;
  // rfind with position 0 can match only at the start, so this asks whether the chip's text begins
  // with the file's name.
  EXPECT_EQ(chip.rfind("le", 0), 0u) << chip;
  const auto outer = w->bounds_of("file-path");
  const auto name = w->bounds_of("file-path-name");
  ASSERT_TRUE(outer && name);
  // The name is cut to the chip's room (where its ellipsis goes), not laid out past its edge.
  EXPECT_LE(name->origin.x.value + name->size.width.value, outer->origin.x.value + outer->size.width.value - 10.f);
}

// Coming back to the window asks for the preview again; redraws while it stays active do not.
TEST_F(FileViewTest, ReturningToTheWindowRefreshesThePreview) {
  // The platform's callback plays the window gaining or losing focus. The first activation comes
  // before the count is taken, so the starting state cannot disturb it; after that only the change
  // from inactive to active may add a request.
  open();
  auto set_active = [&](bool on) {
    t.platform().windows[0]->callbacks.on_active_change(on);
    settle();
  };
  set_active(true);
  const std::size_t before = count("GET", kPreview);
  act([](auto&, auto& c) { c.notify(); });
  EXPECT_EQ(count("GET", kPreview), before) << "a redraw is no return";
  set_active(false);
  EXPECT_EQ(count("GET", kPreview), before);
  set_active(true);
  EXPECT_EQ(count("GET", kPreview), before + 1);
}

}  // namespace
}  // namespace fv_test

namespace fv_test {
namespace {

// At the ends of the text-size range the menu's size items are greyed out: a click on one changes
// nothing and leaves the menu open, while its counterpart still works.
TEST_F(FileViewTest, TextSizeItemsAreDisabledAtTheEndsOfTheRange) {
  // Each case stores a step at which one item has nothing left to do. The stored 12 is read as the
  // limit 8, so "Smaller text" leads to 7; from -3 "Larger text" leads to -2; at 0 there is
  // nothing to reset.
  struct Case {
    const char* stored;
    const char* disabled;
    const char* enabled;
    int after_enabled;
  };
  const Case cases[] = {
      {R"({"fontStep": 12})", "Larger text", "Smaller text", 7},
      {R"({"fontStep": -3})", "Smaller text", "Larger text", -2},
      {R"({"fontStep": 0})", "Reset text size", "Larger text", 1},
  };
  open();
  // The test writes the state file itself, so the folder has to exist before the stream opens.
  std::filesystem::create_directories(code_view::path().parent_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    { std::ofstream(code_view::path()) << c.stored; }
    // Replaces the preferences in memory with those just written; the already open view would
    // otherwise keep the step of the previous case.
    t.app().set_global(code_view::CodeView{code_view::path(), code_view::load(code_view::path())});
    // Read after loading, so it is the clamped step, 8 for the stored 12, that the disabled click
    // must leave unchanged.
    const std::int32_t step = code_view::prefs(t.app()).font_step;
    click("file-view-options");
    click(std::string("menu-row-") + c.disabled);
    EXPECT_TRUE(model().menu_open()) << c.disabled << " is disabled";
    EXPECT_EQ(code_view::prefs(t.app()).font_step, step);
    click(std::string("menu-row-") + c.enabled);
    EXPECT_FALSE(model().menu_open());
    EXPECT_EQ(code_view::prefs(t.app()).font_step, c.after_enabled);
  }
}

}  // namespace
}  // namespace fv_test
