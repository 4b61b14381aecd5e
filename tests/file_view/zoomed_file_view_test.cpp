// A file pane follows a change of the interface zoom: its header, buttons, code lines and the
// markdown preview.
#include "../support/zoomed_sizes.h"
#include "fixture.h"
#include "state/shell_prefs.h"

namespace {

class ZoomedFileView : public fv_test::FileViewTest {
 protected:
  // Both settings go back to 100 before the base class cleans up; otherwise the next test in this
  // process would start at the zoom left here.
  void TearDown() override {
    state::zoom::set(100);  // the zoom is process-wide
    theme::set_zoom_percent(100);
    fv_test::FileViewTest::TearDown();
  }
};

TEST_F(ZoomedFileView, TheHeaderAndTheCodeFollowTheZoom) {
  open();
  ASSERT_TRUE(shown("file-lines"));
  gui::TestWindow* win = &*w;
  // The callback lets the view settle, so that sizes are compared after it has been laid out at
  // 150 %.
  zoom_test::expect_scaled(t.app(),
                           {{win, "file-header"}, {win, "file-path", true}, {win, "file-edit", true}, {win, "file-lines", false, false}},
                           150, [&] { settle(); });
}

TEST_F(ZoomedFileView, TheMarkdownPreviewFollowsTheZoom) {
  // The route has to be in place before open(), which makes the view ask for p-md's file.
  route(R"({"method":"GET","path":"/api/panes/p-md/file","body":{"path":"/w/notes.md","name":"notes.md","kind":"markdown",
      "size":9,"mtimeMs":5,"lines":[[{"text":"# Title","color":"#61afef"}],[{"text":"Body","color":"#ffffff"}]],
      "foreground":"#ffffff","highlighted":true,"text":"# Title\n\nBody"}})");
  open("p-md", "/w/notes.md");
  ASSERT_TRUE(shown("file-markdown"));
  gui::TestWindow* win = &*w;
  // Here the zoom goes down to 50 %, so shrinking is covered as well as growing.
  zoom_test::expect_scaled(t.app(), {{win, "file-markdown", false, false}, {win, "file-show-preview", true}}, 50, [&] { settle(); });
}

}  // namespace
