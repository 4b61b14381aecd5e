// The end of a file view's save: the conflict question, the failure notice, the draft moved onto
// the written text (still unsaved when the user typed meanwhile), and fresh colouring.
#include <gtest/gtest.h>

#include "../support/ui_fixture.h"
#include "kit/text_editor.h"
#include "state/documents/file_drafts.h"
#include "views/documents/file_save.h"

namespace {

// Checks what a finished write does to the view, the stored draft and the screen. Saving sets up a
// save under way: the editor holds "new", the draft in pane p1 still rests on "old", and both
// flags of the view are raised. finish() hands a result to finish_save inside an app update and
// redraws, so that a dialog or notice shows. The tests then read the view's flags, the draft as
// stored and the two callback counters.
struct Saving {
  views_test::Fixture f{[](gui::Window&, gui::App&) { return gui::AnyElement(gui::div().size(gui::px(10))); }};
  gui::Entity<kit::TextEditor> editor = kit::TextEditor::make(f.t.app(), kit::EditorOptions::text_area(8, 0, ""));
  file_save::SavingView view{"p1", "notes.txt", "old", true, true};
  int highlights = 0, overwrites = 0;
  file_save::ViewActions actions{[this](gui::Window&, gui::App&) { ++overwrites; }, [this](gui::App&) { ++highlights; }};

  Saving() {
    type("new");
    // The draft shares the editor above, so text typed later through type() is what decides
    // whether it still counts as modified.
    file_drafts::set(f.t.app(), "p1", file_drafts::FileDraft{"notes.txt", "old", editor, 1.0, true});
  }
  void type(const std::string& text) {
    editor.update(f.t.app(), [&](kit::TextEditor& e, gui::Context<kit::TextEditor>& cx) { e.set_text(text, cx); });
  }
  void finish(const api::Result<api::FileSaveResult>& r) {
    f.t.app().update([&](gui::App& cx) { file_save::finish_save(view, actions, r, "new", f.window(), cx); });
    f.redraw();
  }
  file_drafts::FileDraft draft() { return *file_drafts::get(f.t.app(), "p1", "notes.txt"); }
  std::vector<gui::SharedString> notices() { return f.root.read(f.t.app()).notifications(); }
};

api::FileSaveResult saved_at(double mtime) {
  api::FileSaveResult r;
  r.mtime_ms = mtime;
  return r;
}

TEST(FinishSave, SuccessMovesTheDraftAndColoursAgain) {
  Saving s;
  s.finish(saved_at(5));
  EXPECT_FALSE(s.view.saving);
  EXPECT_FALSE(s.view.highlight_requested);
  EXPECT_EQ(s.highlights, 1);
  EXPECT_EQ(s.draft().base_text, "new");
  EXPECT_EQ(s.draft().base_mtime_ms, 5.0);
  EXPECT_FALSE(s.draft().modified);

  Saving typing;  // typed while the write was under way
  // The write carried "new" but the editor already holds "newer": the base moves to "new", and
  // modified stays true because the two differ.
  typing.type("newer");
  typing.finish(saved_at(5));
  EXPECT_EQ(typing.draft().base_text, "new");
  EXPECT_TRUE(typing.draft().modified);

  Saving other;  // the draft was loaded again from another text since
  // The view's text no longer equals the draft's base "old", so the draft keeps its base and its
  // time 1.0; colouring is still asked for once.
  other.view.text = "reloaded";
  other.finish(saved_at(5));
  EXPECT_EQ(other.draft().base_text, "old");
  EXPECT_EQ(other.draft().base_mtime_ms, 1.0);
  EXPECT_EQ(other.highlights, 1);
}

TEST(FinishSave, AConflictAsksAndOtherFailuresNotify) {
  Saving conflict;
  conflict.finish(api::ApiError::refused(409, "changed on disk"));
  EXPECT_EQ(conflict.f.dialogs(), 1u);
  EXPECT_TRUE(conflict.notices().empty());
  EXPECT_EQ(conflict.overwrites, 0);
  conflict.f.w->simulate_click("confirm-ok");
  conflict.f.redraw();
  EXPECT_EQ(conflict.overwrites, 1);
  EXPECT_EQ(conflict.highlights, 0);

  Saving failed;
  failed.finish(api::ApiError::refused(500, "boom"));
  EXPECT_EQ(failed.f.dialogs(), 0u);
  EXPECT_EQ(failed.notices(), std::vector<gui::SharedString>{"File not saved: the server did not answer."});
  EXPECT_FALSE(failed.view.saving);
  EXPECT_EQ(failed.draft().base_text, "old");
  EXPECT_TRUE(failed.draft().modified);
}

}  // namespace
