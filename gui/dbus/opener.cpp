#include "gui/dbus/opener.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <map>
#include <sdbus-c++/sdbus-c++.h>

#include "gui/dbus/bus.h"

namespace gui::dbus {

namespace {
constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kOpenUri = "org.freedesktop.portal.OpenURI";
constexpr const char* kFileManagerService = "org.freedesktop.FileManager1";
constexpr const char* kFileManagerPath = "/org/freedesktop/FileManager1";

// The scheme of an address (RFC 3986: a letter, then letters, digits, "+", "-", "."), if any.
std::optional<std::string_view> scheme_of(std::string_view s) {
  std::size_t colon = s.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  if (!std::isalpha(static_cast<unsigned char>(s[0]))) return std::nullopt;
  for (std::size_t i = 1; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  return s.substr(0, colon);
}
}  // namespace

std::optional<OpenTarget> classify_open_target(std::string_view s) {
  if (s.empty()) return std::nullopt;
  if (auto scheme = scheme_of(s)) {
    if (*scheme == "http" || *scheme == "https" || *scheme == "mailto") {
      return OpenTarget{OpenTarget::Kind::Uri, std::string(s), {}};
    }
    if (*scheme == "file") {
      auto path = path_from_file_uri(s);
      if (!path || !path->is_absolute()) return std::nullopt;
      return OpenTarget{OpenTarget::Kind::File, {}, path->lexically_normal()};
    }
    return std::nullopt;
  }
  if (s.find('\0') != std::string_view::npos) return std::nullopt;
  std::error_code ec;
  std::filesystem::path path = std::filesystem::absolute(std::filesystem::path(s), ec);
  if (ec) return std::nullopt;
  return OpenTarget{OpenTarget::Kind::File, {}, path.lexically_normal()};
}

struct DesktopOpener::State {
  std::shared_ptr<Bus> bus;
  std::weak_ptr<Dispatcher> dispatcher;
  Launcher launcher;
  std::unique_ptr<sdbus::IProxy> portal;
  std::unique_ptr<sdbus::IProxy> file_manager;

  // The portal takes local files as descriptors, so it opens exactly the file named here.
  bool portal_with_fd(const char* method, const std::filesystem::path& path) {
    if (!portal) return false;
    int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) return false;
    sdbus::UnixFd handle(fd, sdbus::adopt_fd);
    std::map<std::string, sdbus::Variant> options;
    try {
      sdbus::ObjectPath request;
      portal->callMethod(method)
          .onInterface(kOpenUri)
          .withTimeout(kCallTimeout)
          .withArguments(std::string(), handle, options)
          .storeResultsTo(request);
      return true;
    } catch (const sdbus::Error&) {
      return false;
    }
  }

  bool open(std::string_view what) {
    auto target = classify_open_target(what);
    if (!target) return false;
    if (target->kind == OpenTarget::Kind::Uri) {
      if (portal) {
        try {
          std::map<std::string, sdbus::Variant> options;
          sdbus::ObjectPath request;
          portal->callMethod("OpenURI")
              .onInterface(kOpenUri)
              .withTimeout(kCallTimeout)
              .withArguments(std::string(), target->uri, options)
              .storeResultsTo(request);
          return true;
        } catch (const sdbus::Error&) {
        }
      }
      return launcher({"xdg-open", target->uri});
    }
    if (portal_with_fd("OpenFile", target->path)) return true;
    return launcher({"xdg-open", target->path.string()});
  }

  bool reveal(const std::filesystem::path& given) {
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(given, ec).lexically_normal();
    if (ec) return false;
    if (file_manager) {
      try {
        std::vector<std::string> uris = {file_uri(path)};
        file_manager->callMethod("ShowItems")
            .onInterface("org.freedesktop.FileManager1")
            .withTimeout(kCallTimeout)
            .withArguments(uris, std::string());
        return true;
      } catch (const sdbus::Error&) {
      }
    }
    if (portal_with_fd("OpenDirectory", path)) return true;
    std::filesystem::path folder = std::filesystem::is_directory(path, ec) ? path : path.parent_path();
    return launcher({"xdg-open", folder.string()});
  }
};

DesktopOpener::DesktopOpener(std::shared_ptr<Bus> bus, std::shared_ptr<Dispatcher> dispatcher, Launcher launcher)
    : state_(std::make_shared<State>()) {
  state_->bus = std::move(bus);
  state_->dispatcher = dispatcher;
  state_->launcher = launcher ? std::move(launcher) : Launcher(spawn_detached);
  if (!state_->bus) return;
  try {
    state_->portal = sdbus::createProxy(state_->bus->connection(), kPortalService, kPortalPath);
    state_->portal->finishRegistration();
    state_->file_manager = sdbus::createProxy(state_->bus->connection(), kFileManagerService, kFileManagerPath);
    state_->file_manager->finishRegistration();
  } catch (const sdbus::Error&) {
    state_->portal.reset();
    state_->file_manager.reset();
  }
}

DesktopOpener::~DesktopOpener() = default;

void DesktopOpener::open(std::string_view url_or_path) {
  auto d = state_->dispatcher.lock();
  if (!d) return;
  d->dispatch_background([s = state_, what = std::string(url_or_path)] { s->open(what); });
}

void DesktopOpener::reveal(const std::filesystem::path& path) {
  auto d = state_->dispatcher.lock();
  if (!d) return;
  d->dispatch_background([s = state_, path] { s->reveal(path); });
}

bool DesktopOpener::open_now(std::string_view url_or_path) { return state_->open(url_or_path); }
bool DesktopOpener::reveal_now(const std::filesystem::path& path) { return state_->reveal(path); }

}  // namespace gui::dbus
