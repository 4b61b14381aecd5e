#include "base/state_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace state {
namespace fs = std::filesystem;

namespace {

// HOME can be unset under some launchers; the password database still knows the home folder, and
// falling back to it keeps tokens and settings out of whatever the working folder happens to be.
fs::path home_folder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && *found->pw_dir) {
    return found->pw_dir;
  }
  return {};
}

std::mutex& lock_for(const fs::path& path) {
  static std::mutex registry_lock;
  static std::map<fs::path, std::unique_ptr<std::mutex>> locks;
  std::lock_guard guard(registry_lock);
  auto& slot = locks[path];
  if (!slot) slot = std::make_unique<std::mutex>();
  return *slot;
}

corvex::Error errno_error(std::string_view what, const fs::path& path) {
  return corvex::fail(std::string(what) + " " + path.string() + ": " + std::strerror(errno));
}

}  // namespace

fs::path state_path(std::string_view name) {
  fs::path home;
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && xdg[0] == '/') {
    home = xdg;
  } else {
    home = home_folder() / ".local" / "state";
  }
  return home / "corvex" / (std::string(name) + ".json");
}

fs::path sibling(const fs::path& base, std::string_view file_name) {
  fs::path out = base;
  std::string stem = base.stem().string();
  out.replace_filename(stem + "." + std::string(file_name));
  return out;
}

corvex::Result<void> write_file_atomic(const fs::path& path, std::string_view text, FileMode mode) {
  std::lock_guard guard(lock_for(path));
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);

  // "x.json" is written as "x.json.tmp": the extension "json" becomes "json.tmp".
  fs::path tmp = path;
  tmp += ".tmp";

  const mode_t perms = mode == FileMode::OwnerOnly ? 0600 : 0666;
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, perms);
  if (fd < 0) return errno_error("could not create", tmp);
  // A leftover temporary file keeps its old mode through O_CREAT; set it before any byte lands.
  if (mode == FileMode::OwnerOnly && ::fchmod(fd, 0600) != 0) {
    auto err = errno_error("could not protect", tmp);
    ::close(fd);
    return err;
  }
  const char* data = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      auto err = errno_error("could not write", tmp);
      ::close(fd);
      return err;
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) {
    auto err = errno_error("could not flush", tmp);
    ::close(fd);
    return err;
  }
  if (::close(fd) != 0) return errno_error("could not close", tmp);
  if (::rename(tmp.c_str(), path.c_str()) != 0) return errno_error("could not replace", path);
  return corvex::ok();
}

FileText read_file(const fs::path& path) {
  FileText out;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    out.status = errno == ENOENT ? ReadStatus::Missing : ReadStatus::Unreadable;
    return out;
  }
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      out.text.clear();
      out.status = ReadStatus::Unreadable;
      return out;
    }
    if (n == 0) break;
    out.text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  out.status = ReadStatus::Ok;
  return out;
}

}  // namespace state
