#include "gui/dbus/path_prompt.h"

#include <atomic>
#include <map>
#include <mutex>
#include <sdbus-c++/sdbus-c++.h>

#include "gui/dbus/bus.h"

namespace gui::dbus {

namespace {

constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kFileChooser = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequest = "org.freedesktop.portal.Request";

using Filter = sdbus::Struct<std::string, std::vector<sdbus::Struct<uint32_t, std::string>>>;

// Errors that mean "there is no portal to ask", as opposed to a portal that failed.
bool means_absent(const std::string& name) {
  return name == "org.freedesktop.DBus.Error.ServiceUnknown" || name == "org.freedesktop.DBus.Error.NameHasNoOwner" ||
         name == "org.freedesktop.DBus.Error.UnknownMethod" || name == "org.freedesktop.DBus.Error.UnknownInterface" ||
         name == "org.freedesktop.DBus.Error.UnknownObject";
}

std::vector<std::filesystem::path> split_lines(const std::string& out) {
  std::vector<std::filesystem::path> paths;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    if (end > start) paths.emplace_back(out.substr(start, end - start));
    start = end + 1;
  }
  return paths;
}

}  // namespace

PathPromptResult chooser_program_prompt(const PathPromptOptions& options) {
  std::vector<std::string> zenity = {"zenity", "--file-selection", "--separator=\n"};
  if (options.directories) zenity.emplace_back("--directory");
  if (options.multiple) zenity.emplace_back("--multiple");
  if (!options.prompt.empty()) zenity.push_back("--title=" + options.prompt);
  for (const auto& f : options.filters) {
    std::string spec = f.name + " |";
    for (const auto& p : f.patterns) spec += " " + p;
    zenity.push_back("--file-filter=" + spec);
  }
  auto r = run_capture(zenity, std::nullopt);
  if (!r.ok()) {
    std::vector<std::string> kdialog = {"kdialog"};
    if (!options.prompt.empty()) kdialog.insert(kdialog.end(), {"--title", options.prompt});
    if (options.multiple) kdialog.insert(kdialog.end(), {"--multiple", "--separate-output"});
    kdialog.emplace_back(options.directories ? "--getexistingdirectory" : "--getopenfilename");
    kdialog.emplace_back(".");
    if (!options.directories && !options.filters.empty()) {
      std::string spec;
      for (const auto& f : options.filters) {
        if (!spec.empty()) spec += "\n";
        for (const auto& p : f.patterns) spec += p + " ";
        spec += "|" + f.name;
      }
      kdialog.push_back(spec);
    }
    r = run_capture(kdialog, std::nullopt);
    if (!r.ok()) return fail("No file chooser is available");
  }
  if (r->exit_code == 1) return std::vector<std::filesystem::path>{};  // cancelled
  if (r->exit_code != 0) return fail("The file chooser failed");
  return split_lines(r->out);
}

struct PathPrompts::State : std::enable_shared_from_this<State> {
  std::shared_ptr<Bus> bus;
  std::weak_ptr<Dispatcher> dispatcher;
  PathPromptFallback fallback;

  struct Pending {
    std::shared_ptr<sdbus::IProxy> request;
    PathPromptDone done;
  };
  std::mutex mutex;
  std::map<std::string, Pending> pending;  // by request token
  std::atomic<uint64_t> counter{0};
  std::unique_ptr<sdbus::IProxy> portal;
  std::unique_ptr<sdbus::IProxy> bus_daemon;

  // Any thread: `done` gets `result` on the main thread (the request proxy is released there,
  // never inside its own signal handler).
  void deliver(PathPromptDone done, PathPromptResult result, std::shared_ptr<sdbus::IProxy> request = nullptr) {
    auto d = dispatcher.lock();
    if (!d) return;
    std::weak_ptr<State> weak = weak_from_this();
    d->dispatch_on_main([weak, done = std::move(done), result = std::move(result), request]() mutable {
      request.reset();
      if (weak.lock()) done(std::move(result));
    });
  }

  // Any thread: drops a request proxy on the main thread.
  void release(std::shared_ptr<sdbus::IProxy> request) {
    if (auto d = dispatcher.lock()) d->dispatch_on_main([request]() mutable { request.reset(); });
  }

  void run_fallback(PathPromptOptions options, PathPromptDone done) {
    auto d = dispatcher.lock();
    if (!d) return;
    if (!fallback) {
      deliver(std::move(done), fail("No file chooser is available"));
      return;
    }
    std::weak_ptr<State> weak = weak_from_this();
    d->dispatch_background([weak, options = std::move(options), done = std::move(done)]() mutable {
      auto me = weak.lock();
      if (!me) return;
      PathPromptFallback f = me->fallback;
      me.reset();  // the chooser may stay open for minutes; do not keep the service alive meanwhile
      PathPromptResult r = f(options);
      if (auto again = weak.lock()) again->deliver(std::move(done), std::move(r));
    });
  }

  std::optional<Pending> take(const std::string& token) {
    std::lock_guard lock(mutex);
    auto it = pending.find(token);
    if (it == pending.end()) return std::nullopt;
    Pending p = std::move(it->second);
    pending.erase(it);
    return p;
  }

  // Loop thread: the Response signal of one request.
  void on_response(const std::string& token, uint32_t response, const std::map<std::string, sdbus::Variant>& results) {
    auto p = take(token);
    if (!p) return;
    std::vector<std::filesystem::path> paths;
    if (response == 0) {
      auto it = results.find("uris");
      if (it != results.end() && it->second.containsValueOfType<std::vector<std::string>>()) {
        for (const auto& uri : it->second.get<std::vector<std::string>>()) {
          if (auto path = path_from_file_uri(uri)) paths.push_back(std::move(*path));
        }
      }
    } else if (response != 1) {
      deliver(std::move(p->done), fail("The file chooser failed"), std::move(p->request));
      return;
    }
    deliver(std::move(p->done), std::move(paths), std::move(p->request));
  }

