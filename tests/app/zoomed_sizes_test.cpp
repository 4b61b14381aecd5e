// Fields and handles of the root's own views keep their sizes in step with the interface zoom,
// also when the zoom changes while they are shown.
#include "root_fixture.h"
#include "state/shell_prefs.h"
#include "theme/palette.h"
#include "views/app/zoom.h"
#include "views/home/page.h"

namespace {

// Each test here leaves the zoom at 100 %, so a size measured by a later test does not depend on
// the order they run in.
class ZoomedSizes : public RootTest {
 protected:
  void TearDown() override {
    RootTest::TearDown();
    state::zoom::set(100);  // the zoom is process-wide
    theme::set_zoom_percent(100);
  }
  // Dereferences the page as Home, so a test must first have asserted that the Home page is
  // showing.
  const home::HomePage& home_page() { return root().page.as<app::main_page::Home>()->view.read(t_.app()); }
};

// The id contains the entity's number, so it can only be built once the editor exists.
std::string editor_id(const gui::Entity<kit::TextEditor>& e) { return "text-editor-" + std::to_string(e.id()); }

TEST_F(ZoomedSizes, TheTabRenameFieldThePickersQueryAndTheSidebarHandleFollowTheZoom) {
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}, "app_tabs": {"tabs": [
    {"id": "a", "location": {"workspace": "w-demo", "page": {"kind": "home"}}},
    {"id": "b", "location": {"workspace": "w-demo", "page": {"kind": "graph"}}}], "active": "a"}})");
  ASSERT_EQ(kind(), app::PageKind::Home);
  with([](app::CorvexApp& a, gui::Window& w, gui::Context<app::CorvexApp>& c) { a.start_app_tab_rename("a", w, c); });
  click("home-space-picker");
  ASSERT_TRUE(root().renaming_app_tab);
  ASSERT_TRUE(window_->bounds_of("home-picker"));

  enum class Side { Width, Height, Left };
  struct Case {
    std::string id;
    Side side;
  };
  // Built after the rename and the picker are open, since both editors are read here. The rename
  // field stays first because the last check uses index 0. The handle is listed twice: it must
  // move as well as grow.
  const std::vector<Case> cases = {
      {editor_id(root().renaming_app_tab->field), Side::Height},
      {editor_id(home_page().picker_query), Side::Height},
      {"sidebar-resize", Side::Width},
      {"sidebar-resize", Side::Left},
  };
  auto measure = [&] {
    settle();
    window_->draw();
    std::vector<float> out;
    for (const Case& c : cases) {
      auto b = window_->bounds_of(c.id);
      // A missing element gives -1, which fails the checks below at every zoom.
      out.push_back(!b ? -1 : c.side == Side::Width ? b->size.width.value : c.side == Side::Height ? b->size.height.value : b->origin.x.value);
    }
    return out;
  };
  const auto at_100 = measure();
  app::apply_zoom(t_.app(), 150);
  const auto at_150 = measure();
  // Goes straight from 150 to 50, yet both are compared with the sizes at 100: a 20 px field must
  // give 30, then 10.
  app::apply_zoom(t_.app(), 50);
  const auto at_50 = measure();
  ASSERT_TRUE(root().renaming_app_tab) << "the zoom keeps the edit";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].id + " " + std::to_string(int(cases[i].side)));
    ASSERT_GT(at_100[i], 0);
    EXPECT_NEAR(at_150[i], at_100[i] * 1.5f, 0.5f);
    EXPECT_NEAR(at_50[i], at_100[i] * 0.5f, 0.5f);
  }
  EXPECT_FLOAT_EQ(at_100[0], 20) << "the rename field at 100 %, inside its 28 px tab";
}

}  // namespace
