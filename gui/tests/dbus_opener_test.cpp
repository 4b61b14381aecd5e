/*
 * Tests how links and files are classified, opened and shown in their folder. Fake portal and file
 * manager services and a fake launcher all write to one Recorder, so a test sees which route
 * DesktopOpener took and with what argument. Services exist only while their objects do, and the
 * tests use that scope to take routes away one by one. open_now and reveal_now return a result to
 * check directly, while open returns at once and its effect has to be waited for.
 */
#include "gui/dbus/opener.h"

#include <fstream>
#include <map>

#include "dbus_fixture.h"

namespace {

using namespace dbus_test;
using gui::dbus::classify_open_target;
using gui::dbus::DesktopOpener;
using gui::dbus::OpenTarget;
using Options = std::map<std::string, sdbus::Variant>;

constexpr const char* kOpenUri = "org.freedesktop.portal.OpenURI";

// Records what the portal's OpenURI and the file manager were asked; a file descriptor is
// recorded as the path it refers to.
struct Recorder {
  // The fake services add entries on their event loop threads and the launcher on whichever thread
  // runs it, while the test thread takes them.
  std::mutex m;
  std::vector<std::string> calls;
  void add(std::string s) {
    std::lock_guard lock(m);
    calls.push_back(std::move(s));
  }
  std::vector<std::string> take() {
    std::lock_guard lock(m);
    // Hands over the entries and leaves the list empty, so each check sees only the calls made
    // since the one before.
    return std::exchange(calls, {});
  }
};

std::string fd_path(const sdbus::UnixFd& fd) {
  std::error_code ec;
  // The link under /proc names the file behind the descriptor. The error_code form returns an
  // empty path on failure, so a bad descriptor shows up as a wrong entry instead of an exception
  // in the handler.
  return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd.get()), ec).string();
}

struct FakePortal {
  std::unique_ptr<sdbus::IConnection> conn = service_connection({"org.freedesktop.portal.Desktop"});
  std::unique_ptr<sdbus::IObject> obj = sdbus::createObject(*conn, "/org/freedesktop/portal/desktop");
  // The handlers keep a reference to the recorder, so it has to outlive the portal; the tests pass
  // a fixture member, which does.
  explicit FakePortal(Recorder& r) {
    // The portal methods reply with the path of a request object. One fixed path is enough, as the
    // fake creates no such object and sends no later signal for it.
    auto handle = sdbus::ObjectPath("/org/freedesktop/portal/desktop/request/x/y");
    obj->registerMethod("OpenURI").onInterface(kOpenUri).implementedAs(
        [&r, handle](const std::string&, const std::string& uri, const Options&) {
          r.add("OpenURI " + uri);
          return handle;
        });
    obj->registerMethod("OpenFile").onInterface(kOpenUri).implementedAs(
        [&r, handle](const std::string&, const sdbus::UnixFd& fd, const Options&) {
          r.add("OpenFile " + fd_path(fd));
          return handle;
        });
    obj->registerMethod("OpenDirectory").onInterface(kOpenUri).implementedAs(
        [&r, handle](const std::string&, const sdbus::UnixFd& fd, const Options&) {
          r.add("OpenDirectory " + fd_path(fd));
          return handle;
        });
    obj->finishRegistration();
  }
};

struct FakeFileManager {
  std::unique_ptr<sdbus::IConnection> conn = service_connection({"org.freedesktop.FileManager1"});
  std::unique_ptr<sdbus::IObject> obj = sdbus::createObject(*conn, "/org/freedesktop/FileManager1");
  explicit FakeFileManager(Recorder& r) {
    obj->registerMethod("ShowItems").onInterface("org.freedesktop.FileManager1").implementedAs(
        [&r](const std::vector<std::string>& uris, const std::string&) {
          for (const auto& u : uris) r.add("ShowItems " + u);
        });
    obj->finishRegistration();
  }
};