  std::shared_ptr<sdbus::IProxy> request_proxy(const std::string& path, const std::string& token) {
    std::shared_ptr<sdbus::IProxy> proxy = sdbus::createProxy(bus->connection(), kPortalService, path);
    std::weak_ptr<State> weak = weak_from_this();
    proxy->uponSignal("Response").onInterface(kRequest).call(
        [weak, token](uint32_t response, const std::map<std::string, sdbus::Variant>& results) {
          if (auto me = weak.lock()) me->on_response(token, response, results);
        });
    proxy->finishRegistration();
    return proxy;
  }

  // The portal went away: nobody will answer the prompts that wait for it.
  void fail_all() {
    std::map<std::string, Pending> gone;
    {
      std::lock_guard lock(mutex);
      gone.swap(pending);
    }
    for (auto& [token, p] : gone) deliver(std::move(p.done), fail("The file chooser went away"), std::move(p.request));
  }
};

PathPrompts::PathPrompts(std::shared_ptr<Bus> bus, std::shared_ptr<Dispatcher> dispatcher, PathPromptFallback fallback)
    : state_(std::make_shared<State>()) {
  state_->bus = std::move(bus);
  state_->dispatcher = dispatcher;
  state_->fallback = std::move(fallback);
  if (!state_->bus) return;
  try {
    state_->portal = sdbus::createProxy(state_->bus->connection(), kPortalService, kPortalPath);
    state_->portal->finishRegistration();
    state_->bus_daemon = sdbus::createProxy(state_->bus->connection(), "org.freedesktop.DBus", "/org/freedesktop/DBus");
    std::weak_ptr<State> weak = state_;
    state_->bus_daemon->uponSignal("NameOwnerChanged")
        .onInterface("org.freedesktop.DBus")
        .call([weak](const std::string& name, const std::string&, const std::string& new_owner) {
          if (name != kPortalService || !new_owner.empty()) return;
          if (auto me = weak.lock()) me->fail_all();
        });
    state_->bus_daemon->finishRegistration();
  } catch (const sdbus::Error&) {
    state_->portal.reset();
    state_->bus_daemon.reset();
  }
}

PathPrompts::~PathPrompts() {
  std::map<std::string, State::Pending> gone;
  {
    std::lock_guard lock(state_->mutex);
    gone.swap(state_->pending);
  }
  gone.clear();
  state_->bus_daemon.reset();
  state_->portal.reset();
}

void PathPrompts::prompt_for_paths(PathPromptOptions options, PathPromptDone done) {
  auto& s = *state_;
  if (!s.portal) {
    s.run_fallback(std::move(options), std::move(done));
    return;
  }
  std::string token = "corvex" + std::to_string(++s.counter);
  // The request's object path is known before the call, so the answer cannot be missed.
  std::string sender = s.bus->unique_name();
  if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
  for (char& c : sender) {
    if (c == '.') c = '_';
  }
  std::string expected = std::string(kPortalPath) + "/request/" + sender + "/" + token;

  std::map<std::string, sdbus::Variant> opts;
  opts["handle_token"] = sdbus::Variant(token);
  opts["multiple"] = sdbus::Variant(options.multiple);
  opts["directory"] = sdbus::Variant(options.directories);
  opts["modal"] = sdbus::Variant(true);
  if (!options.filters.empty() && !options.directories) {
    std::vector<Filter> filters;
    for (const auto& f : options.filters) {
      std::vector<sdbus::Struct<uint32_t, std::string>> globs;
      for (const auto& p : f.patterns) globs.emplace_back(0u, p);
      filters.emplace_back(f.name, std::move(globs));
    }
    opts["filters"] = sdbus::Variant(filters);
  }

  try {
    auto request = s.request_proxy(expected, token);
    {
      std::lock_guard lock(s.mutex);
      s.pending[token] = State::Pending{request, done};
    }
    std::weak_ptr<State> weak = state_;
    s.portal->callMethodAsync("OpenFile")
        .onInterface(kFileChooser)
        .withTimeout(kCallTimeout)
        .withArguments(std::string(), options.prompt, opts)
        .uponReplyInvoke([weak, token, expected, options](const sdbus::Error* error, sdbus::ObjectPath handle) {
          auto me = weak.lock();
          if (!me) return;
          if (error) {
            auto p = me->take(token);
            if (!p) return;
            if (means_absent(error->getName())) {
              me->release(std::move(p->request));
              me->run_fallback(options, std::move(p->done));
            } else {
              me->deliver(std::move(p->done), fail("The file chooser failed: " + error->getMessage()),
                          std::move(p->request));
            }
            return;
          }
          if (handle == expected) return;
          // An older portal picks its own path: follow the answer there.
          try {
            auto moved = me->request_proxy(handle, token);
            std::shared_ptr<sdbus::IProxy> old;
            {
              std::lock_guard lock(me->mutex);
              auto it = me->pending.find(token);
              if (it == me->pending.end()) return;
              old = std::exchange(it->second.request, moved);
            }
            me->release(std::move(old));
          } catch (const sdbus::Error& e) {
            if (auto p = me->take(token)) me->deliver(std::move(p->done), fail(e.getMessage()), std::move(p->request));
          }
        });
  } catch (const sdbus::Error&) {
    auto p = s.take(token);
    if (p) s.run_fallback(std::move(options), std::move(p->done));
  }
}

}  // namespace gui::dbus
