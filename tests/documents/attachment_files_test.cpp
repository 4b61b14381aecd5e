// Attachment files on disk: hub-given names stay inside their folders, free names are found, and
// a download through the hub lands in the download folder whatever the name.
#include "state/documents/attachment_files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "../remote/hub_process.h"
#include "api/client.h"
#include "remote/connection.h"

namespace {

// Checks how names from the hub turn into paths on disk, and what a download leaves in its folder
// when it succeeds, is cut off or cannot be put in place. The path tests set environment
// variables, which belong to the whole process, so they unset or restore them before they end. The
// file tests work in a TempDir, whose destructor removes the folder with everything in it, also
// when an ASSERT leaves the test early.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    char buf[] = "/tmp/corvex-attach-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so buf must be a writable array and not a
    // pointer to the literal.
    path = ::mkdtemp(buf);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
};

void touch(const std::filesystem::path& p) { std::ofstream(p) << "x"; }

TEST(AttachmentFiles, HubNamesBecomeOneComponent) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {{"notes.md", "notes.md"},          {"../../.config/autostart/x.desktop", ".._.._.config_autostart_x.desktop"},
               {"/etc/passwd", "_etc_passwd"},    {"..", "attachment"},
               {".", "attachment"},               {"", "attachment"},
               {"a\\b", "a_b"},                   {"line\nbreak", "line_break"}};
  // Separators and line breaks turn into underscores, so the rest of the name survives. Names that
  // are empty or mean a folder, "." and "..", become "attachment".
  for (const auto& c : cases) EXPECT_EQ(attachments::safe_component(c.in), c.out) << c.in;
  setenv("XDG_CACHE_HOME", "/c", 1);
  // Each of the three parts is cleaned by itself: "../d" gives ".._d", ".." gives "attachment" and
  // "/x" gives "_x".
  EXPECT_EQ(attachments::cache_path("../d", "..", "/x"), std::filesystem::path("/c/corvex/attachments/.._d/attachment/_x"));
  unsetenv("XDG_CACHE_HOME");
}

TEST(AttachmentFiles, Folders) {
  setenv("XDG_DOWNLOAD_DIR", "/dl", 1);
  EXPECT_EQ(attachments::downloads_dir(), std::filesystem::path("/dl"));
  unsetenv("XDG_DOWNLOAD_DIR");
  // Copied into a string, because the setenv below may invalidate the pointer that getenv
  // returned.
  std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", "/home/u", 1);
  unsetenv("XDG_CACHE_HOME");
  EXPECT_EQ(attachments::downloads_dir(), std::filesystem::path("/home/u/Downloads"));
  EXPECT_EQ(attachments::cache_dir(), std::filesystem::path("/home/u/.cache/corvex/attachments"));
  // With neither HOME nor the XDG variables set, both folders fall back to TMPDIR, the cache there
  // without a ".cache" level.
  unsetenv("HOME");
  setenv("TMPDIR", "/t", 1);
  EXPECT_EQ(attachments::downloads_dir(), std::filesystem::path("/t/Downloads"));
  EXPECT_EQ(attachments::cache_dir(), std::filesystem::path("/t/corvex/attachments"));
  unsetenv("TMPDIR");
  if (!home.empty()) setenv("HOME", home.c_str(), 1);
}

TEST(AttachmentFiles, UniqueNames) {
  TempDir d;
  EXPECT_EQ(attachments::unique_path(d.path, "notes.md"), d.path / "notes.md");
  touch(d.path / "notes.md");
  EXPECT_EQ(attachments::unique_path(d.path, "notes.md"), d.path / "notes (1).md");
  touch(d.path / "notes (1).md");
  EXPECT_EQ(attachments::unique_path(d.path, "notes.md"), d.path / "notes (2).md");
  touch(d.path / "archive.tar.gz");
  // The number goes before the last extension only. The leading dot of ".bashrc" starts no
  // extension, so there it goes at the end.
  EXPECT_EQ(attachments::unique_path(d.path, "archive.tar.gz"), d.path / "archive.tar (1).gz");
  touch(d.path / ".bashrc");
  EXPECT_EQ(attachments::unique_path(d.path, ".bashrc"), d.path / ".bashrc (1)");
  EXPECT_EQ(attachments::file_name_of("/a/b/report.pdf"), "report.pdf");
  EXPECT_EQ(attachments::file_name_of("/a/b/"), "");
}

TEST(AttachmentFiles, DownloadStaysInsideTheFolderAndReplacesOnlyWhenComplete) {
  static corvex::test::HubProcess hub({"--data", "demo"});
  ASSERT_TRUE(hub.started());
  corvex::remote::Host h;
  h.id = hub.server_id();
  h.urls = {hub.url()};
  h.token = hub.token();
  api::ApiClient client(corvex::remote::Connection::create(h));
  TempDir d;
  hub.add_route(R"({"path":"/api/attachments/a1","text":"whole file"})");
  // unique_path cleans the name as well as finding a free one, so the dots and slashes do not lead
  // out of d.path.
  std::filesystem::path target = attachments::unique_path(d.path, "../../escape.txt");
  EXPECT_EQ(target.parent_path(), d.path);
  ASSERT_TRUE(client.download_attachment("/api/attachments/a1", target.string()).ok());
  std::ifstream in(target);
  std::string got((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(got, "whole file");

  // A cut answer leaves the earlier file as it was and no partial file beside it.
  hub.add_route(R"({"path":"/api/attachments/a2","text":"0123456789abcdef","cutAfter":4})");
  EXPECT_FALSE(client.download_attachment("/api/attachments/a2", target.string()).ok());
  std::ifstream again(target);
  std::string kept((std::istreambuf_iterator<char>(again)), {});
  EXPECT_EQ(kept, "whole file");
  // The target is the only entry allowed, so a leftover partial file under another name would fail
  // here.
  for (const auto& e : std::filesystem::directory_iterator(d.path)) EXPECT_EQ(e.path().filename(), target.filename());

  // A download that cannot take its place (a folder of that name is in the way) leaves nothing beside it.
  std::filesystem::path blocked = d.path / "blocked.txt";
  // A file cannot be moved over a folder with something in it. The a1 route still answers in full,
  // so what fails is the last step and not the transfer.
  std::filesystem::create_directories(blocked / "inside");
  EXPECT_FALSE(client.download_attachment("/api/attachments/a1", blocked.string()).ok());
  EXPECT_FALSE(std::filesystem::exists(d.path / ".blocked.txt.part"));
}

}  // namespace