class OpenerTest : public BusTest {
 protected:
  void SetUp() override {
    BusTest::SetUp();
    dir_ = std::filesystem::temp_directory_path() / ("gui-open-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_ / "my docs");
    // The space and the # have to be escaped in a URI but not in a plain path, so a mix-up between
    // the two forms shows in the recorded text.
    file_ = dir_ / "my docs" / "notes #1.html";
    // The file has to exist, because the portal is given an open descriptor and not a name.
    std::ofstream(file_) << "<p>hi</p>";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  gui::dbus::Launcher launcher() {
    // Records the command instead of running it and reports success. Joining with spaces loses the
    // borders between arguments, so the record cannot show how a path with a space was split.
    return [this](const std::vector<std::string>& argv) {
      std::string line;
      for (const auto& a : argv) line += (line.empty() ? "" : " ") + a;
      recorder_.add(line);
      return true;
    };
  }

  Recorder recorder_;
  std::filesystem::path dir_, file_;
};

TEST(OpenTarget, OnlyWebMailAndLocalFilesAreOpened) {
  struct Case {
    const char* given;
    std::optional<OpenTarget::Kind> kind;
  };
  // Text without a scheme counts as a file, even when relative. A file URI that names another host
  // is refused, as are unlisted schemes and empty text.
  for (Case c : {Case{"https://example.com/a?b#c", OpenTarget::Kind::Uri}, Case{"http://127.0.0.1:4780", OpenTarget::Kind::Uri},
                 Case{"mailto:someone@example.com", OpenTarget::Kind::Uri}, Case{"/tmp/a b.html", OpenTarget::Kind::File},
                 Case{"file:///tmp/a%20b.html", OpenTarget::Kind::File}, Case{"relative/x.txt", OpenTarget::Kind::File},
                 Case{"javascript:alert(1)", std::nullopt}, Case{"ssh://host", std::nullopt},
                 Case{"file://otherhost/etc/passwd", std::nullopt}, Case{"smb://share/x", std::nullopt},
                 Case{"", std::nullopt}}) {
    auto t = classify_open_target(c.given);
    // Stops the test on a mismatch, so the kind is dereferenced below only when both sides have
    // one.
    ASSERT_EQ(t.has_value(), c.kind.has_value()) << c.given;
    if (t) {
      EXPECT_EQ(t->kind, *c.kind) << c.given;
    }
  }
  EXPECT_EQ(classify_open_target("file:///tmp/a%20b.html")->path, "/tmp/a b.html");
  // A relative path is made absolute, so it no longer depends on the working directory of whoever
  // opens it.
  EXPECT_TRUE(classify_open_target("relative/x.txt")->path.is_absolute());
}

TEST(FileUri, EncodesAndDecodesPaths) {
  // The percent sign in the second path must itself be encoded, or decoding would take the
  // characters after it for an escape. The third covers bytes outside ASCII.
  for (const char* p : {"/tmp/plain.txt", "/home/u/My Docs/#1 50%.md", "/ü/ß"}) {
    std::string uri = gui::dbus::file_uri(p);
    EXPECT_EQ(uri.find(' '), std::string::npos) << uri;
    EXPECT_EQ(gui::dbus::path_from_file_uri(uri), std::filesystem::path(p)) << uri;
  }
  EXPECT_EQ(gui::dbus::file_uri("/a b#c"), "file:///a%20b%23c");
  EXPECT_EQ(gui::dbus::path_from_file_uri("file://localhost/x"), std::filesystem::path("/x"));
  // An escape cut short makes the whole URI invalid. So does an encoded zero byte, which would end
  // the path early in calls that take C strings.
  EXPECT_FALSE(gui::dbus::path_from_file_uri("file:///bad%2"));
  EXPECT_FALSE(gui::dbus::path_from_file_uri("file:///nul%00byte"));
  EXPECT_FALSE(gui::dbus::path_from_file_uri("https://x/y"));
}

TEST_F(OpenerTest, OpensThroughThePortal) {
  FakePortal portal(recorder_);
  DesktopOpener opener(bus_, dispatcher_, launcher());
  EXPECT_TRUE(opener.open_now("https://example.com/pr/1"));
  EXPECT_TRUE(opener.open_now(file_.string()));
  EXPECT_TRUE(opener.open_now(gui::dbus::file_uri(file_)));
  EXPECT_FALSE(opener.open_now("javascript:alert(1)"));
  // Four requests leave three entries: the refused one reaches neither the portal nor the
  // launcher. The file URI arrives as OpenFile with a descriptor, just like the plain path.
  EXPECT_EQ(recorder_.take(), (std::vector<std::string>{"OpenURI https://example.com/pr/1", "OpenFile " + file_.string(),
                                                        "OpenFile " + file_.string()}));
}

TEST_F(OpenerTest, RevealPrefersTheFileManagerThenThePortalThenXdgOpen) {
  {
    FakePortal portal(recorder_);
    FakeFileManager fm(recorder_);
    DesktopOpener opener(bus_, dispatcher_, launcher());
    EXPECT_TRUE(opener.reveal_now(file_));
    // The portal is running too, so the single entry shows that it is not asked once the file
    // manager has replied.
    EXPECT_EQ(recorder_.take(), (std::vector<std::string>{"ShowItems " + gui::dbus::file_uri(file_)}));
  }
  {
    FakePortal portal(recorder_);
    DesktopOpener opener(bus_, dispatcher_, launcher());
    EXPECT_TRUE(opener.reveal_now(file_));
    // The descriptor refers to the file itself, not to its folder, although the method is called
    // OpenDirectory.
    EXPECT_EQ(recorder_.take(), (std::vector<std::string>{"OpenDirectory " + file_.string()}));
  }
  DesktopOpener opener(bus_, dispatcher_, launcher());
  EXPECT_TRUE(opener.reveal_now(file_));
  EXPECT_TRUE(opener.open_now("mailto:a@example.com"));
  EXPECT_TRUE(opener.open_now(file_.string()));
  // To reveal a file, xdg-open is given the parent folder, since passing the file would open it.
  // Opening a local file passes its plain path, not a URI.
  EXPECT_EQ(recorder_.take(), (std::vector<std::string>{"xdg-open " + (dir_ / "my docs").string(),
                                                        "xdg-open mailto:a@example.com", "xdg-open " + file_.string()}));
}

TEST_F(OpenerTest, BackgroundRequestsLeaveTheMainThreadFree) {
  FakePortal portal(recorder_);
  DesktopOpener opener(bus_, dispatcher_, launcher());
  opener.open("https://example.com");
  std::vector<std::string> seen;
  auto deadline = std::chrono::steady_clock::now() + 5s;
  // The loop does not pump the dispatcher, so the request has to reach the portal without any work
  // queued on the main thread. take() empties the recorder, so its result is kept in seen.
  while (seen.empty() && std::chrono::steady_clock::now() < deadline) {
    seen = recorder_.take();
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"OpenURI https://example.com"}));
}

}  // namespace
