/*
 * Checks where keymap::state_path puts state files under different environments. Variables belong
 * to the whole process, so each test that depends on one sets it through a guard that puts it
 * back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "state/keymap.h"

namespace {

class Env {
 public:
  Env(const char* name, const char* value) : name_(name) {
    // Copied before the change, because setenv may invalidate the pointer getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~Env() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  // Not a copy, so the name must outlive the guard; the tests pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace

TEST(StatePath, Names) {
  Env xdg("XDG_STATE_HOME", "/tmp/st");
  auto base = keymap::state_path("corvex-desktop");
  EXPECT_EQ(base, "/tmp/st/corvex/corvex-desktop.json");
  EXPECT_EQ(state::sibling(base, "keys.json"), "/tmp/st/corvex/corvex-desktop.keys.json");
  // The dot in "a.b" does not start an extension: ".json" is appended, and sibling replaces only
  // that part.
  auto dotted = keymap::state_path("a.b");
  EXPECT_EQ(dotted.filename(), "a.b.json");
  EXPECT_EQ(state::sibling(dotted, "keys.json").filename(), "a.b.keys.json");
  EXPECT_EQ(state::sibling(dotted, "onboarded").filename(), "a.b.onboarded");
  EXPECT_EQ(keymap::state_path("a.b-hosts").filename(), "a.b-hosts.json");
}

TEST(StatePath, RelativeOrEmptyXdgIsIgnored) {
  Env home("HOME", "/home/u");
  for (const char* v : {"state", ""}) {
    Env xdg("XDG_STATE_HOME", v);
    EXPECT_EQ(keymap::state_path("corvex-desktop"), "/home/u/.local/state/corvex/corvex-desktop.json") << v;
  }
}

TEST(StatePath, HomeUnsetStaysOutOfTheWorkingFolder) {
  Env xdg("XDG_STATE_HOME", nullptr);
  Env home("HOME", nullptr);
  // The account's home folder from the password database, not a path relative to the working folder.
  EXPECT_TRUE(keymap::state_path("corvex-desktop").is_absolute());
}
