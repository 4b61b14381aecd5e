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
  if (options.save) {
    zenity.insert(zenity.end(), {"--save", "--confirm-overwrite"});
  } else {
    if (options.directories) zenity.emplace_back("--directory");
    if (options.multiple) zenity.emplace_back("--multiple");
  }
  std::filesystem::path start = options.directory;
  if (options.save && !options.suggested_name.empty()) start /= options.suggested_name;
  else if (!start.empty()) start /= "";  // a trailing slash: the chooser opens the folder itself
  if (!start.empty()) zenity.push_back("--filename=" + start.string());
  if (!options.prompt.empty()) zenity.push_back("--title=" + options.prompt);
  for (const auto& f : options.filters) {
    std::string filter = f.name + " |";
    for (const auto& p : f.patterns) filter += " " + p;
    zenity.push_back("--file-filter=" + filter);
  }
  auto r = run_capture(zenity, std::nullopt);
  if (!r.ok()) {
    std::vector<std::string> kdialog = {"kdialog"};
    if (!options.prompt.empty()) kdialog.insert(kdialog.end(), {"--title", options.prompt});
    if (options.multiple && !options.save) kdialog.insert(kdialog.end(), {"--multiple", "--separate-output"});
    kdialog.emplace_back(options.save          ? "--getsavefilename"
                         : options.directories ? "--getexistingdirectory"
                                               : "--getopenfilename");
    kdialog.emplace_back(start.empty() ? std::string(".") : start.string());
    if ((options.save || !options.directories) && !options.filters.empty()) {
      std::string filter;
      for (const auto& f : options.filters) {
        if (!filter.empty()) filter += "\n";
        for (const auto& p : f.patterns) filter += p + " ";
        filter += "|" + f.name;
      }
      kdialog.push_back(filter);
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
  std::unique_ptr<sdbus::IProxy> portal;  // calls only
  Bus::Subscription portal_gone;

  using Request = std::shared_ptr<Bus::Subscription>;
  struct Pending {
    Request request;
    PathPromptDone done;
  };
  std::mutex mutex;
  std::map<std::string, Pending> pending;  // by request token

  // Any thread: `done` gets `result` on the main thread. The request's subscription is dropped
  // there too, never inside its own handler.
  void deliver(PathPromptDone done, PathPromptResult result, Request request = nullptr) {
    auto d = dispatcher.lock();
    if (!d) return;
    std::weak_ptr<State> weak = weak_from_this();
    d->dispatch_on_main([weak, done = std::move(done), result = std::move(result), request]() mutable {
      request.reset();
      if (weak.lock()) done(std::move(result));
    });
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

  // Bus thread: the Response signal of one request.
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

  Request subscribe_response(const std::string& path, const std::string& token) {
    std::weak_ptr<State> weak = weak_from_this();
    auto sub = bus->subscribe(std::string("type='signal',sender='") + kPortalService + "',interface='" + kRequest +
                                  "',member='Response',path='" + path + "'",
                              [weak, token](sdbus::Message& msg) {
                                uint32_t response = 2;
                                std::map<std::string, sdbus::Variant> results;
                                msg >> response >> results;
                                if (auto me = weak.lock()) me->on_response(token, response, results);
                              });
    if (!sub.ok()) return nullptr;
    return std::make_shared<Bus::Subscription>(std::move(sub.value()));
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

  // Background thread: asks the portal to open its chooser; the answer comes as a signal.
  void open_file(const std::string& token, const std::string& expected, const PathPromptOptions& options) {
    std::map<std::string, sdbus::Variant> opts;
    opts["handle_token"] = sdbus::Variant(token);
    opts["modal"] = sdbus::Variant(true);
    if (options.save) {
      if (!options.suggested_name.empty()) opts["current_name"] = sdbus::Variant(options.suggested_name);
    } else {
      opts["multiple"] = sdbus::Variant(options.multiple);
      opts["directory"] = sdbus::Variant(options.directories);
    }
    if (!options.directory.empty()) {
      // A byte string with its terminating NUL: paths need not be UTF-8.
      std::string folder = options.directory.string();
      std::vector<uint8_t> bytes(folder.begin(), folder.end());
      bytes.push_back(0);
      opts["current_folder"] = sdbus::Variant(bytes);
    }
    if (!options.filters.empty() && (options.save || !options.directories)) {
      std::vector<Filter> filters;
      for (const auto& f : options.filters) {
        std::vector<sdbus::Struct<uint32_t, std::string>> globs;
        for (const auto& p : f.patterns) globs.emplace_back(0u, p);
        filters.emplace_back(f.name, std::move(globs));
      }
      opts["filters"] = sdbus::Variant(filters);
    }
    sdbus::ObjectPath handle;
    try {
      portal->callMethod(options.save ? "SaveFile" : "OpenFile")
          .onInterface(kFileChooser)
          .withTimeout(kCallTimeout)
          .withArguments(std::string(), options.prompt, opts)
          .storeResultsTo(handle);
    } catch (const sdbus::Error& error) {
      auto p = take(token);
      if (!p) return;
      release(std::move(p->request));
      if (means_absent(error.getName())) {
        run_fallback(options, std::move(p->done));
      } else {
        deliver(std::move(p->done), fail("The file chooser failed: " + error.getMessage()));
      }
      return;
    }
    if (handle == expected) return;
    // An older portal picks its own request path: follow the answer there.
    Request moved = subscribe_response(handle, token);
    Request old;
    {
      std::lock_guard lock(mutex);
      auto it = pending.find(token);
      if (it == pending.end()) return;
      old = std::exchange(it->second.request, moved);
    }
    release(std::move(old));
  }

  // Any thread: drops a request subscription on the main thread.
  void release(Request request) {
    if (auto d = dispatcher.lock()) d->dispatch_on_main([request]() mutable { request.reset(); });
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
  } catch (const sdbus::Error&) {
    state_->portal.reset();
    return;
  }
  std::weak_ptr<State> weak = state_;
  auto gone = state_->bus->subscribe(
      std::string("type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                  "member='NameOwnerChanged',arg0='") +
          kPortalService + "'",
      [weak](sdbus::Message& msg) {
        std::string name, old_owner, new_owner;
        msg >> name >> old_owner >> new_owner;
        if (name != kPortalService || !new_owner.empty()) return;
        if (auto me = weak.lock()) me->fail_all();
      });
  if (gone.ok()) state_->portal_gone = std::move(gone.value());
}

PathPrompts::~PathPrompts() {
  std::map<std::string, State::Pending> gone;
  {
    std::lock_guard lock(state_->mutex);
    gone.swap(state_->pending);
  }
  gone.clear();
  state_->portal_gone.reset();
}

void PathPrompts::prompt_for_paths(PathPromptOptions options, PathPromptDone done) {
  auto& s = *state_;
  auto d = s.dispatcher.lock();
  if (!s.portal || !d) {
    s.run_fallback(std::move(options), std::move(done));
    return;
  }
  // Tokens name request objects on the shared connection: unique in the process, not per instance.
  static std::atomic<uint64_t> counter{0};
  std::string token = "prompt" + std::to_string(++counter);
  // The request's object path is known before the call, so the answer cannot be missed.
  std::string sender = s.bus->unique_name();
  if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
  for (char& c : sender) {
    if (c == '.') c = '_';
  }
  std::string expected = std::string(kPortalPath) + "/request/" + sender + "/" + token;
  auto request = s.subscribe_response(expected, token);
  if (!request) {
    s.run_fallback(std::move(options), std::move(done));
    return;
  }
  {
    std::lock_guard lock(s.mutex);
    s.pending[token] = State::Pending{request, std::move(done)};
  }
  std::weak_ptr<State> weak = state_;
  d->dispatch_background([weak, token, expected, options = std::move(options)] {
    if (auto me = weak.lock()) me->open_file(token, expected, options);
  });
}

}  // namespace gui::dbus
