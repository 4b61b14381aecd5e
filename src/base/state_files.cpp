#include "base/state_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "json/json.h"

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

std::optional<fs::file_time_type> modified_time(const fs::path& path) {
  std::error_code ec;
  auto t = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return t;
}

fs::path sibling(const fs::path& base, std::string_view file_name) {
  fs::path out = base;
  // By the name's last dot, so that the session file of an empty app id (".json") gives
  // ".keys.json", as "a.json" gives "a.keys.json"; a path takes ".json" for a stem of its own.
  const std::string name = base.filename().string();
  const std::string stem = name.substr(0, name.rfind('.'));
  out.replace_filename(stem + "." + std::string(file_name));
  return out;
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

namespace {

std::atomic<void (*)(std::string_view)> g_damage_report{nullptr};

bool is_blank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Only the program's JSON files are checked; the rest (sounds, the keymap) are not ours to judge.
bool damaged_json(const fs::path& path, FileMode mode, const FileText& current) {
  return mode == FileMode::Default && path.extension() == ".json" && current.status == ReadStatus::Ok &&
         !is_blank(current.text) && !json::parse(current.text);
}

// Held for one read-change-write: the in-process mutex first (flock does not order the threads of
// one process that share a descriptor), then the advisory lock every process takes.
class FileLock {
 public:
  explicit FileLock(const fs::path& path) : guard_(lock_for(path)) {
    fs::path lock = path;
    lock += ".lock";
    fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      error_ = errno_error("could not lock", lock);
      return;
    }
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      error_ = errno_error("could not lock", lock);
      ::close(fd_);
      fd_ = -1;
      return;
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  const std::optional<corvex::Error>& error() const { return error_; }

 private:
  std::lock_guard<std::mutex> guard_;
  int fd_ = -1;
  std::optional<corvex::Error> error_;
};

// The temporary file's name is this writer's own: the process and a counter, created exclusively,
// so a second process (or a name left by a crash) is never written into.
int create_temporary(const fs::path& path, mode_t perms, fs::path& tmp) {
  static std::atomic<std::uint64_t> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    tmp = path;
    tmp += ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1));
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, perms);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

std::atomic<void (*)(const fs::path&)> g_temporary_hook{nullptr};

// "NAME.tmp.PID.N": a temporary of create_temporary's.
bool temporary_of(std::string_view name, std::string_view file) {
  if (name.size() <= file.size() + 5 || name.substr(0, file.size()) != file || name.substr(file.size(), 5) != ".tmp.")
    return false;
  std::string_view rest = name.substr(file.size() + 5);
  const std::size_t dot = rest.find('.');
  auto digits = [](std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
  };
  return dot != std::string_view::npos && digits(rest.substr(0, dot)) && digits(rest.substr(dot + 1));
}

// Every temporary of a file is made and renamed under its lock, so one that is there while the
// lock is held was left by a writer that died mid-write.
void remove_leftovers(const fs::path& path) {
  const std::string file = path.filename().string();
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (temporary_of(it->path().filename().string(), file)) ::unlink(it->path().c_str());
}

// Writes and renames; the caller holds the file's lock.
corvex::Result<void> replace_file(const fs::path& path, std::string_view text, FileMode mode) {
  remove_leftovers(path);
  fs::path tmp;
  int fd = create_temporary(path, mode == FileMode::OwnerOnly ? 0600 : 0666, tmp);
  if (fd < 0) return errno_error("could not create", tmp);
  if (auto* hook = g_temporary_hook.load()) hook(tmp);
  auto failed = [&](std::string_view what) {
    auto err = errno_error(what, tmp);
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    return err;
  };
  const char* data = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed("could not write");
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return failed("could not flush");
  int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return failed("could not close");
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    auto err = errno_error("could not replace", path);
    ::unlink(tmp.c_str());
    return err;
  }
  return corvex::ok();
}

void create_parent(const fs::path& path) {
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
}

}  // namespace

void set_damage_report(void (*report)(std::string_view)) { g_damage_report.store(report); }

void keep_damaged(const fs::path& path, std::string_view text, std::string_view why) {
  fs::path copy = path;
  copy += ".damaged";
  auto kept = replace_file(copy, text, FileMode::Default);
  if (auto* report = g_damage_report.load()) {
    const std::string what = path.string() + " " + std::string(why);
    report(kept.ok() ? what + "; kept it as " + copy.string() + " before replacing it"
                     : what + " and could not be kept aside: " + kept.error().message);
  }
}

namespace testing {
void set_temporary_hook(void (*hook)(const fs::path&)) { g_temporary_hook.store(hook); }
}  // namespace testing

corvex::Result<void> write_file_atomic(const fs::path& path, std::string_view text, FileMode mode) {
  create_parent(path);
  FileLock lock(path);
  if (lock.error()) return *lock.error();
  if (mode == FileMode::Default && path.extension() == ".json") {
    FileText current = read_file(path);
    if (damaged_json(path, mode, current)) keep_damaged(path, current.text);
  }
  return replace_file(path, text, mode);
}

corvex::Result<void> update_file(const fs::path& path, const FileChange& change, FileMode mode) {
  create_parent(path);
  FileLock lock(path);
  if (lock.error()) return *lock.error();
  FileText current = read_file(path);
  if (current.status == ReadStatus::Unreadable)
    return corvex::fail("could not read " + path.string() + ", so it is not replaced");
  if (damaged_json(path, mode, current)) keep_damaged(path, current.text);
  std::optional<std::string> next = change(current);
  if (!next) return corvex::ok();
  return replace_file(path, *next, mode);
}

}  // namespace state
