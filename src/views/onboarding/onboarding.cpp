// The flow's handlers and its hub calls. Every hub call runs on the background executor and its
// answer is applied on the UI thread, to whatever stage is showing; a view that is gone drops it.
#include "views/onboarding/onboarding.h"

#include "api/client.h"
#include "gui/window.h"
#include "kit/root.h"
#include "kit/text_editor.h"
#include "state/shell_prefs.h"
#include "base/state_files.h"
#include "views/file_view/imports_panel.h"
#include "views/onboarding/qr.h"

namespace onboarding {

std::filesystem::path marker_path() { return state::sibling(state::state_path(state::app_id()), "onboarded"); }

namespace {

// One background job whose answer lands in the view.
template <class Call, class Apply>
void run(Onboarding& me, gui::Context<Onboarding>& cx, Call call, Apply apply) {
  if (!me.connection) return;  // a window without a hub has nothing to ask
  api::ApiClient client(me.connection);
  // The call runs off the UI thread, so it gets copies and the client but not the view; whatever
  // it needs from the view has to be captured beforehand.
  auto task = cx.background_spawn([client, call] { return call(client); });
  cx.spawn([task = std::move(task), apply](gui::WeakEntity<Onboarding> self, gui::AsyncApp cx) mutable -> gui::Task<void> {
      auto answer = co_await task;
      gui::App* app = cx.app();
      if (!app) co_return;
      // The answer is passed by reference and may be moved from, as load_setup does. The notify
      // after it also covers an apply that returns early, so the handlers need none of their own.
      self.update(*app, [&](Onboarding& o, gui::Context<Onboarding>& c) {
        apply(o, answer, c);
        c.notify();
      });
    }).detach();
}

// continue_stage and back add or subtract 1 from this number, so the Stage values have to be
// consecutive and in the order of the flow.
std::uint8_t index_of(Stage s) { return static_cast<std::uint8_t>(s); }

}  // namespace

Onboarding::Onboarding() {
  // Each slot starts with a box of its own; a copy of the pointer shares the measured bounds with
  // the view.
  for (auto& c : cells) c = std::make_shared<gui::Bounds<gui::Pixels>>();
}

// ---- moving

void Onboarding::set_stage(Stage s, gui::Context<Onboarding>& cx) {
  stage = s;
  // Counts the openings of stages; start_transition takes the number as the identity of its
  // flight.
  ++entrance;
  // Reset on every move, so a caller that wants the delay sets it after set_stage, as
  // continue_stage does.
  delayed_entrance = false;
  // A stage opens at its top, under its heading, however far the one before was scrolled.
  stage_scroll.set_offset({gui::px(0), gui::px(0)});
  switch (s) {
    case Stage::Machine: start_reveal(cx); break;
    case Stage::Workspace:
      // A status that is loaded or still on its way is left alone; only a failed one is asked for
      // again.
      if (imports)
        imports->update(cx, [](imports::ImportsPanel& p, gui::Context<imports::ImportsPanel>& c) {
          if (std::holds_alternative<imports::load_state::Failed>(p.state().load)) p.refresh_status(c);
        });
      break;
    case Stage::Phone: request_offer(cx); break;
    default: break;
  }
  cx.notify();
}

// Does for Agents what set_stage would, as that stage has no work of its own on opening. The
// workspace step comes here directly when there is nothing to save, or from the answer once the
// save went through.
void Onboarding::enter_agents(gui::Context<Onboarding>& cx) {
  stage = Stage::Agents;
  ++entrance;
  delayed_entrance = false;
  stage_scroll.set_offset({gui::px(0), gui::px(0)});
  cx.notify();
}

void Onboarding::continue_stage(gui::Context<Onboarding>& cx) {
  // Set while the workspace step is being saved; a second Enter or click in that time would post
  // the same project twice.
  if (primary_busy) return;
  switch (stage) {
    case Stage::Welcome:
      set_stage(Stage::Use, cx);
      delayed_entrance = true;
      start_transition(1, cx);
      return;
    case Stage::Workspace: return workspace_step(cx);
    case Stage::Agents:
      // save_agent_limit dereferences both values, so this check is its precondition. The flow
      // does not wait for the save: Theme opens at once, and a failure is kept in limit_error.
      if (capacity && agents_at_once) save_agent_limit(cx);
      return set_stage(Stage::Theme, cx);
    case Stage::Done:
      return finish({OnboardingEvent::Kind::StartAgent,
                     first_project ? std::optional<std::string>(first_project->space_id) : std::nullopt},
                    cx);
    // Done has returned above, so the step of one cannot run past the last stage.
    default: return set_stage(static_cast<Stage>(index_of(stage) + 1), cx);
  }
}

void Onboarding::back(gui::Context<Onboarding>& cx) {
  if (stage == Stage::Welcome) return;
  set_stage(static_cast<Stage>(index_of(stage) - 1), cx);
  // Only the step back into Welcome flies the logo, in direction 0; it mirrors the flight 1 that
  // continue_stage starts when leaving Welcome.
  if (stage == Stage::Welcome) {
    intro_played = true;
    start_transition(0, cx);
  }
}

void Onboarding::choose_use(api::AppMode mode, gui::Context<Onboarding>& cx) {
  // The completion callback is empty: the flow moves on without waiting for the mode to be stored.
  state::app_mode::set(mode, [] {}, cx.app());
  continue_stage(cx);
}

void Onboarding::step_agent_limit(std::int32_t step, std::uint32_t max, gui::Context<Onboarding>& cx) {
  // Without a loaded number there is nothing to step. The new value stays in the view until
  // Continue on the agents stage saves it.
  if (agents_at_once) agents_at_once = step_limit(*agents_at_once, step, max);
  cx.notify();
}

void Onboarding::start_transition(std::uint8_t direction, gui::Context<Onboarding>& cx) {
  // Callers run set_stage first, which raises entrance, so each flight gets a new number. Example:
  // Continue, Back, Continue within 650 ms gives flights 1, 0, 1 with counters 1, 2, 3. The first
  // timer finds the direction it expects but counter 3 instead of 1, and leaves the newest flight
  // in the air.
  flight_counter = entrance;
  flight = direction;
  const std::uint64_t counter = flight_counter;
  cx.spawn([direction, counter](gui::WeakEntity<Onboarding> self, gui::AsyncApp cx) -> gui::Task<void> {
      co_await cx.timer(kFlightTime);
      gui::App* app = cx.app();
      if (!app) co_return;
      self.update(*app, [&](Onboarding& o, gui::Context<Onboarding>& c) {
        // A newer flight took over: its own timer lands it.
        if (o.flight == 2 || o.flight != direction || o.flight_counter != counter) return;
        o.flight = 2;
        c.notify();
      });
    }).detach();
}

void Onboarding::on_key_down(const gui::KeyDownEvent& e, gui::Window& w, gui::Context<Onboarding>& cx) {
  const gui::Keystroke& k = e.keystroke;
  // Plain Enter acts as the Continue button; with a modifier held it is left to other handlers.
  if (k.key == "enter" && !k.modifiers.any()) {
    continue_stage(cx);
    w.stop_propagation();
    return;
  }
  if (k.key == "escape") {
    bool in_input = name_input.read(cx).focus_handle().is_focused(w) || path_input.read(cx).focus_handle().is_focused(w);
    // Escape only leaves a text field, handing the focus back to the view. Outside the fields it
    // is not consumed here and does not close onboarding.
    if (!in_input) return;
    w.focus(focus);
    w.stop_propagation();
  }
}

// The one way to close the view: the marker is written, a live offer withdrawn and the event sent
// last, when the view has nothing left to do. The marker path is copied into the job, which may
// outlast the view.
void Onboarding::finish(OnboardingEvent event, gui::Context<Onboarding>& cx) {
  // Off the frame: the marker's lock may be held by another program and its flush waits on the disk.
  cx.background_spawn([path = marker] { write_marker(path); }).detach();
  if (const auto* ready = std::get_if<offer_state::Ready>(&offer)) revoke_offer(ready->offer.code, cx.app());
  // Comes after the revoke, because `ready` points into this variant. With no Ready left, another
  // call does not withdraw the same code twice.
  offer = offer_state::Loading{};
  cx.emit(std::move(event));
}

// Does not pass through finish: the marker stays unwritten and the offer open, since onboarding
// goes on.
void Onboarding::add_host(gui::Context<Onboarding>& cx) { cx.emit(OnboardingEvent{OnboardingEvent::Kind::AddHost, std::nullopt}); }

void Onboarding::choose_theme(theme::ThemeMode mode, gui::Context<Onboarding>& cx) {
  theme_choice.mode = mode;
  // The whole setting is handed over, so what was loaded at launch besides the mode goes along
  // with it.
  theme::save_prefs(theme_choice, cx.app(), theme_path);
  cx.notify();
}

void Onboarding::pick_folder(const api::FolderSuggestion& folder, gui::Context<Onboarding>& cx) {
  std::string now = trim(path_input.read(cx).text());
  // A second pick of the same folder clears the field. The text is trimmed before the comparison,
  // so " /src/a " still matches the folder "/src/a"; any other text is replaced by the folder's
  // path.
  std::string next = now == folder.path ? std::string() : folder.path;
  path_input.update(cx, [&](kit::TextEditor& e, gui::Context<kit::TextEditor>& c) { e.set_text(next, c); });
  cx.notify();
}

// ---- the workspace step

void Onboarding::workspace_step(gui::Context<Onboarding>& cx) {
  std::string name = trim(name_input.read(cx).text());
  WorkspaceStep step = onboarding::workspace_step(name, path_input.read(cx).text(), workspace, first_project);
  // With neither a rename nor a project to save the flow moves on, even without a hub.
  if (step.empty()) return enter_agents(cx);
  // Checked before primary_busy is set: run returns silently without a connection, and with no
  // answer to clear the flag Continue would stay blocked.
  if (!connection) {
    workspace_error = "No hub to save to.";
    return cx.notify();
  }
  primary_busy = true;
  workspace_error.reset();
  cx.notify();
  std::optional<std::string> workspace_id = workspace ? std::optional<std::string>(workspace->id) : std::nullopt;
  struct Outcome {
    std::optional<std::string> error;
    std::optional<std::string> space;
  };
  run(*this, cx,
      [step, workspace_id](const api::ApiClient& c) {
        Outcome out;
        // The rename goes first and its failure ends the job, so no project is made once there is
        // an error to show.
        if (step.rename) {
          auto renamed = c.patch_workspace(step.rename->id, step.rename->name);
          if (!renamed) {
            out.error = renamed.error().message;
            return out;
          }
        }
        if (step.project) {
          auto made = c.post_spaces(*step.project, workspace_id, false);
          if (!made) {
            out.error = made.error().message;
            return out;
          }
          out.space = made->id;
        }
        return out;
      },
      [step, name](Onboarding& o, Outcome& out, gui::Context<Onboarding>& c) {
        // Cleared on success and on failure alike, so that Continue works again for a retry.
        o.primary_busy = false;
        if (out.error) {
          o.workspace_error = out.error;
          // The note stands last on the stage, often below the fold: scroll to it (the
          // offset is held to the stage's end when laid out).
          if (o.stage == Stage::Workspace) o.stage_scroll.set_offset({gui::px(0), gui::px(1e6f)});
          return;
        }
        // This is the name as it was when the save began, not what the field holds by now.
        if (o.workspace && !name.empty()) o.workspace->name = name;
        if (step.project && out.space) o.first_project = FirstProject{*step.project, *out.space};
        o.enter_agents(c);
      });
}

// Needs both capacity and agents_at_once to be set.
void Onboarding::save_agent_limit(gui::Context<Onboarding>& cx) {
  std::optional<std::uint32_t> limit;
  // The suggested number is sent as no limit rather than as a fixed one. With a suggestion of 4,
  // choosing 4 sends an empty value and choosing 6 sends 6.
  if (*agents_at_once != capacity->suggested_limit) limit = *agents_at_once;
  limit_error.reset();
  run(*this, cx, [limit](const api::ApiClient& c) { return c.patch_preferences_agent_limit(limit); },
      [](Onboarding& o, api::Result<api::Preferences>& r, gui::Context<Onboarding>&) {
        if (!r) o.limit_error = api::failure_text("Not saved", r.error());
      });
}

// ---- loads

void Onboarding::load_setup(gui::Context<Onboarding>& cx) {
  // The launch starts the other loads beside the first call, so only a later call, a retry, has to
  // repeat them.
  const bool first = !setup_loaded_once;
  setup_loaded_once = true;
  setup = setup_state::Loading{};
  if (stage == Stage::Machine) start_reveal(cx);
  cx.notify();
  run(*this, cx, [](const api::ApiClient& c) { return c.get_setup(); },
      [first](Onboarding& o, api::Result<api::SetupStatus>& r, gui::Context<Onboarding>& c) {
        if (!r) {
          // The reader's own message ("missing field `x` at line 1 column 2") is not for the user.
          o.setup = setup_state::Failed{r.error().is_status(404) ? std::string(kOlderServer) : api::shown_reason(r.error())};
          return;
        }
        if (!first) {
          // The hub answers now: what failed before is asked again.
          if (!o.workspace) o.load_workspaces(c);
          // An empty list stands for a failed load as well as for a hub with no suggestions, so
          // both are asked again.
          if (o.folders.empty()) {
            o.folders_loading = true;
            o.load_folders(c);
          }
          if (!o.capacity) o.load_capacity(c);
          if (o.imports)
            o.imports->update(c, [](imports::ImportsPanel& p, gui::Context<imports::ImportsPanel>& pc) { p.refresh_status(pc); });
        }
        o.setup = setup_state::Ready{std::move(*r)};
      });
}

void Onboarding::load_workspaces(gui::Context<Onboarding>& cx) {
  run(*this, cx, [](const api::ApiClient& c) { return c.get_workspaces(); },
      [](Onboarding& o, api::Result<std::vector<api::WorkspaceSummary>>& r, gui::Context<Onboarding>& c) {
        // Leaves `workspace` empty, which is what makes a later load_setup ask again.
        if (!r || r->empty()) return;
        // The first entry is the fallback. With the list a, b and b preferred, b is chosen; if the
        // preferred id is not in the list, a stays.
        const api::WorkspaceSummary* chosen = &r->front();
        if (o.preferred_workspace)
          for (const auto& w : *r)
            if (w.id == *o.preferred_workspace) chosen = &w;
        std::string name = chosen->name;
        // A name the user began typing before the answer came is kept: it is the rename.
        if (trim(o.name_input.read(c).text()).empty())
          o.name_input.update(c, [&](kit::TextEditor& e, gui::Context<kit::TextEditor>& ec) { e.set_text(name, ec); });
        // Points the panel at the same workspace that the stage names, which may differ from the
        // one it was made with.
        if (o.imports)
          o.imports->update(c, [id = chosen->id](imports::ImportsPanel& p, gui::Context<imports::ImportsPanel>&) { p.set_workspace(id); });
        o.workspace = WorkspaceRef{chosen->id, chosen->name};
      });
}

void Onboarding::load_folders(gui::Context<Onboarding>& cx) {
  run(*this, cx, [](const api::ApiClient& c) { return c.get_setup_folders(); },
      [](Onboarding& o, api::Result<std::vector<api::FolderSuggestion>>& r, gui::Context<Onboarding>&) {
        // A failure shows no error; it only leaves the stage without suggestions.
        o.folders = r ? std::move(*r) : std::vector<api::FolderSuggestion>{};
        o.folders_loading = false;
      });
}

void Onboarding::load_capacity(gui::Context<Onboarding>& cx) {
  // Both answers travel in one job, because the starting number depends on the two together.
  struct Loaded {
    api::Result<api::MachineCapacity> capacity;
    api::Result<api::Preferences> preferences;
  };
  run(*this, cx,
      [](const api::ApiClient& c) {
        auto capacity = c.get_machine_capacity();
        auto preferences = c.get_preferences();  // asked even when the capacity failed
        return Loaded{std::move(capacity), std::move(preferences)};
      },
      [](Onboarding& o, Loaded& r, gui::Context<Onboarding>&) {
        // Both values stay empty then, so continue_stage passes the agents stage without saving a
        // limit.
        if (!r.capacity) return;
        // A stored number counts only when it is marked as custom. With agent_limit 6, not custom,
        // and a suggestion of 4, the stage starts at 4; it does so too when the preferences could
        // not be read.
        if (r.preferences && r.preferences->custom_agent_limit && r.preferences->agent_limit)
          o.agents_at_once = *r.preferences->agent_limit;
        else
          o.agents_at_once = r.capacity->suggested_limit;
        o.capacity = std::move(*r.capacity);
      });
}

void Onboarding::save_preferences(bool seats, gui::Context<Onboarding>& cx) {
  // Picking the launcher already in effect sends nothing and does not restart the reveal.
  if (launcher_in_effect(launcher, setup) == std::optional<bool>(seats)) return;
  // The choice shows before the hub answers. A failed save sets launcher_error and does not turn
  // the choice back.
  launcher = seats ? Launcher::Seats : Launcher::Direct;
  launcher_error.reset();
  start_reveal(cx);
  cx.notify();
  run(*this, cx, [seats](const api::ApiClient& c) { return c.patch_preferences_agent_launcher(seats ? "seats" : "direct"); },
      [](Onboarding& o, api::Result<api::Preferences>& r, gui::Context<Onboarding>&) {
        if (!r) o.launcher_error = "Could not save the choice: " + r.error().message;
      });
}

void Onboarding::choose_folder(gui::Context<Onboarding>& cx) {
  // The folder dialog may stay open longer than onboarding, so its callback holds the view weakly.
  gui::WeakEntity<Onboarding> weak = cx.weak_entity();
  auto acx = cx.app().to_async();
  cx.app().platform().prompt_for_paths(gui::PathPromptOptions::open_folder("Add space"),
                                       [weak, acx](gui::PathPromptResult r) mutable {
                                         // A cancelled or failed dialog leaves the field as it
                                         // was.
                                         if (!r.ok() || r.value().empty()) return;
                                         std::string path = r.value().front().string();
                                         weak.update(acx, [&path](Onboarding& o, gui::Context<Onboarding>& c) {
                                           o.path_input.update(c, [&](kit::TextEditor& e, gui::Context<kit::TextEditor>& ec) {
                                             e.set_text(path, ec);
                                           });
                                           c.notify();
                                         });
                                       });
}

void Onboarding::start_reveal(gui::Context<Onboarding>& cx) {
  // Undisturbed, a run takes this from 0 to 1, 2 and 3 at about 380, 760 and 1140 ms.
  reveal = 0;
  cx.spawn([](gui::WeakEntity<Onboarding> self, gui::AsyncApp cx) -> gui::Task<void> {
      for (int i = 0; i < 3; ++i) {
        co_await cx.timer(kRevealStep);
        gui::App* app = cx.app();
        if (!app) co_return;
        // The update reports false once the view is gone, which ends the timer loop early.
        if (!self.update(*app, [](Onboarding& o, gui::Context<Onboarding>& c) {
              ++o.reveal;
              c.notify();
            }))
          co_return;
      }
    }).detach();
}

// ---- the pairing offer

void Onboarding::request_offer(gui::Context<Onboarding>& cx) {
  if (const auto* ready = std::get_if<offer_state::Ready>(&offer)) {
    // An offer received 4 minutes ago is kept when the stage is visited again; one of exactly 10
    // minutes is already replaced.
    if (cx.app().now() - ready->received < kOfferLifetime) return;
    // Past its lifetime the hub no longer takes it: withdraw it and ask for a fresh one.
    revoke_offer(ready->offer.code, cx.app());
  }
  offer = offer_state::Loading{};
  if (!connection) return;
  // `qr` is filled only when the offer was made, so it may be dereferenced only after `offer` has
  // been checked.
  struct Made {
    api::Result<api::PairingOffer> offer;
    std::optional<corvex::Result<PairingQr>> qr;
  };
  api::ApiClient client(connection);
  auto task = cx.background_spawn([client] {
    Made m{client.post_pairing_offers(), std::nullopt};
    if (m.offer) m.qr = encode_qr(m.offer->link);
    return m;
  });
  // The client is captured as well, because the offer may have to be withdrawn when the view and
  // its connection are no longer there to ask.
  cx.spawn([task = std::move(task), client](gui::WeakEntity<Onboarding> self, gui::AsyncApp acx) mutable -> gui::Task<void> {
      Made m = co_await task;
      gui::App* app = acx.app();
      if (!app) co_return;
      const bool shown = self.update(*app, [&m](Onboarding& o, gui::Context<Onboarding>& c) {
        c.notify();
        if (!m.offer) {
          o.offer = offer_state::Failed{m.offer.error().message};
          return;
        }
        if (!m.qr->ok()) {
          // Nobody can scan it: it is withdrawn rather than left live on the hub.
          o.revoke_offer(m.offer->code, c.app());
          o.offer = offer_state::Failed{m.qr->error().message};
          return;
        }
        // The answer that arrives last is shown; an offer it replaces is withdrawn.
        if (const auto* held = std::get_if<offer_state::Ready>(&o.offer))
          if (held->offer.code != m.offer->code) o.revoke_offer(held->offer.code, c.app());
        // The lifetime is counted from the arrival of the answer. The offer is moved out here,
        // which is fine for the check below: it looks at `m.offer` only when this update did not
        // run.
        o.offer = offer_state::Ready{std::move(*m.offer), std::move(m.qr->value()), c.app().now()};
      });
      // Onboarding ended while the hub made the offer: nobody will see its code, so it does not
      // stay open on the hub.
      if (!shown && m.offer)
        app->background_spawn([client, code = m.offer->code] { (void)client.delete_pairing_offer(code); }).detach();
    }).detach();
}

// The job copies the code, since callers pass a reference into an offer they overwrite right
// after.
void Onboarding::revoke_offer(const std::string& code, gui::App& cx) {
  if (!connection) return;
  api::ApiClient client(connection);
  // Left to itself: onboarding may end before the hub answers, and a failure changes nothing.
  cx.background_spawn([client, code] { (void)client.delete_pairing_offer(code); }).detach();
}

}  // namespace onboarding
