// What a view meets of the desktop through the platform contracts, on the test platform: typed
// clipboard contents, files dragged in from other programs, pinches and grab cursors.
#include <gtest/gtest.h>

#include <future>

#include "gui/clipboard.h"
#include "gui/loop_dispatcher.h"
#include "gui/test_platform.h"

namespace gui {
namespace {

namespace cf = clipboard_format;

// A row with no path is a URI that must be refused, not one that yields an empty path. The query
// and fragment are cut off, so `?x=1#top` leaves no trace in the result.
TEST(ClipboardFormat, FileUrisOfThisMachineOnly) {
  struct Case {
    const char* uri;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"file:///home/a/b%20c.png", "/home/a/b c.png"},
      {"file://localhost/tmp/x", "/tmp/x"},
      {"FILE:///tmp/x", "/tmp/x"},
      {"file:///tmp/caf%C3%A9?x=1#top", "/tmp/caf\xC3\xA9"},
      {"file:///tmp/100%", "/tmp/100%"},    // a bare "%" stays
      {"file://otherhost/tmp/x", std::nullopt},  // another machine's file
      {"file:///tmp/a%00b", std::nullopt},       // an encoded NUL would cut the path short
      {"file://", std::nullopt},
      {"https://example.com/a.png", std::nullopt},
  };
  for (const auto& c : cases) {
    auto p = cf::path_of_file_uri(c.uri);
    EXPECT_EQ(p ? std::optional(p->string()) : std::nullopt, c.path) << c.uri;
  }
  // Round trip through the encoder, bytes that URIs cannot hold included.
  for (std::string path : {"/tmp/a b/c#d%e.txt", "/tmp/\xC3\xA9t\xC3\xA9", "/x\ny"})
    EXPECT_EQ(cf::path_of_file_uri(cf::file_uri(path)), std::filesystem::path(path));
}

TEST(ClipboardFormat, UriListsAndCopiedFiles) {
  // Comment lines, web links and blank lines are skipped without failing the list, and both CRLF
  // and a bare LF end a line. Two paths remain out of five lines.
  EXPECT_EQ(cf::parse_uri_list("# a comment\r\nfile:///a%20b\r\nhttps://x/y\r\n\r\nfile:///c\n"),
            (std::vector<std::filesystem::path>{"/a b", "/c"}));
  EXPECT_EQ(cf::parse_uri_list(cf::format_uri_list({"/a b", "/c"})), (std::vector<std::filesystem::path>{"/a b", "/c"}));

  // The first line is the verb and the rest are URIs; the last one needs no line end.
  auto copied = cf::parse_copied_files("copy\nfile:///home/u/a%20b.txt\nfile:///home/u/c.txt");
  ASSERT_TRUE(copied);
  EXPECT_FALSE(copied->cut);
  EXPECT_EQ(copied->paths, (std::vector<std::filesystem::path>{"/home/u/a b.txt", "/home/u/c.txt"}));
  auto cut = cf::parse_copied_files("cut\r\nfile:///x\r\n");
  ASSERT_TRUE(cut);
  EXPECT_TRUE(cut->cut);
  // Compares the whole value, so both the cut flag and the paths must survive formatting.
  EXPECT_EQ(cf::parse_copied_files(cf::format_copied_files(*cut)), cut);
  // An unknown verb, a verb without files and a list without a verb each give no value, so a
  // caller never gets an empty or ambiguous copy.
  EXPECT_FALSE(cf::parse_copied_files("move\nfile:///x"));
  EXPECT_FALSE(cf::parse_copied_files("copy\n"));
  EXPECT_FALSE(cf::parse_copied_files("file:///x"));
}

// Hands rendering to a lambda, so each test can state its element tree inline. The lambda runs
// again on each render and reads captured locals as they are then, which the cursor test relies
// on.
struct Probe {
  std::function<AnyElement(Window&, Context<Probe>&)> build;
  AnyElement render(Window& w, Context<Probe>& cx) { return build(w, cx); }
};

// Opens a window on a Probe and draws it once, so elements have a place before input is simulated.
// The build lambdas capture test locals by reference, so those must be declared before the
// fixture. `w` comes after `t` and is therefore destroyed before the app.
struct Fixture {
  TestApp t;
  std::optional<TestWindow> w;
  explicit Fixture(std::function<AnyElement(Window&, Context<Probe>&)> build) {
    auto view = t.app().new_entity<Probe>([&](auto&) { return Probe{std::move(build)}; });
    w.emplace(t.open_window([view](Window&, App&) { return AnyView(view); }));
    w->draw();
  }
};

TEST(TestPlatformClipboard, TypedContentsAreAnsweredLaterAndKeepTheirText) {
  TestApp t;
  auto& p = t.platform();
  // Another program copied files the way file managers do, with their paths as text.
  ClipboardItem copied = ClipboardItem::of_paths({"/home/u/a b.png"});
  copied.entries.emplace_back(ClipboardImage{"image/png", {0x89, 'P', 'N', 'G'}});
  copied.entries.emplace_back(std::string("/home/u/a b.png"));
  // Set directly on the platform, bypassing the write methods, as a copy made by another program
  // would be.
  p.clipboard_item = copied;

  std::optional<ClipboardItem> got;
  // Kept apart from `got`, because an empty clipboard also answers with no item; `got` alone could
  // not tell that from no answer yet.
  bool answered = false;
  p.read_clipboard_item(ClipboardKind::Clipboard, [&](std::optional<ClipboardItem> item) {
    answered = true;
    got = std::move(item);
  });
  EXPECT_FALSE(answered) << "a real clipboard answers later; views must not rely on a same-call answer";
  t.run_until_parked();
  ASSERT_TRUE(answered);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, copied);
  ASSERT_TRUE(got->paths());
  EXPECT_EQ(got->image()->mime_type, "image/png");
  // The text is the third entry, after the paths and the image, so the reader has to search the
  // entries instead of taking the first.
  EXPECT_EQ(p.read_from_clipboard(), "/home/u/a b.png") << "text readers see the text entry";

