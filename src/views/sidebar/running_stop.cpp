// Stopping, starting and restarting what the running section lists: one path for every row.
#include <memory>
#include <string_view>

#include "gui/window.h"
#include "kit/root.h"
#include "views/dialogs/dialogs.h"
#include "views/sidebar/running.h"

namespace sidebar::running {

namespace {
// The build ids in a listing carry this prefix, while the heavy queue's stop call takes the bare
// command: "queue:make all" is posted as "make all".
constexpr std::string_view kQueuePrefix = "queue:";
}  // namespace

// An empty result means that no question is needed, not that something failed. Only a container
// action other than "stop" gives one.
std::optional<Confirmation> stop_confirmation(const StopTarget& target) {
  if (const auto* p = std::get_if<ProcessStop>(&target))
    return Confirmation{"Stop " + p->label + "?",
                        "This sends SIGTERM to process " + std::to_string(p->pid) + ". Start it again from its terminal.",
                        "Stop process"};
  if (const auto* b = std::get_if<BuildStop>(&target)) {
    // A waiting build has no process to signal, so it gets its own wording before the SIGTERM
    // text, which would report a process count, is reached.
    if (b->queued)
      return Confirmation{"Stop " + b->label + "?",
                          "This takes the command out of the corvex heavy queue; it never runs. Queue it again from its terminal.",
                          "Stop build"};
    // The plural follows the count: 1 gives "1 process", while 0 and 3 give "0 processes" and "3
    // processes".
    return Confirmation{"Stop " + b->label + "?",
                        "This sends SIGTERM to the build and the " + std::to_string(b->processes) + " process" +
                            (b->processes == 1 ? "" : "es") + " in its tree. Start it again from its terminal.",
                        "Stop build"};
  }
  // std::get throws on the wrong alternative. The two returns above leave only the container, so a
  // new kind in StopTarget needs its branch before this line.
  const auto& c = std::get<ContainerAction>(target);
  if (c.action != "stop") return std::nullopt;
  return Confirmation{"Stop " + c.name + "?",
                      "Docker gives it 5 seconds to exit, then kills it. It stays listed as stopped, so it can be started again here.",
                      "Stop container"};
}

// The way in for a row's action: it either asks first or goes straight to spawn_stop. The question
// is built before the target is moved, because both branches give the target away.
void confirm_and_stop(Sidebar& s, StopTarget target, gui::Window& w, gui::Context<Sidebar>& cx) {
  auto question = stop_confirmation(target);
  if (!question) {
    spawn_stop(s, std::move(target), w, cx);
    return;
  }
  // The answer comes after this call has returned, so the callback owns the target and reaches the
  // sidebar through a weak handle. If the sidebar is gone by then, nothing is sent.
  dialogs::confirm(w, cx.app(), gui::SharedString(question->title), gui::SharedString(question->message),
                   gui::SharedString(question->confirm_label),
                   [weak = cx.weak_entity(), target = std::move(target)](gui::Window& win, gui::App& app) {
                     weak.update(app, [&](Sidebar& me, gui::Context<Sidebar>& c) { spawn_stop(me, target, win, c); });
                   });
}

// Runs on the background executor, so it works from the target and client alone and touches no
// view state.
api::Result<void> stop_request(const StopTarget& target, const api::ApiClient& client) {
  if (const auto* p = std::get_if<ProcessStop>(&target)) return client.post_running_process_stop(p->pid);
  if (const auto* b = std::get_if<BuildStop>(&target)) {
    // Every waiting build has pid 0: a stop by pid would take the whole queue out.
    if (b->queued && b->id.starts_with(kQueuePrefix)) return client.post_heavy_stop(b->id.substr(kQueuePrefix.size()));
    return client.post_running_build_stop(b->pid);
  }
  const auto& c = std::get<ContainerAction>(target);
  return client.post_running_container(c.id, c.action);
}

void spawn_stop(Sidebar& s, StopTarget target, gui::Window& window, gui::Context<Sidebar>& cx) {
  // The job takes its own copies of the client and the target, so it does not read the sidebar
  // while the request runs.
  auto work = std::make_shared<gui::Task<api::Result<void>>>(
      cx.background_spawn([client = s.client, target] { return stop_request(target, client); }));
  // The id is kept instead of the reference, since the window may close before the answer arrives.
  const gui::WindowId window_id = window.id();
  cx.spawn([work, window_id, target = std::move(target)](gui::WeakEntity<Sidebar> self, gui::AsyncApp acx) -> gui::Task<void> {
      auto answer = std::move(*work);
      api::Result<void> result = co_await answer;
      gui::App* app = acx.app();
      auto entity = self.upgrade();
      // With the app or the sidebar gone there is nowhere to show the outcome, so it is dropped.
      // The request has been made all the same.
      if (!app || !entity) co_return;
      app->update_window(window_id, [&](gui::Window& w, gui::App& a) {
        entity->update(a, [&](Sidebar& me, gui::Context<Sidebar>& c) { apply_stop_result(me, target, result, w, c); });
      });
    }).detach();
}

// Brings the loaded listing in line with a stop that succeeded, without another fetch. Processes
// and builds lose their row; containers keep theirs and only change state.
void patch_listing(api::RunningListing& listing, const StopTarget& target) {
  if (const auto* c = std::get_if<ContainerAction>(&target)) {
    // A restarted container keeps the state it was listed with.
    if (c->action == "restart") return;
    for (auto& space : listing.spaces)
      for (auto& container : space.containers)
        if (container.id == c->id) container.state = c->action == "stop" ? "exited" : "running";
    return;
  }
  const auto* build = std::get_if<BuildStop>(&target);
  for (auto& space : listing.spaces) {
    if (!build) {
      const std::uint32_t pid = std::get<ProcessStop>(target).pid;
      std::erase_if(space.processes, [&](const api::RunningProcess& p) { return p.pid == pid; });
    } else {
      // The id decides when there is one, because waiting builds share pid 0. With "queue:a" and
      // "queue:b" both listed, stopping the first by pid would remove both rows.
      std::erase_if(space.builds, [&](const api::RunningBuild& b) { return build->id.empty() ? b.pid == build->pid : b.id == build->id; });
    }
  }
  // This has to follow the removals above: a space that has just lost its last row goes too, so no
  // empty heading stays behind.
  std::erase_if(listing.spaces, [](const api::SpaceRunning& s) {
    return s.processes.empty() && s.containers.empty() && s.builds.empty();
  });
}

void apply_stop_result(Sidebar& s, const StopTarget& target, const api::Result<void>& result, gui::Window& w,
                       gui::Context<Sidebar>& cx) {
  // On failure the listing stays untouched, so the row remains and the action can be tried again.
  if (!result) {
    kit::push_notification(w, cx.app(), gui::SharedString(result.error().message));
    return;
  }
  // The stored value is read-only here, so a patched copy replaces it. With nothing loaded there
  // is nothing to patch or redraw.
  if (const auto* listing = s.running.value()) {
    api::RunningListing patched = *listing;
    patch_listing(patched, target);
    s.running.set_loaded(std::move(patched));
    cx.notify();
  }
}

}  // namespace sidebar::running
