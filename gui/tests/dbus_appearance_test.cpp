#include "gui/dbus/appearance.h"

#include <atomic>
#include <fstream>

#include "dbus_fixture.h"

namespace {

using namespace dbus_test;
using gui::Appearance;
using gui::dbus::DesktopAppearance;

constexpr const char* kSettings = "org.freedesktop.portal.Settings";

// The portal's Settings object; `wrap` answers Read with the value inside a second variant, as
// real portals do.
struct FakeSettings {
  // The object is created on this connection, so the connection is declared first; members are
  // destroyed in reverse order, which removes the object while its connection still exists.
  std::unique_ptr<sdbus::IConnection> conn = service_connection({"org.freedesktop.portal.Desktop"});
  std::unique_ptr<sdbus::IObject> obj = sdbus::createObject(*conn, "/org/freedesktop/portal/desktop");
  // The handler reads these settings on the connection's event loop thread without a lock, so a
  // test sets them before it creates the client that sends Read.
  uint32_t scheme = 0;
  bool wrap = true;
  std::chrono::milliseconds delay{0};

  FakeSettings() {
    obj->registerMethod("Read").onInterface(kSettings).implementedAs([this](const std::string& ns, const std::string& key) {
      // Any other namespace or key gets an error instead of a value, so a client that asks for the
      // wrong setting cannot pass by accident.
      if (ns != "org.freedesktop.appearance" || key != "color-scheme")
        throw sdbus::Error("org.freedesktop.portal.Error.NotFound", "no such setting");
      // The sleep holds up the fake service's own thread, not the test thread, so the client sees
      // a portal that is slow to reply.
      std::this_thread::sleep_for(delay);
      sdbus::Variant inner(scheme);
      return wrap ? sdbus::Variant(inner) : inner;
    });
    obj->registerSignal("SettingChanged").onInterface(kSettings).withParameters<std::string, std::string, sdbus::Variant>();
    obj->finishRegistration();
  }
  void change(const std::string& ns, const std::string& key, uint32_t value) {
    obj->emitSignal("SettingChanged").onInterface(kSettings).withArguments(ns, key, sdbus::Variant(value));
  }
};

class AppearanceTest : public BusTest {};

// Waits on the main thread for the desktop's answer.
bool answered(PumpDispatcher& d, DesktopAppearance& a) { return d.pump_until([&] { return a.answered(); }); }

TEST_F(AppearanceTest, ReadsThePortalColourScheme) {
  struct Case {
    uint32_t scheme;
    bool wrap;
    std::optional<Appearance> want;
  };
  // 1 means dark and 2 means light. 0 and the unknown 7 give no preference, yet they still count
  // as an answer: current() is empty and the fallback is not asked.
  for (Case c : {Case{1, true, Appearance::Dark}, Case{2, true, Appearance::Light}, Case{0, true, std::nullopt},
                 Case{1, false, Appearance::Dark}, Case{7, false, std::nullopt}}) {
    // A new portal takes the bus name for each case. The old connection may hold it for a moment
    // longer, which the retries in service_connection absorb.
    FakeSettings portal;
    portal.scheme = c.scheme;
    portal.wrap = c.wrap;
    // Atomic because the fallback may run on a background thread while the test thread reads the
    // count.
    std::atomic<int> fallback_calls = 0;
    auto a = DesktopAppearance::create(bus_, dispatcher_, [&]() -> std::optional<Appearance> {
      ++fallback_calls;
      return Appearance::Dark;
    });
    ASSERT_TRUE(answered(*dispatcher_, *a));
    EXPECT_EQ(a->current(), c.want) << "scheme " << c.scheme << " wrapped " << c.wrap;
    EXPECT_EQ(fallback_calls, 0) << "a portal that answers decides";
  }
}

TEST_F(AppearanceTest, FollowsTheChangeSignalOnTheMainThread) {
  FakeSettings portal;
  portal.scheme = 2;
  auto a = DesktopAppearance::create(bus_, dispatcher_, nullptr);
  ASSERT_TRUE(answered(*dispatcher_, *a));
  ASSERT_EQ(a->current(), Appearance::Light);
  std::vector<std::optional<Appearance>> seen;
  // Set after the first answer, so the initial Light is not recorded and the list holds later
  // changes only.
  a->set_on_change([&](std::optional<Appearance> v) {
    EXPECT_TRUE(dispatcher_->is_main_thread());
    seen.push_back(v);
  });

  portal.change("org.freedesktop.appearance", "accent-color", 1);  // another key: ignored
  portal.change("org.freedesktop.appearance", "color-scheme", 1);
  ASSERT_TRUE(dispatcher_->pump_until([&] { return !seen.empty(); }));
  // Signals from one connection arrive in the order sent, so a call wrongly made for this repeat
  // would land before the one for 0 and make the list Dark, Dark, empty.
  portal.change("org.freedesktop.appearance", "color-scheme", 1);  // no change: no call
  portal.change("org.freedesktop.appearance", "color-scheme", 0);
  ASSERT_TRUE(dispatcher_->pump_until([&] { return seen.size() >= 2; }));
  // pump_until stops as soon as two values are in; this extra window lets a surplus call show up
  // before the list is compared.
  dispatcher_->pump_for(100ms);
  EXPECT_EQ(seen, (std::vector<std::optional<Appearance>>{Appearance::Dark, std::nullopt}));
  EXPECT_EQ(a->current(), std::nullopt);
}

TEST_F(AppearanceTest, WithoutAPortalTheDesktopSettingDecides) {
  // Here the bus works but nobody owns the portal's name; below there is no bus at all. Both must
  // end at the fallback, and an empty result from it still completes the answer.
  auto a = DesktopAppearance::create(bus_, dispatcher_, [] { return std::optional(Appearance::Dark); });
  ASSERT_TRUE(answered(*dispatcher_, *a));
  EXPECT_EQ(a->current(), Appearance::Dark);
  auto none = DesktopAppearance::create(nullptr, dispatcher_, [] { return std::optional<Appearance>(); });
  ASSERT_TRUE(answered(*dispatcher_, *none));
  EXPECT_EQ(none->current(), std::nullopt);
}

TEST_F(AppearanceTest, NothingBlocksAndTheLastAppearanceSeenHoldsUntilTheAnswer) {
  auto file = std::filesystem::temp_directory_path() / ("gui-appearance-" + std::to_string(getpid()));
  // The temporary stream is closed at the end of this statement, so the word is on disk before
  // remember_in reads it.
  std::ofstream(file) << "dark\n";
  // A slow portal and a slow desktop setting: creating neither waits for them.
  FakeSettings portal;
  // The portal says light while the file says dark, so the checks can tell the remembered value
  // from the answered one.
  portal.scheme = 2;
  // Twice the 200 ms allowed below, so waiting for even one of the two slow sources would break
  // the bound.
  portal.delay = 400ms;
  auto start = std::chrono::steady_clock::now();
  auto a = DesktopAppearance::create(bus_, dispatcher_, nullptr);
  a->remember_in(file);
  auto slow_fallback = DesktopAppearance::create(nullptr, dispatcher_, [] {
    std::this_thread::sleep_for(400ms);
    return std::optional(Appearance::Dark);
  });
  EXPECT_LT(std::chrono::steady_clock::now() - start, 200ms);
  EXPECT_EQ(a->current(), Appearance::Dark) << "the last appearance seen";
  EXPECT_FALSE(a->answered());
  std::vector<std::optional<Appearance>> seen;
  // Set after remember_in has already made the value Dark, so the only call expected is the switch
  // to Light.
  a->set_on_change([&](std::optional<Appearance> v) { seen.push_back(v); });
  ASSERT_TRUE(answered(*dispatcher_, *a));
  EXPECT_EQ(seen, (std::vector<std::optional<Appearance>>{Appearance::Light})) << "the answer switches it";
  ASSERT_TRUE(answered(*dispatcher_, *slow_fallback));
  EXPECT_EQ(slow_fallback->current(), Appearance::Dark);
  // The answer is what the next start assumes.
  ASSERT_TRUE(dispatcher_->pump_until([&] {
    // Opened afresh on every check, as the file may be written after answered() holds. The check
    // is repeated after a queued job or at the time limit, not continuously.
    std::ifstream in(file);
    std::string word;
    in >> word;
    return word == "light";
  }));
  // With neither bus nor fallback, Light can only have come from the file.
  auto next = DesktopAppearance::create(nullptr, dispatcher_, nullptr);
  next->remember_in(file);
  EXPECT_EQ(next->current(), Appearance::Light);
  std::filesystem::remove(file);
}

TEST(DesktopSettings, ColourSchemeThenThemeName) {
  struct Case {
    const char* scheme;
    const char* theme;
    std::optional<Appearance> want;
  };
  // The texts carry quotes and newlines as gsettings prints them. A clear scheme wins, so
  // 'prefer-light' with 'Adwaita-dark' is Light; 'default' or nothing leaves it to the theme name,
  // where a dark ending gives Dark and a plain name gives no preference.
  for (Case c : {Case{"'prefer-dark'\n", "'Adwaita'", Appearance::Dark},
                 Case{"'prefer-light'\n", "'Adwaita-dark'", Appearance::Light},
                 Case{"'default'\n", "'Adwaita-dark'\n", Appearance::Dark}, Case{"", "Adwaita:dark", Appearance::Dark},
                 Case{"'default'", "'Adwaita'", std::nullopt}, Case{"", "", std::nullopt}}) {
    EXPECT_EQ(gui::dbus::appearance_from_desktop_settings(c.scheme, c.theme), c.want) << c.scheme << " " << c.theme;
  }
}

// A stand-in "gsettings" first on PATH, and GTK_THEME set as the case needs.
class DesktopSettingProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("gui-gsettings-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    // Kept as an optional so that TearDown can tell a variable that was unset from one that was
    // empty.
    if (const char* t = std::getenv("GTK_THEME")) old_theme_ = t;
    // The old PATH stays behind the new directory because the script still has to find sleep
    // there.
    setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    if (old_theme_) setenv("GTK_THEME", old_theme_->c_str(), 1);
    else unsetenv("GTK_THEME");
    std::filesystem::remove_all(dir_);
  }
  // Answers `get org.gnome.desktop.interface <key>` with the given texts after `delay` seconds.
  void fake_gsettings(const std::string& scheme, const std::string& theme, const char* delay = "0") {
    auto script = dir_ / "gsettings";
    // Arguments other than the expected ones exit with 1. With a non-zero delay, exec replaces the
    // shell by sleep, so no text is printed afterwards and ending that one process leaves no child
    // behind.
    std::ofstream(script) << "#!/bin/sh\n[ \"$1 $2\" = 'get org.gnome.desktop.interface' ] || exit 1\n"
                          << "[ " << delay << " = 0 ] || exec sleep " << delay << "\n"
                          << "case \"$3\" in color-scheme) echo \"" << scheme << "\";; gtk-theme) echo \"" << theme
                          << "\";; *) exit 1;; esac\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }
  std::filesystem::path dir_;
  std::string old_path_;
  std::optional<std::string> old_theme_;
};

TEST_F(DesktopSettingProbe, GtkThemeThenTheDesktopsSettings) {
  struct Case {
    const char* gtk_theme;  // null: unset
    const char* scheme;
    const char* theme;
    std::optional<Appearance> want;
  };
  // A dark GTK_THEME beats 'prefer-light', while a plain "Adwaita" decides nothing and lets the
  // scheme give Light.
  for (Case c : {Case{nullptr, "'prefer-dark'", "'Adwaita'", Appearance::Dark},
                 Case{nullptr, "'default'", "'Yaru-dark'", Appearance::Dark},
                 Case{nullptr, "'default'", "'Adwaita'", std::nullopt},
                 Case{"Adwaita:dark", "'prefer-light'", "'Adwaita'", Appearance::Dark},
                 Case{"Adwaita", "'prefer-light'", "'Adwaita'", Appearance::Light}}) {
    if (c.gtk_theme) setenv("GTK_THEME", c.gtk_theme, 1);
    else unsetenv("GTK_THEME");
    fake_gsettings(c.scheme, c.theme);
    EXPECT_EQ(gui::dbus::desktop_setting_appearance(), c.want) << (c.gtk_theme ? c.gtk_theme : "-") << " " << c.scheme;
  }
}

TEST_F(DesktopSettingProbe, AStuckSettingsProgramDoesNotHoldUpStartUp) {
  // A dark theme set in the developer's own environment would otherwise decide before gsettings is
  // run.
  unsetenv("GTK_THEME");
  fake_gsettings("'prefer-dark'", "'Adwaita-dark'", "10");
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(gui::dbus::desktop_setting_appearance(), std::nullopt);
  // Waiting for the script would take 10 s per read, so the limit is met only if the reads are cut
  // short.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms) << "both reads share the start-up bound";
}

}  // namespace