  // Plain text written by a view reads back as a text item; the primary selection is apart.
  p.write_to_clipboard("hello");
  // Written after the text and before both reads: if the two selections shared storage, the image
  // would replace "hello".
  p.write_clipboard_item(ClipboardKind::Primary, ClipboardItem::of_image({"image/png", {1, 2}}));
  std::optional<ClipboardItem> clip, primary;
  p.read_clipboard_item(ClipboardKind::Clipboard, [&](auto item) { clip = std::move(item); });
  p.read_clipboard_item(ClipboardKind::Primary, [&](auto item) { primary = std::move(item); });
  t.run_until_parked();
  EXPECT_EQ(clip, ClipboardItem::of_text("hello"));
  ASSERT_TRUE(primary && primary->image());
  EXPECT_EQ(p.read_from_primary(), std::nullopt) << "an image has no text";

  // With nothing on the clipboard the callback must still run, or a view waiting for its paste
  // would wait for good.
  p.clipboard.reset();
  bool empty_answered = false;
  p.read_clipboard_item(ClipboardKind::Clipboard, [&](auto item) {
    empty_answered = true;
    EXPECT_FALSE(item);
  });
  t.run_until_parked();
  EXPECT_TRUE(empty_answered);
}

TEST(ExternalDrags, HoverStateWhileOverThenPathsAtTheDrop) {
  const Hsla accent = rgb(0x3388ff), line = rgb(0x444444);
  std::vector<ExternalPaths> dropped;
  std::vector<std::size_t> path_counts_while_moving;
  Fixture f([&](Window&, Context<Probe>&) {
    return AnyElement(div().size_full().child(
        div()
            .id("composer")
            .absolute()
            .left(px(200))
            .top(px(200))
            .size(px(100))
            .bg(line)
            .drag_over<ExternalPaths>([&](StyleRefinement& s) { s.bg(accent); })
            .on_drag_move<ExternalPaths>([&](const DragMoveEvent& e, Window&, App&) {
              path_counts_while_moving.push_back(e.drag<ExternalPaths>().paths.size());
            })
            .on_drop<ExternalPaths>([&](const ExternalPaths& p, Window&, App&) { dropped.push_back(p); })));
  });
  auto& w = *f.w;
  // Draws first, because the hover style shows up only in a newly painted scene. The accent colour
  // is used nowhere else in the tree, so finding it means the drag_over style was applied.
  auto highlighted = [&] {
    w.draw();
    return w.scene().has_quad_with_background(accent);
  };
  // X11 and Wayland tell the types on entering, the paths only at the drop.
  w.simulate_file_drag_enter({px(10), px(10)}, {"text/uri-list", "text/plain"});
  EXPECT_TRUE(w.window().active_drag<ExternalPaths>());
  EXPECT_FALSE(highlighted()) << "not over the composer yet";
  // The composer spans 200 to 300 on both axes, so (250, 250) is inside it, while (10, 10) and
  // (50, 50) are outside.
  w.simulate_file_drag_move({px(250), px(250)});
  EXPECT_TRUE(highlighted());
  EXPECT_EQ(w.window().active_drag<ExternalPaths>()->mime_types, (std::vector<std::string>{"text/uri-list", "text/plain"}));
  w.simulate_file_drag_move({px(50), px(50)});
  EXPECT_FALSE(highlighted()) << "moved off again";
  w.simulate_file_drag_leave();
  EXPECT_FALSE(w.window().has_active_drag());
  EXPECT_TRUE(dropped.empty()) << "leaving drops nothing";

  // Dropped outside the composer: nothing; on it: the paths, in order.
  w.simulate_file_drag_enter({px(10), px(10)});
  w.simulate_file_drop({px(20), px(20)}, {"/tmp/a.png"});
  EXPECT_TRUE(dropped.empty());
  EXPECT_FALSE(w.window().has_active_drag());
  // The drop before this one ended its drag, so this call has to bring its own. It reports a
  // single type, as the check on `mime_types` below shows.
  w.simulate_file_drop_on("composer", {"/tmp/b.png", "/tmp/c d.txt"});
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0].paths, (std::vector<std::filesystem::path>{"/tmp/b.png", "/tmp/c d.txt"}));
  EXPECT_EQ(dropped[0].mime_types, std::vector<std::string>{"text/uri-list"});
  // Checks just that the move listener ran; the counts themselves are left open because paths need
  // not be known before the drop.
  EXPECT_FALSE(path_counts_while_moving.empty());
  EXPECT_FALSE(highlighted()) << "the highlight goes with the drop";
}

