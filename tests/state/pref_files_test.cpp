// The preference files that hold several independent choices, shared by two processes of the
// program started with one app id: a write of one process keeps the choice the other made since,
// and the background writes end with the newest.
#include <gtest/gtest.h>

#include <functional>

#include "../support/child_process.h"
#include "../support/test_files.h"
#include "gui/test_platform.h"
#include "state/context_panel/details_prefs.h"
#include "state/file_view/code_view_prefs.h"
#include "state/graph/codebase_graph.h"
#include "state/home/prefs.h"
#include "state/notices/sounds.h"
#include "state/notices/sounds_store.h"
#include "state/object_file.h"
#include "views/notices/notifications.h"

namespace {

namespace fs = std::filesystem;

// One file: the other process changes one choice; this one, started before it, another.
struct PrefFile {
  // Labels the failure trace and, with ".json" added, names the file. It has to differ between
  // entries, because they share one folder.
  const char* name;
  // Runs in the other process: loads, changes its choice, saves.
  std::function<void(const fs::path&)> other;
  // Loads now; the returned step changes this process's choice on the copy it loaded and saves.
  std::function<std::function<void()>(const fs::path&)> mine;
  // Whether a fresh load holds both choices.
  std::function<bool(const fs::path&)> both;
};

// Splits load, change and save into two calls. The outer one loads at once; the step it returns
// changes that same copy and saves it, so another process can write in between. Callers must spell
// out Prefs, as it cannot be deduced from a lambda or function pointer passed for a std::function.
template <class Prefs>
std::function<std::function<void()>(const fs::path&)> later(std::function<Prefs(const fs::path&)> load,
                                                            std::function<void(Prefs&)> change,
                                                            std::function<void(const Prefs&, const fs::path&)> save) {
  return [=](const fs::path& path) -> std::function<void()> {
    // The inner lambda's captures are const, so a Prefs captured by value could not be changed.
    // The shared pointer keeps one mutable object alive after this call returns, also when the
    // std::function is copied.
    auto prefs = std::make_shared<Prefs>(load(path));
    return [=] {
      change(*prefs);
      save(*prefs, path);
    };
  };
}

// In each entry the two processes change different fields of one file, so a save that wrote its
// whole copy would lose the field changed by the other.
std::vector<PrefFile> files() {
  using home::HomePrefs;
  using details_prefs::DetailsPrefs;
  using code_view::CodeViewPrefs;
  using codebase_graph::GraphPrefs;
  using sounds::SoundPrefs;
  using notifications::NotifyPrefs;
  return {
      {"home",
       [](const fs::path& p) {
         HomePrefs prefs = HomePrefs::load(p);
         prefs.draft = "from the other window";
         HomePrefs::save(prefs, p);
       },
       later<HomePrefs>(&HomePrefs::load, [](HomePrefs& p) { p.background = true; }, &HomePrefs::save),
       [](const fs::path& p) {
         HomePrefs prefs = HomePrefs::load(p);
         return prefs.draft == "from the other window" && prefs.background;
       }},
      {"details",
       [](const fs::path& p) {
         DetailsPrefs prefs = details_prefs::load(p);
         // The check for done_open below relies on this flip opening the section, hence on it
         // being closed when the file is missing.
         prefs.flip(details_prefs::DetailsSection::Done);
         details_prefs::save(prefs, p);
       },
       later<DetailsPrefs>(&details_prefs::load, [](DetailsPrefs& p) { details_prefs::toggle_key(p.library_closed, "skill"); },
                           &details_prefs::save),
       [](const fs::path& p) {
         DetailsPrefs prefs = details_prefs::load(p);
         return prefs.done_open && prefs.library_group_closed("skill");
       }},
      {"code view",
       [](const fs::path& p) {
         CodeViewPrefs prefs = code_view::load(p);
         prefs.wrap = true;
         code_view::save(prefs, p);
       },
       later<CodeViewPrefs>(&code_view::load, [](CodeViewPrefs& p) { p.font_step = 2; }, &code_view::save),
       [](const fs::path& p) {
         CodeViewPrefs prefs = code_view::load(p);
         return prefs.wrap && prefs.font_step == 2;
       }},
      {"codebase graph",
       [](const fs::path& p) {
         GraphPrefs prefs = codebase_graph::load_prefs(p);
         prefs.mode = codebase_graph::GraphMode::Dependencies;
         codebase_graph::save_prefs(prefs, p);
       },
       later<GraphPrefs>(&codebase_graph::load_prefs, [](GraphPrefs& p) { p.paint = codebase_graph::GraphPaint::Language; },
                         &codebase_graph::save_prefs),
       [](const fs::path& p) {
         GraphPrefs prefs = codebase_graph::load_prefs(p);
         return prefs.mode == codebase_graph::GraphMode::Dependencies && prefs.paint == codebase_graph::GraphPaint::Language;
       }},
      {"sounds",
       [](const fs::path& p) {
         SoundPrefs prefs = sounds::load(p);
         // 0.25 is exact in binary, so the check below can compare with == after the trip through
         // text.
         prefs.needs_you.volume = 0.25f;
         sounds::save(prefs, p);
       },
       later<SoundPrefs>(&sounds::load, [](SoundPrefs& p) { p.muted = true; }, &sounds::save),
       [](const fs::path& p) {
         SoundPrefs prefs = sounds::load(p);
         // The finished volume is touched by neither process and has to come back as the default,
         // which shows that merging does not disturb the remaining fields.
         return prefs.needs_you.volume == 0.25f && prefs.muted && prefs.finished.volume == SoundPrefs{}.finished.volume;
       }},
      {"notifications",
       [](const fs::path& p) {
         NotifyPrefs prefs = notifications::load(p);
         prefs.finished = false;
         notifications::save(prefs, p);
       },
       later<NotifyPrefs>(&notifications::load, [](NotifyPrefs& p) { p.cards_on_screen = 5; }, &notifications::save),
       [](const fs::path& p) {
         NotifyPrefs prefs = notifications::load(p);
         // needs_you was set by neither side, so it must still be on.
         return !prefs.finished && prefs.cards_on_screen == 5 && prefs.needs_you;
       }},
  };
}

TEST(PrefFiles, EachProcessKeepsTheChoiceTheOtherMadeSince) {
  TempFolder dir("pref-files");
  for (const PrefFile& file : files()) {
    SCOPED_TRACE(file.name);
    const fs::path path = dir / (std::string(file.name) + ".json");
    // The load has to come before the child starts. This copy then keeps the default for the
    // child's field, and only a save that merges with the file can preserve what the child wrote.
    auto save_mine = file.mine(path);  // this process started on the missing file
    // The child works on its own memory, so its change can reach this process only through the
    // file.
    pid_t other = start_child([&] {
      file.other(path);
      return true;
    });
    // The child's save must be complete before save_mine runs; otherwise the order of the two
    // writes would be open and the test would prove nothing.
    ASSERT_TRUE(child_succeeded(other));
    save_mine();
    EXPECT_TRUE(file.both(path)) << read_text(path);
  }
}

// A page read again after the other process changed a choice this one had set: the next write
// keeps the other's value instead of laying this process's older one back.
TEST(PrefFiles, AChoiceChangedElsewhereAndReadAgainIsNotLaidBack) {
  TempFolder dir("pref-files-reread");
  const fs::path path = dir / "code-view.json";
  code_view::CodeViewPrefs mine = code_view::load(path);
  mine.wrap = true;
  // This process has now stored wrap as true itself, the older value that must not return later.
  code_view::save(mine, path);
  pid_t other = start_child([&] {
    code_view::CodeViewPrefs theirs = code_view::load(path);
    theirs.wrap = false;
    code_view::save(theirs, path);
    return true;
  });
  ASSERT_TRUE(child_succeeded(other));
  code_view::CodeViewPrefs reread = code_view::load(path);
  EXPECT_FALSE(reread.wrap);
  // Changing another field gives the save something of its own to write, while wrap in this copy
  // is the false just read.
  reread.line_numbers = !reread.line_numbers;
  code_view::save(reread, path);
  EXPECT_FALSE(code_view::load(path).wrap) << read_text(path);
}

TEST(PrefFiles, BackgroundWritesEndWithTheNewestAndKeepTheOthersChoice) {
  TempFolder dir("pref-files-soon");
  const fs::path path = dir / "graph.json";
  write_text(path, R"({"mode": "treemap", "paint": "changes"})");
  gui::TestApp t;
  // Loaded between the two writes, so prefs holds treemap while the file moves on to architecture.
  // The mode check at the end depends on this order.
  codebase_graph::GraphPrefs prefs = codebase_graph::load_prefs(path);
  write_text(path, R"({"mode": "architecture", "paint": "changes"})");  // the other process's choice
  // Both saves are requested before the app gets to run, Agents first and Imported second, so an
  // older write landing last would show up in the paint check.
  for (auto paint : {codebase_graph::GraphPaint::Agents, codebase_graph::GraphPaint::Imported}) {
    prefs.paint = paint;
    codebase_graph::save_prefs_soon(prefs, path, t.app());
  }
  // Lets the background writes finish; the file must not be judged before this.
  t.run_until_parked();
  codebase_graph::GraphPrefs stored = codebase_graph::load_prefs(path);
  EXPECT_EQ(stored.paint, codebase_graph::GraphPaint::Imported) << read_text(path);
  // This process changed only the paint, so the stale treemap in its copy must not replace the
  // mode in the file.
  EXPECT_EQ(stored.mode, codebase_graph::GraphMode::Architecture) << read_text(path);
}

}  // namespace
