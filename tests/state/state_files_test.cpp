#include "base/state_files.h"

#include "state/newest_write.h"

#include "../support/child_process.h"
#include "../support/test_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Sets or unsets an environment variable for the life of the guard.
class EnvGuard {
 public:
  EnvGuard(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~EnvGuard() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

fs::path temp_folder(const char* name) {
  static const TempFolder parent("state-test");
  fs::path dir = parent.path() / name;
  fs::remove_all(dir);
  return dir;
}

TEST(StatePath, ResolvesTheStateFolderFromTheEnvironment) {
  {
    EnvGuard xdg("XDG_STATE_HOME", "/tmp/st");
    auto base = state::state_path("corvex-desktop");
    EXPECT_EQ(base, "/tmp/st/corvex/corvex-desktop.json");
    EXPECT_EQ(state::sibling(base, "keys.json"), "/tmp/st/corvex/corvex-desktop.keys.json");
  }
  EnvGuard home("HOME", "/home/u");
  for (const char* ignored : {"state", ""}) {
    EnvGuard xdg("XDG_STATE_HOME", ignored);
    EXPECT_EQ(state::state_path("corvex-desktop"), "/home/u/.local/state/corvex/corvex-desktop.json");
  }
}

TEST(StatePath, WithoutHomeFallsBackToTheAccountsHomeNotTheWorkingFolder) {
  EnvGuard xdg("XDG_STATE_HOME", nullptr);
  EnvGuard home("HOME", nullptr);
  auto base = state::state_path("corvex-desktop");
  EXPECT_TRUE(base.is_absolute()) << base;
  EXPECT_EQ(base.filename(), "corvex-desktop.json");
}

TEST(StatePath, SiblingsReplaceOnlyTheLastExtension) {
  EnvGuard xdg("XDG_STATE_HOME", "/s");
  auto base = state::state_path("a.b");
  EXPECT_EQ(base, "/s/corvex/a.b.json");
  EXPECT_EQ(state::sibling(base, "keys.json"), "/s/corvex/a.b.keys.json");
  EXPECT_EQ(state::sibling(base, "onboarded"), "/s/corvex/a.b.onboarded");
  EXPECT_EQ(state::state_path("a.b-hosts"), "/s/corvex/a.b-hosts.json");
}

TEST(WriteFileAtomic, CreatesParentsReplacesWholeAndLeavesNoTemporary) {
  auto dir = temp_folder("write");
  auto file = dir / "deep" / "x.keys.json";
  ASSERT_TRUE(state::write_file_atomic(file, "{\n  \"a\": 1\n}").ok());
  ASSERT_TRUE(state::write_file_atomic(file, "{}").ok());
  auto read = state::read_file(file);
  EXPECT_EQ(read.status, state::ReadStatus::Ok);
  EXPECT_EQ(read.text, "{}");
  EXPECT_FALSE(fs::exists(dir / "deep" / "x.keys.json.tmp"));
  fs::remove_all(dir);
}

TEST(WriteFileAtomic, OwnerOnlyFilesAre0600EvenOverALooseLeftover) {
  auto dir = temp_folder("mode");
  fs::create_directories(dir);
  auto file = dir / "h-hosts.json";
  {
    // A temporary file left behind by a crash, readable by everyone.
    auto tmp = dir / "h-hosts.json.tmp";
    ASSERT_TRUE(state::write_file_atomic(dir / "other.json", "x").ok());
    fs::copy_file(dir / "other.json", tmp);
    fs::permissions(tmp, fs::perms(0644));
  }
  ASSERT_TRUE(state::write_file_atomic(file, "{\"token\":\"s\"}", state::FileMode::OwnerOnly).ok());
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  fs::remove_all(dir);
}

TEST(WriteFileAtomic, AFailedWriteLeavesTheOldFileUnchanged) {
  auto dir = temp_folder("fail");
  auto file = dir / "p.json";
  ASSERT_TRUE(state::write_file_atomic(file, "{}").ok());
  // A folder where the lock file must go makes the write fail before anything is written.
  fs::remove(dir / "p.json.lock");
  fs::create_directories(dir / "p.json.lock");
  auto result = state::write_file_atomic(file, "{\"new\": 1}");
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(state::read_file(file).text, "{}");
  fs::remove_all(dir);
}

// The mode an owner-only file's temporary has from the moment it is made, before its first byte:
// the hosts file's token is never in a file others could open. No umask narrows it here.
TEST(WriteFileAtomic, AnOwnerOnlyTemporaryIsOwnerOnlyFromItsFirstByte) {
  auto dir = temp_folder("first-byte");
  static std::vector<unsigned> modes;
  modes.clear();
  state::testing::set_temporary_hook([](const fs::path& tmp) {
    struct stat st {};
    modes.push_back(::stat(tmp.c_str(), &st) == 0 ? st.st_mode & 0777 : 01000);
  });
  const mode_t old_mask = ::umask(0);
  ASSERT_TRUE(state::write_file_atomic(dir / "h-hosts.json", "{\"token\": \"s\"}", state::FileMode::OwnerOnly).ok());
  ::umask(old_mask);
  state::testing::set_temporary_hook(nullptr);
  EXPECT_EQ(modes, std::vector<unsigned>{0600u});
  fs::remove_all(dir);
}

// A save killed mid-write leaves its temporary behind; the next save of that file removes it,
// and leaves the temporaries of other files alone.
TEST(WriteFileAtomic, TheNextSaveRemovesTheTemporaryOfAKilledOne) {
  auto dir = temp_folder("killed");
  fs::create_directories(dir);
  const auto file = dir / "layout.json";
  auto temporaries = [&](const std::string& of) {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path().filename().string().rfind(of + ".tmp.", 0) == 0) ++n;
    return n;
  };
  pid_t killed = start_child([&] {
    state::testing::set_temporary_hook([](const fs::path&) { ::raise(SIGKILL); });
    (void)state::write_file_atomic(file, "{\"a\": 1}");
    return true;
  });
  EXPECT_FALSE(child_succeeded(killed));
  ASSERT_EQ(temporaries("layout.json"), 1);
  ASSERT_TRUE(state::write_file_atomic(dir / "other.json", "{}").ok());
  fs::copy_file(dir / "other.json", dir / "other.json.tmp.1.0");
  ASSERT_TRUE(state::write_file_atomic(file, "{}").ok());
  EXPECT_EQ(temporaries("layout.json"), 0);
  EXPECT_EQ(temporaries("other.json"), 1);
  EXPECT_EQ(state::read_file(file).text, "{}");
  fs::remove_all(dir);
}

// Two processes saving one file at once: every save lands, every read in between is one whole
// text, and no temporary file is left.
TEST(WriteFileAtomic, TwoProcessesNeverMixTheirTexts) {
  auto dir = temp_folder("two");
  fs::create_directories(dir);
  auto file = dir / "layout.json";
  // Large enough that a write takes many system calls, so shared temporaries would interleave.
  auto text_of = [](char c) { return "{\"v\": \"" + std::string(256 * 1024, c) + "\"}"; };
  const std::string a = text_of('a'), b = text_of('b');
  ASSERT_TRUE(state::write_file_atomic(file, a).ok());
  auto saver = [&file](const std::string& text) {
    return [&file, &text] {
      for (int i = 0; i < 150; ++i)
        if (!state::write_file_atomic(file, text).ok()) return false;
      return true;
    };
  };
  pid_t first = start_child(saver(a));
  pid_t second = start_child(saver(b));
  int mixed = 0;
  for (int i = 0; i < 400; ++i) {
    auto now = state::read_file(file);
    if (now.status != state::ReadStatus::Ok || (now.text != a && now.text != b)) ++mixed;
  }
  EXPECT_TRUE(child_succeeded(first));  // every save of each succeeded
  EXPECT_TRUE(child_succeeded(second));
  EXPECT_EQ(mixed, 0);
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
  fs::remove_all(dir);
}

// What a save replaces: a JSON file that does not parse is kept as NAME.damaged first (the newest
// damage kept); whole, blank, owner-only (their owners keep a cleaned copy) and other files are not.
TEST(WriteFileAtomic, KeepsADamagedJsonFileAsideBeforeReplacingIt) {
  struct Case {
    const char* name;
    const char* old_text;
    state::FileMode mode;
    bool kept;
  };
  const Case cases[] = {
      {"prefs.json", "{\"zoom\": 1", state::FileMode::Default, true},
      {"prefs.json", "[1, 2", state::FileMode::Default, true},
      {"prefs.json", "{\"zoom\": 110}", state::FileMode::Default, false},
      {"prefs.json", " \n", state::FileMode::Default, false},
      {"hosts.json", "{\"token\": \"s", state::FileMode::OwnerOnly, false},
      {"alert.wav", "RIFF", state::FileMode::Default, false},
  };
  std::vector<std::string> reports;
  static std::vector<std::string>* sink = nullptr;
  sink = &reports;
  state::set_damage_report([](std::string_view m) { sink->emplace_back(m); });
  for (const Case& c : cases) {
    auto dir = temp_folder("damaged");
    fs::create_directories(dir);
    auto file = dir / c.name;
    auto copy = dir / (std::string(c.name) + ".damaged");
    {
      std::FILE* f = std::fopen(file.c_str(), "w");
      std::fputs(c.old_text, f);
      std::fclose(f);
    }
    reports.clear();
    ASSERT_TRUE(state::write_file_atomic(file, "{}", c.mode).ok());
    EXPECT_EQ(state::read_file(file).text, "{}");
    EXPECT_EQ(fs::exists(copy), c.kept) << c.name << " " << c.old_text;
    EXPECT_EQ(reports.size(), c.kept ? 1u : 0u) << c.old_text;
    if (c.kept) {
      EXPECT_EQ(state::read_file(copy).text, c.old_text);
      ASSERT_TRUE(state::write_file_atomic(file, "{}").ok());  // now whole: the copy stays as it was
      EXPECT_EQ(state::read_file(copy).text, c.old_text);
    }
    fs::remove_all(dir);
  }
  state::set_damage_report(nullptr);
}

TEST(ReadFile, TellsMissingFromUnreadable) {
  auto dir = temp_folder("read");
  fs::create_directories(dir);
  EXPECT_EQ(state::read_file(dir / "absent.json").status, state::ReadStatus::Missing);
  // A folder cannot be read as a file: unreadable, not missing.
  EXPECT_EQ(state::read_file(dir).status, state::ReadStatus::Unreadable);
  fs::remove_all(dir);
}

// Two saves of one file in flight: the older, started first and still writing when the newer is
// taken, lands before it, and one that had not begun yet writes nothing.
TEST(NewestWrite, AnOlderSaveNeverLandsAfterANewerOne) {
  state::NewestWrite saves;
  std::string file;
  auto first = saves.take();
  std::atomic<bool> writing{false};
  std::atomic<bool> release{false};
  std::thread slow([&] {
    first.run([&] {
      writing = true;
      while (!release) std::this_thread::yield();
      file = "first";
    });
  });
  while (!writing) std::this_thread::yield();
  auto second = saves.take();
  std::thread fast([&] { EXPECT_TRUE(second.run([&] { file = "second"; })); });
  release = true;
  slow.join();
  fast.join();
  EXPECT_EQ(file, "second");

  auto stale = saves.take();
  auto newest = saves.take();
  EXPECT_FALSE(stale.run([&] { file = "stale"; }));
  EXPECT_TRUE(newest.run([&] { file = "newest"; }));
  EXPECT_EQ(file, "newest");
}

}  // namespace
