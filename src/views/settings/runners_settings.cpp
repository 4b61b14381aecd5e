// The runners page's state: the load loop and every hub write with what follows its answer.
#include "views/settings/runners_settings.h"

#include <chrono>
#include <utility>

#include "api/failure.h"
#include "kit/root.h"
#include "kit/text_editor.h"
#include "state/changes.h"
#include "state/settings/runners.h"
#include "views/dialogs/dialogs.h"
#include "views/ui/common.h"
#include "views/ui/zoomed_input.h"

namespace runners_settings {

namespace {

using Ctx = gui::Context<RunnersSettings>;

// `text` is real content that `read` returns, while the placeholder is just shown in an empty
// field: "Automatic" reads as an empty string, "85" reads as "85".
gui::Entity<kit::TextEditor> new_input(gui::App& cx, const char* placeholder, const char* text = "") {
  kit::EditorOptions o = kit::EditorOptions::input(gui::SharedString(std::string(placeholder)));
  o.frameless = true;
  auto input = ui::zoomed_input(cx, std::move(o), {.font_size = 12});
  if (*text) input.update(cx, [&](kit::TextEditor& e, gui::Context<kit::TextEditor>& c) { e.set_text(text, c); });
  return input;
}

// Returns the text exactly as typed; callers that need it normalised pass it through `input_text`.
std::string read(const gui::Entity<kit::TextEditor>& input, gui::App& cx) { return input.read(cx).text(); }

void set_text(const gui::Entity<kit::TextEditor>& input, const std::string& text, gui::App& cx) {
  input.update(cx, [&](kit::TextEditor& e, gui::Context<kit::TextEditor>& c) { e.set_text(text, c); });
}

}  // namespace

// Leaves the inputs unset and loads nothing; `make` does both, so pages should be created through
// it.
RunnersSettings::RunnersSettings(api::ApiClient a, gui::WindowId w) : api(std::move(a)), window(w) {}

// Works in two steps: the inputs are created while the entity is being built, and the
// subscriptions and the load loop follow in an update, once there is an entity for them to refer
// to.
gui::Entity<RunnersSettings> RunnersSettings::make(gui::App& cx, api::ApiClient api, gui::WindowId window) {
  auto page = cx.new_entity<RunnersSettings>([&](Ctx& c) {
    RunnersSettings p(std::move(api), window);
    p.ssh_input = new_input(c.app(), kSshPlaceholder);
    p.run_as_input = new_input(c.app(), "Login user", "gha-runner");
    return p;
  });
  page.update(cx, [](RunnersSettings& p, Ctx& c) {
    // Typing in either field clears the add-host error.
    auto on_edit = [](RunnersSettings& me, gui::Entity<kit::TextEditor>&, const kit::EditorEvent& e, Ctx& pc) {
      if (e.kind != kit::EditorEvent::Kind::Change) return;
      me.add_host_error.reset();
      pc.notify();
    };
    p.subscriptions_.push_back(c.subscribe(p.ssh_input, on_edit));
    p.subscriptions_.push_back(c.subscribe(p.run_as_input, on_edit));
    p.start_loading(c);
  });
  return page;
}

// ---- the load loop: at once, then after each "runners" change or 15 s

void RunnersSettings::start_loading(Ctx& cx) {
  // Held in a member, unlike the write tasks, which are detached. The loop reaches the page
  // through a weak handle, so it does not keep the page alive.
  load_task_ = cx.spawn([](gui::WeakEntity<RunnersSettings> self, gui::AsyncApp acx) -> gui::Task<void> {
    while (true) {
      std::optional<api::ApiClient> held;
      // Copies the client out, so that the request on the background thread does not touch the
      // page. A failed update means the page is gone, and the loop ends.
      if (!self.update(acx, [&](RunnersSettings& me, Ctx&) { held = me.api; })) co_return;
      api::ApiClient client = *held;
      auto task = acx.background_spawn([client] { return client.get_runners(); });
      auto got = co_await std::move(task);
      bool alive = self.update(acx, [&](RunnersSettings& me, Ctx& c) {
        // Counts failed loads as well as successful ones.
        ++me.loads;
        if (got.ok()) {
          me.overview = std::move(got).value();
          me.load_failed = false;
        } else {
          me.load_failed = true;  // the last overview stays
        }
        c.notify();
      });
      if (!alive) co_return;
      std::vector<changes::ChangeTopic> topics{changes::ChangeTopic::Runners};
      // The write methods bump this topic when their answer arrives, which ends the wait early and
      // reloads; otherwise the next load comes after 15 s.
      auto wait = changes::wait_for_topics(acx, std::move(topics), std::chrono::seconds(15));
      co_await std::move(wait);
    }
  });
}

// ---- hub writes

template <class Finish>
void RunnersSettings::run_action(std::string label, std::function<api::Result<void>(const api::ApiClient&)> request,
                                 Finish finish, Ctx& cx) {
  // The request runs in the background on a copy of the client; everything after the answer runs
  // in an update of the page. `finish` is called for success and failure alike, so it should just
  // clear the busy mark.
  api::ApiClient client = api;
  auto task = cx.background_spawn([client, request = std::move(request)] { return request(client); });
  cx.spawn([task = std::move(task), label = std::move(label), finish = std::move(finish)](
               gui::WeakEntity<RunnersSettings> self, gui::AsyncApp acx) mutable -> gui::Task<void> {
      api::Result<void> result = co_await std::move(task);
      gui::App* app = acx.app();
      if (!app) co_return;
      self.update(*app, [&](RunnersSettings& me, Ctx& c) {
        gui::Window* w = c.app().window(me.window);
        if (!w) return;  // the window is gone: nothing to show
        finish(me);
        if (!result.ok()) kit::push_notification(*w, c.app(), gui::SharedString(api::failure_text(label, result.error())));
        // Bumped after a failure too: the page may be showing a value that the hub refused, and
        // the reload replaces it with the real one.
        changes::bump(changes::ChangeTopic::Runners);
        c.notify();
      });
    }).detach();
}

// If the hub refuses, the switch shows the wished value until the reload that follows the answer
// puts the old one back. With no overview loaded yet, there is nothing to move and the request is
// still sent.
void RunnersSettings::set_manager(bool enabled, Ctx& cx) {
  manager_busy = true;
  // The switch moves at once; the reload after the answer brings the hub's value.
  if (overview) overview->manager = enabled;
  cx.notify();
  run_action(
      "Could not change the runner manager", [enabled](const api::ApiClient& c) { return c.put_runners_manager(enabled); },
      [](RunnersSettings& me) { me.manager_busy = false; }, cx);
}

// Sets no busy mark, so `finish` has nothing to clear. The host stays on the page until the reload
// after the answer.
void RunnersSettings::forget_host(const std::string& id, const std::string& name, Ctx& cx) {
  run_action(
      "Could not forget " + name, [id](const api::ApiClient& c) { return c.delete_runners_host(id); }, [](RunnersSettings&) {}, cx);
}

// The key marks the runner as busy until the answer arrives. It is captured by copy, as are the
// runner's fields, because the reload may replace the overview that `runner` comes from.
void RunnersSettings::remove_runner(const api::RunnerSummary& runner, bool github_only, Ctx& cx) {
  std::string key = runner_key(runner);
  busy.insert(key);
  cx.notify();
  // The repository is sent along just for a removal on GitHub alone; otherwise the argument stays
  // empty.
  std::optional<std::string> github;
  if (github_only) github = runner.repo;
  run_action(
      "Could not remove " + runner.name,
      [host = runner.host_id, name = runner.name, github](const api::ApiClient& c) { return c.delete_runner(host, name, github); },
      [key](RunnersSettings& me) { me.busy.erase(key); }, cx);
}

void RunnersSettings::runner_action(const api::RunnerSummary& runner, const std::string& action, Ctx& cx) {
  std::string key = runner_key(runner);
  // One request per runner at a time: a second click before the answer is dropped, not queued.
  if (busy.count(key)) return;
  busy.insert(key);
  cx.notify();
  run_action(
      "Could not " + action_verb(action) + " " + runner.name,
      [host = runner.host_id, name = runner.name, action](const api::ApiClient& c) { return c.post_runner(host, name, action); },
      [key](RunnersSettings& me) { me.busy.erase(key); }, cx);
}

std::string RunnersSettings::ssh_text(gui::App& cx) const { return input_text(read(ssh_input, cx)); }

// The destination counts only when the host is reached over SSH; otherwise whatever stands in the
// field is ignored.
bool RunnersSettings::destination_ok(gui::App& cx) const { return !host_over_ssh || is_ssh_destination(ssh_text(cx)); }

void RunnersSettings::submit_host(Ctx& cx) {
  if (adding_host || !destination_ok(cx.app())) return;
  std::optional<std::string> ssh;
  if (host_over_ssh) ssh = ssh_text(cx.app());
  std::optional<std::string> run_as = input_text(read(run_as_input, cx.app()));
  // An empty user name is sent as no value rather than as an empty string.
  if (run_as->empty()) run_as.reset();
  // Set before the request leaves, so a second submit returns at the top until the answer clears
  // it.
  adding_host = true;
  add_host_error.reset();
  cx.notify();
  add_host(std::move(ssh), std::move(run_as), cx);
}

void RunnersSettings::add_host(std::optional<std::string> ssh, std::optional<std::string> run_as, Ctx& cx) {
  api::ApiClient client = api;
  // What the field held when sent: a destination typed since is the user's next one, not this.
  std::string sent = read(ssh_input, cx.app());
  auto task = cx.background_spawn([client, ssh = std::move(ssh), run_as = std::move(run_as)] { return client.post_runners_hosts(ssh, run_as); });
  cx.spawn([task = std::move(task), sent = std::move(sent)](gui::WeakEntity<RunnersSettings> self, gui::AsyncApp acx) mutable -> gui::Task<void> {
      api::Result<void> result = co_await std::move(task);
      gui::App* app = acx.app();
      if (!app) co_return;
      self.update(*app, [&](RunnersSettings& me, Ctx& c) {
        if (!c.app().window(me.window)) return;
        me.adding_host = false;
        if (result.ok()) {
          // Both sides are the raw text. If "build-1" was sent and the field now says "build-2",
          // the field is left alone.
          if (read(me.ssh_input, c.app()) == sent) set_text(me.ssh_input, "", c.app());
          me.add_host_error.reset();  // emptying the field is no edit of the user's
        } else {
          // The message is kept on the page, not pushed as a notification as `run_action` does,
          // and stays until the next edit, submit or change of place.
          me.add_host_error = result.error().message;
        }
        changes::bump(changes::ChangeTopic::Runners);
        c.notify();
      });
    }).detach();
}

void RunnersSettings::choose_where(bool over_ssh, bool was_current, Ctx& cx) {
  // Clicking the choice already in force changes nothing, so an error on show is kept.
  if (was_current) return;
  host_over_ssh = over_ssh;
  add_host_error.reset();
  cx.notify();
}

// ---- add-runner forms

void RunnersSettings::toggle_runner_form(const std::string& host_id, Ctx& cx) {
  // `erase` returns 1 when a form was open, so the same call both tests and closes it. The text
  // typed into it is lost.
  if (forms.erase(host_id)) {
    cx.notify();
    return;
  }
  AddRunnerForm form;
  // Each opening gets a number of its own, by which a late answer in `add_runner` can tell this
  // form from an earlier one for the same host.
  form.generation = ++form_generations;
  gui::App& app = cx.app();
  form.repo_input = new_input(app, "owner/name");
  form.name_input = new_input(app, "Automatic");
  form.labels_input = new_input(app, "corvex-release");
  form.cpu_input = new_input(app, "None");
  form.memory_input = new_input(app, "None", "85");
  // Every edit redraws the page, so whatever it derives from the fields follows the typing.
  auto redraw = [](RunnersSettings&, gui::Entity<kit::TextEditor>&, const kit::EditorEvent& e, Ctx& pc) {
    if (e.kind == kit::EditorEvent::Kind::Change) pc.notify();
  };
  for (const auto* input : {&form.repo_input, &form.name_input, &form.labels_input, &form.cpu_input, &form.memory_input})
    form.subscriptions.push_back(cx.subscribe(*input, redraw));
  // The inputs and their subscriptions move into the map together, so closing the form drops both.
  forms.emplace(host_id, std::move(form));
  cx.notify();
}

void RunnersSettings::close_runner_form(const std::string& host_id, Ctx& cx) {
  forms.erase(host_id);
  cx.notify();
}

void RunnersSettings::set_ephemeral(const std::string& host_id, bool on, Ctx& cx) {
  // Looked up with `find`, since indexing would open an empty form for a host that has none.
  auto it = forms.find(host_id);
  if (it == forms.end()) return;
  it->second.ephemeral = on;
  cx.notify();
}

void RunnersSettings::submit_runner(const std::string& host_id, Ctx& cx) {
  auto it = forms.find(host_id);
  if (it == forms.end()) return;
  AddRunnerForm& form = it->second;
  // Warnings mean that the runner has already been added, as `add_runner` keeps the form open to
  // show them; submitting again would send a second request for it.
  if (form.registering || form.warnings) return;
  gui::App& app = cx.app();
  RunnerFields fields{read(form.repo_input, app), read(form.name_input, app), read(form.labels_input, app),
                      read(form.cpu_input, app),  read(form.memory_input, app), form.ephemeral};
  std::optional<json::Value> body = add_runner_body(host_id, fields);
  // No body could be made from the fields, so nothing is sent and the form stays as it is.
  if (!body) return;
  add_runner(host_id, std::move(*body), cx);
}

void RunnersSettings::add_runner(const std::string& host_id, json::Value body, Ctx& cx) {
  auto it = forms.find(host_id);
  std::uint64_t generation = 0;
  if (it != forms.end()) {
    it->second.registering = true;
    it->second.error.reset();
    generation = it->second.generation;
  }
  cx.notify();
  api::ApiClient client = api;
  auto task = cx.background_spawn([client, body = std::move(body)] { return client.post_runners(body); });
  cx.spawn([task = std::move(task), host_id, generation](gui::WeakEntity<RunnersSettings> self, gui::AsyncApp acx) mutable -> gui::Task<void> {
      api::Result<api::AddedRunner> result = co_await std::move(task);
      gui::App* app = acx.app();
      if (!app) co_return;
      self.update(*app, [&](RunnersSettings& me, Ctx& c) {
        // Done before looking for the form, because the list has to reload even if the form was
        // closed in the meantime.
        changes::bump(changes::ChangeTopic::Runners);
        c.notify();
        // The form the request was sent from, else none: one closed since (and perhaps opened
        // again, empty) keeps what it shows.
        auto form = me.forms.find(host_id);
        // A form sent as generation 3, then closed and opened again as 4, is not touched by the
        // answer to 3.
        if (form == me.forms.end() || form->second.generation != generation) return;
        // Three outcomes: an error keeps the form and its text for another try, a plain success
        // closes it, and a success with warnings keeps it open to show them.
        if (!result.ok()) {
          form->second.registering = false;
          form->second.error = result.error().message;
        } else if (result->warnings.empty()) {
          me.forms.erase(form);
        } else {
          form->second.registering = false;
          form->second.warnings = result->warnings;
        }
      });
    }).detach();
}

// ---- confirmations

void RunnersSettings::confirm_remove_runner(const api::RunnerSummary& runner, const api::RunnerHostSummary& host, gui::Window& w,
                                            Ctx& cx) {
  // No dialog for a runner that still waits for an answer.
  if (busy.count(runner_key(runner))) return;
  // Decided when the dialog opens and captured with the runner, so the request matches the text
  // the user confirmed even if the host's state changes meanwhile.
  bool github_only = is_unreachable(host);
  Confirmation c = remove_confirmation(runner, host);
  auto weak = cx.weak_entity();
  dialogs::confirm(w, cx.app(), gui::SharedString(c.title), gui::SharedString(c.message), gui::SharedString(c.confirm_label),
                   [weak, runner, github_only](gui::Window&, gui::App& app) {
                     weak.update(app, [&](RunnersSettings& me, Ctx& pc) { me.remove_runner(runner, github_only, pc); });
                   });
}

void RunnersSettings::confirm_forget_host(const api::RunnerHostRef& host, gui::Window& w, Ctx& cx) {
  Confirmation c = forget_confirmation(host);
  // The dialog can outlast the page; through the weak handle a late confirmation then does
  // nothing.
  auto weak = cx.weak_entity();
  dialogs::confirm(w, cx.app(), gui::SharedString(c.title), gui::SharedString(c.message), gui::SharedString(c.confirm_label),
                   [weak, id = host.id, name = host.name](gui::Window&, gui::App& app) {
                     weak.update(app, [&](RunnersSettings& me, Ctx& pc) { me.forget_host(id, name, pc); });
                   });
}

}  // namespace runners_settings
