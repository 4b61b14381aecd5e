// The archived conversation dialog.
#include "../support/ui_fixture.h"
#include "views/dialogs/archived.h"
#include "views/ui/common.h"

namespace {

using gui::px;
using views_test::Fixture;

// Shows the archived conversation dialog over an empty page, so the text read from the scene is
// the dialog's own.
struct ArchivedTest : ::testing::Test {
  std::unique_ptr<Fixture> f = std::make_unique<Fixture>([](gui::Window&, gui::App&) { return gui::AnyElement(gui::div()); });
  void show(dialogs::ArchivedConversation c) {
    // A dialog is opened inside an app update, and the redraw after it makes its bounds and text
    // available to the checks.
    f->t.app().update([&](gui::App& cx) { dialogs::show_archived_conversation(f->window(), cx, std::move(c)); });
    f->redraw();
  }
  std::string text() { return views_test::all_text(f->w->scene()); }
};

TEST_F(ArchivedTest, StepsWithProgressAndStruckDoneRows) {
  dialogs::ArchivedConversation c;
  c.title = "Fix login";
  c.steps = {{"Read code", true, false}, {"Write fix", true, false}, {"Run tests", false, true}};
  c.branch = "fix-login";
  show(std::move(c));
  // Two of the three steps are flagged as done.
  EXPECT_EQ(views_test::text_in(f->w->scene(), f->bounds("archived-progress")), "2/3");
  EXPECT_EQ(f->w->scene().underlines().size(), 2u);  // the two done steps are struck through
  EXPECT_EQ(views_test::svgs(f->w->scene(), "icons/issue-done.svg").size(), 2u);
  EXPECT_EQ(views_test::svgs(f->w->scene(), "icons/issue-todo.svg").size(), 1u);
  std::string t = text();
  // The collected text has no spaces, hence the run-on phrase. Only the branch is set, and the
  // dialog then names the removed space by it.
  EXPECT_NE(t.find("ArchivedRemovedspacefix-login"), std::string::npos) << t;
  EXPECT_EQ(t.find("Itsstatusnoteisempty."), std::string::npos);
}

TEST_F(ArchivedTest, EmptyNoteAndFooterButtons) {
  dialogs::ArchivedConversation c;
  c.title = "Quiet";
  c.space = "web";
  // Passed as a copy, because c gets more fields below and is shown again.
  show(c);
  EXPECT_NE(text().find("Itsstatusnoteisempty."), std::string::npos);
  EXPECT_TRUE(f->w->bounds_of("archived-close"));
  // These two buttons appear only when their callbacks are set; Close is there in any case.
  EXPECT_FALSE(f->w->bounds_of("archived-open-space"));
  EXPECT_FALSE(f->w->bounds_of("archived-resume"));
  f->w->simulate_click("archived-close");
  f->redraw();
  EXPECT_EQ(f->dialogs(), 0u);
  int opened = 0, resumed = 0;
  // Starts at a number the dialog count does not reach here, so a 0 later proves that the callback
  // ran and found the dialog already closed.
  std::size_t open_when_called = 9;
  c.files_written = {"src/login.ts"};
  c.open_space = [&](gui::Window&, gui::App&) { ++opened; open_when_called = f->dialogs(); };
  c.resume = [&](gui::Window&, gui::App&) { ++resumed; };
  show(c);
  EXPECT_NE(text().find("Fileswritten"), std::string::npos);
  // A list of written files is enough to keep the empty-note text away.
  EXPECT_EQ(text().find("Itsstatusnoteisempty."), std::string::npos);
  // From left to right: open space, close, resume.
  auto a = f->bounds("archived-open-space"), b = f->bounds("archived-close"), r = f->bounds("archived-resume");
  EXPECT_LT(a.origin.x, b.origin.x);
  EXPECT_LT(b.origin.x, r.origin.x);
  f->w->simulate_click("archived-open-space");
  f->redraw();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(open_when_called, 0u);
  EXPECT_EQ(resumed, 0);
  // Resume closes the dialog first, then asks for the conversation back, once.
  std::size_t resume_when_called = 9;
  c.resume = [&](gui::Window&, gui::App&) { ++resumed; resume_when_called = f->dialogs(); };
  // open_space is still set on c, so the final check on opened also shows that Resume does not set
  // it off.
  show(c);
  f->w->simulate_click("archived-resume");
  f->redraw();
  EXPECT_EQ(resumed, 1);
  EXPECT_EQ(resume_when_called, 0u);
  EXPECT_EQ(opened, 1);
}

TEST_F(ArchivedTest, ALongNoteScrollsInsideTheBody) {
  dialogs::ArchivedConversation c;
  c.title = "Long";
  for (int i = 0; i < 60; ++i) c.summary.push_back("A paragraph of the summary that goes on.");
  show(std::move(c));
  // The scroll area stops at 420 px while the body inside it keeps its full height; the difference
  // is what can be scrolled.
  EXPECT_EQ(f->bounds("archived-conversation-scroll").size.height, px(420));
  EXPECT_GT(f->bounds("archived-conversation-body").size.height, px(420));
  EXPECT_TRUE(f->w->bounds_of("archived-close"));  // the footer stays in place
}

// In a window too short for the 420 px body, the note scrolls in what is left, above the footer.
TEST_F(ArchivedTest, AShortWindowShrinksTheNoteAboveTheFooter) {
  // Resized before the dialog opens, so its first layout already has only 560 px of height.
  f->window().platform_window().resize({px(760), px(560)});
  dialogs::ArchivedConversation c;
  c.title = "Long";
  c.space = "web";
  c.resume = [](gui::Window&, gui::App&) {};
  for (int i = 0; i < 60; ++i) c.summary.push_back("A paragraph of the summary that goes on.");
  c.last_action = "npm test";
  show(std::move(c));
  auto scroll = f->bounds("archived-conversation-scroll");
  auto resume = f->bounds("archived-resume");
  EXPECT_LT(scroll.size.height, px(420));
  // The note must end above the Resume button, and the button must end inside the window, so the
  // note is the part that gives way.
  EXPECT_LE(scroll.origin.y + scroll.size.height, resume.origin.y);
  EXPECT_LE(resume.origin.y + resume.size.height, px(560));
}

}  // namespace