// Two deltas make four events: Started, Moved, Moved, Ended. The inner listener stops the two
// moves, so the outer one counts 4 - 2 = 2.
TEST(Pinch, PhasesAndDeltasReachTheInnermostListenerFirst) {
  std::vector<std::pair<TouchPhase, float>> inner;
  int outer = 0;
  Point<Pixels> centre;
  Fixture f([&](Window&, Context<Probe>&) {
    return AnyElement(div()
                          .size_full()
                          .on_pinch([&](const PinchEvent&, Window&, App&) { ++outer; })
                          .child(div().id("graph").size(px(300)).on_pinch([&](const PinchEvent& e, Window& w, App&) {
                            inner.emplace_back(e.phase, e.delta);
                            // Overwritten by each event, so the later comparison sees the position
                            // carried by the last one, Ended.
                            centre = e.position;
                            if (e.phase == TouchPhase::Moved) w.stop_propagation();  // it zoomed
                          })));
  });
  f.w->simulate_pinch("graph", {0.25f, -0.5f});
  ASSERT_EQ(inner.size(), 4u);
  EXPECT_EQ(inner[0].first, TouchPhase::Started);
  EXPECT_EQ(inner[1], std::make_pair(TouchPhase::Moved, 0.25f));
  EXPECT_EQ(inner[2], std::make_pair(TouchPhase::Moved, -0.5f));
  EXPECT_EQ(inner[3].first, TouchPhase::Ended);
  EXPECT_EQ(centre, f.w->center_of("graph"));
  EXPECT_EQ(outer, 2) << "the zooming moves were kept; the start and the end went on";
}

TEST(Cursors, GrabCursorsFollowTheHoveredElement) {
  bool panning = false;
  Fixture f([&](Window&, Context<Probe>&) {
    return AnyElement(div().size_full().child(
        div().id("canvas").size(px(300)).cursor(panning ? CursorStyle::ClosedHand : CursorStyle::OpenHand)));
  });
  f.w->simulate_hover("canvas");
  f.w->draw();
  EXPECT_EQ(f.t.platform().cursor, CursorStyle::OpenHand);
  panning = true;
  // Changing the captured flag does not redraw anything by itself. The refresh makes the next draw
  // rebuild the tree, and the cursor must then change although the pointer has not moved.
  f.w->window().refresh();
  f.w->draw();
  EXPECT_EQ(f.t.platform().cursor, CursorStyle::ClosedHand);
  EXPECT_EQ(f.t.platform().cursor_history.back(), CursorStyle::ClosedHand);
}

// Background work that holds the last reference to the pool's owner (a dispatcher captured by a
// task) destroys the pool on one of its own threads: that must not end the program.
TEST(ThreadPool, MayBeDestroyedByItsOwnTask) {
  // The shared_ptr lives on the heap and the task captures a raw pointer to it, so the task itself
  // holds no reference and its `delete` drops the only one.
  auto* last = new std::shared_ptr<ThreadPool>(std::make_shared<ThreadPool>(2));
  std::promise<void> done;
  (*last)->post([last, &done] {
    // The pool's destructor runs here, on a worker. The promise is set afterwards, so a ready
    // future proves that the destructor returned; a thread trying to join itself would not get
    // that far.
    delete last;
    done.set_value();
  });
  // The time limit turns a deadlock in the destructor into a failed check.
  EXPECT_EQ(done.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

}  // namespace
}  // namespace gui
