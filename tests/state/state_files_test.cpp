#include "base/state_files.h"

#include "state/newest_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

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
  fs::path dir = fs::temp_directory_path() / ("corvex-state-test-" + std::to_string(getpid())) / name;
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
  ASSERT_TRUE(state::write_file_atomic(file, "old").ok());
  // A folder where the temporary file must go makes the write fail before the rename.
  fs::create_directories(dir / "p.json.tmp");
  auto result = state::write_file_atomic(file, "new");
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(state::read_file(file).text, "old");
  fs::remove_all(dir);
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
