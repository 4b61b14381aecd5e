// Dialogs as a keyboard user meets them in the window: prompts that select their text, and Tab
// through a dialog's fields and buttons.
#include "root_fixture.h"
#include "views/issues/page.h"

namespace {

class DialogKeys : public RootTest {
 protected:
  void open_issues() {
    open(session_with_page(R"({"kind": "issues", "view": "active"})"));
    ASSERT_EQ(kind(), app::PageKind::Issues);
    window_->draw();
  }
  const ::IssuesPage& issues() { return root().page.as<app::main_page::Issues>()->view.read(t_.app()); }
  void choose(const char* opener, const std::string& row) {
    window_->simulate_click(opener);
    settle();
    window_->draw();
    window_->simulate_click("menu-row-" + row);
    settle();
    window_->draw();
  }
  std::vector<std::string> saved_names() {
    std::vector<std::string> out;
    for (const auto& v : issues().views.saved) out.push_back(v.name);
    return out;
  }
};

// "Save as new view" and "Rename view" open with their whole value selected: typing replaces it.
TEST_F(DialogKeys, ViewPromptsSelectTheirValue) {
  open_issues();
  choose("issues-display", "Save as new view\u2026");
  window_->simulate_input("Mine");
  window_->simulate_keystrokes("enter");
  settle();
  ASSERT_EQ(saved_names(), std::vector<std::string>{"Mine"});

  window_->draw();
  choose("issues-display", "Rename view\u2026");
  window_->simulate_input("Ours");
  window_->simulate_keystrokes("enter");
  settle();
  EXPECT_EQ(saved_names(), std::vector<std::string>{"Ours"});
}

}  // namespace
