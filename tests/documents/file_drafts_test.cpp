// Drafts of files open for editing: kept per pane and path, observers told only of real changes.
#include "state/documents/file_drafts.h"

#include <gtest/gtest.h>

#include "gui/test_platform.h"
#include "kit/text_editor.h"

namespace {

struct Observed {
  gui::TestApp app;
  int notes = 0;
  gui::Subscription sub = app.app().observe_global<file_drafts::FileDrafts>([this](gui::App&) { ++notes; });
  file_drafts::FileDraft draft(std::string path) {
    file_drafts::FileDraft d;
    d.path = std::move(path);
    d.base_text = "base";
    d.editor = kit::TextEditor::make(app.app(), kit::EditorOptions::code_editor());
    return d;
  }
};

TEST(FileDrafts, GetAnswersOnlyForThePathOfTheDraft) {
  Observed o;
  EXPECT_FALSE(file_drafts::get(o.app.app(), "p1", "a.txt"));
  auto draft = o.draft("a.txt");
  const auto editor = draft.editor.id();
  file_drafts::set(o.app.app(), "p1", std::move(draft));
  EXPECT_EQ(o.notes, 1);
  ASSERT_TRUE(file_drafts::get(o.app.app(), "p1", "a.txt"));
  EXPECT_FALSE(file_drafts::get(o.app.app(), "p1", "b.txt"));
  // The copy holds the editor that was stored: the user's text survives a rebuilt view.
  EXPECT_EQ(file_drafts::get(o.app.app(), "p1", "a.txt")->editor.id(), editor);
}

TEST(FileDrafts, NotificationsOnlyForChanges) {
  Observed o;
  file_drafts::set_modified(o.app.app(), "p1", true);  // no global, no draft
  EXPECT_FALSE(o.app.app().has_global<file_drafts::FileDrafts>());
  EXPECT_FALSE(file_drafts::take_editing_request(o.app.app(), "p1"));
  EXPECT_FALSE(o.app.app().has_global<file_drafts::FileDrafts>());
  file_drafts::set(o.app.app(), "p9", std::nullopt);  // creates the global and notifies
  EXPECT_TRUE(o.app.app().has_global<file_drafts::FileDrafts>());
  EXPECT_EQ(o.notes, 1);
  file_drafts::set(o.app.app(), "p1", o.draft("a.txt"));
  file_drafts::set_modified(o.app.app(), "p1", false);  // the value it has
  EXPECT_EQ(o.notes, 2);
  file_drafts::set_modified(o.app.app(), "p1", true);
  EXPECT_EQ(o.notes, 3);
  EXPECT_TRUE(file_drafts::get(o.app.app(), "p1", "a.txt")->modified);
  file_drafts::request_editing(o.app.app(), "p2");
  EXPECT_TRUE(file_drafts::take_editing_request(o.app.app(), "p2"));
  EXPECT_FALSE(file_drafts::take_editing_request(o.app.app(), "p2"));
  int before = o.notes;
  file_drafts::discard_panes(o.app.app(), {"x", "y"});
  EXPECT_EQ(o.notes, before);
  file_drafts::discard_panes(o.app.app(), {"x", "p1"});
  EXPECT_EQ(o.notes, before + 1);
  EXPECT_FALSE(file_drafts::get(o.app.app(), "p1", "a.txt"));
}

}  // namespace
