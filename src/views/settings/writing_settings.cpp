/*
 * Keeps a form of text fields, masked key fields and choices in step with the writing settings
 * held by the host. Field, provider and seat changes go out through send_patch and keys through
 * send_key; both get a complete WritingStatus back, which take_answer stores. sync, meant for the
 * render pass, then copies stored values into the editors. Text that is focused, refused or still
 * being sent is kept, and field_errors and fields_in_flight_ are what mark the last two.
 */
#include "views/settings/writing_settings.h"

#include "gui/window.h"
#include "kit/text_editor.h"
#include "base/unicode_text.h"
#include "views/ui/common.h"
#include "views/settings/rows.h"
#include "views/ui/zoomed_input.h"

namespace writing_settings {

using api::WritingProvider;
using api::WritingStatus;
using Ctx = gui::Context<WritingSettings>;

namespace {

gui::Entity<kit::TextEditor> new_input(gui::App& cx, bool masked, std::string_view placeholder) {
  kit::EditorOptions o = kit::EditorOptions::input(gui::SharedString(std::string(placeholder)));
  o.frameless = true;
  o.masked = masked;
  return ui::zoomed_input(cx, std::move(o), {.font_size = 12});
}

std::string trimmed_text(const gui::Entity<kit::TextEditor>& input, gui::App& cx) {
  return std::string(unicode_text::trim(input.read(cx).text()));
}

// The hub's or the transport's words, but not a JSON reader's when the answer did not read.
}  // namespace

WritingSettings::WritingSettings(api::ApiClient client) : client(std::move(client)) {}

// Creates one plain editor per entry of kFields and one masked editor per entry of kKeyProviders.
// Each is stored with its subscription under its key, and the save methods and sync look it up by
// that key.
gui::Entity<WritingSettings> WritingSettings::make(gui::App& cx, api::ApiClient client) {
  auto page = cx.new_entity<WritingSettings>([&](Ctx&) { return WritingSettings(std::move(client)); });
  page.update(cx, [](WritingSettings& p, Ctx& c) {
    using K = kit::EditorEvent::Kind;
    for (const writing::Field& f : writing::kFields) {
      std::string key(f.key);
      auto input = new_input(c.app(), false, "");
      // The key is captured by value, as the local string ends with each turn of the loop while
      // the handler lives on.
      auto sub = c.subscribe(input, [key](WritingSettings& me, gui::Entity<kit::TextEditor>& in, const kit::EditorEvent& e, Ctx& pc) {
        if (e.kind == K::Change) {
          // A rejected text keeps its error until the user makes it something else.
          auto it = me.field_errors.find(key);
          // Compares trimmed text, as the rejected text was trimmed too. With "abc" refused, "abc
          // " keeps the error and "abcd" clears it.
          if (it != me.field_errors.end() && trimmed_text(in, pc.app()) != it->second.rejected) {
            me.field_errors.erase(it);
            pc.notify();
          }
        } else if (e.kind == K::Enter || e.kind == K::Blur) {
          me.save_field(key, pc);
        }
      });
      p.field_inputs.emplace(key, Input{std::move(input), std::move(sub)});
    }
    for (const writing::KeyProvider& k : writing::kKeyProviders) {
      std::string key(k.key);
      auto input = new_input(c.app(), true, k.placeholder);
      auto sub = c.subscribe(input, [key](WritingSettings& me, gui::Entity<kit::TextEditor>&, const kit::EditorEvent& e, Ctx& pc) {
        if (e.kind == K::Change) {
          // Unlike a field's error, a key's error goes with any edit, as the refused key is not
          // kept for comparison.
          me.key_errors.erase(key);
          pc.notify();
        } else if (e.kind == K::Enter) {
          // Leaving a key field never sends it: a half-pasted key stays here.
          me.save_key(key, pc);
        }
      });
      p.key_inputs.emplace(key, Input{std::move(input), std::move(sub)});
    }
    p.load(c);
  });
  return page;
}

// Runs `job` in the background, then `done` on the page followed by a notify. The page is held
// weakly and the app is checked, so an answer that comes after either is gone is dropped.
template <class Job, class Done>
void WritingSettings::run(Job job, Done done, Ctx& cx) {
  auto task = cx.background_spawn(std::move(job));
  cx.spawn([task = std::move(task), done = std::move(done)](gui::WeakEntity<WritingSettings> self,
                                                            gui::AsyncApp acx) mutable -> gui::Task<void> {
      auto result = co_await std::move(task);
      gui::App* app = acx.app();
      if (!app) co_return;
      self.update(*app, [&](WritingSettings& me, Ctx& c) {
        done(me, std::move(result), c);
        c.notify();
      });
    }).detach();
}

void WritingSettings::take_answer(WritingStatus answer) {
  status = std::move(answer);
  load_error.reset();
  // The editors are not written here, because the decision depends on focus and so needs a window.
  // The flag leaves that work to the next sync.
  sync_inputs = true;
}

void WritingSettings::load(Ctx& cx) {
  run([client = client] { return client.get_writing(); },
      [](WritingSettings& me, api::Result<WritingStatus> r, Ctx&) {
        if (r) me.take_answer(std::move(*r));
        else if (r.error().is_status(404)) me.load_error = std::string(writing::kOlderServer);
        else me.load_error = api::shown_reason(r.error());
      },
      cx);
}

// A choice still being sent wins over the stored one, so the page can show it at once. The result
// is empty only before the first status, with no choice pending.
std::optional<WritingProvider> WritingSettings::current_provider() const {
  if (pending_provider) return pending_provider;
  if (status) return status->settings.provider;
  return std::nullopt;
}

// Sends a field only when its trimmed text differs both from the stored value and from the text
// already on its way. Text that field_patch refuses never reaches the host; it is recorded with
// its message, so the error lasts until the text changes.
void WritingSettings::save_field(const std::string& key, Ctx& cx) {
  if (!status) return;
  auto it = field_inputs.find(key);
  if (it == field_inputs.end()) return;
  std::string text = trimmed_text(it->second.input, cx.app());
  if (text == saved_text(*status, key)) return;
  // Enter and then leaving the field commit the same text once.
  auto sent = fields_in_flight_.find(key);
  if (sent != fields_in_flight_.end() && sent->second == text) return;
  corvex::Result<json::Value> body = writing::field_patch(key, text);
  if (!body) {
    field_errors[key] = FieldError{body.error().message, text};
    cx.notify();
    return;
  }
  send_patch(std::move(*body), Origin{key, text}, cx);
}

// `origin` names the field and text a patch came from and decides where a failure shows: under
// that field, or in save_error for provider and seat changes, which pass none.
void WritingSettings::send_patch(json::Value body, std::optional<Origin> origin, Ctx& cx) {
  if (origin) fields_in_flight_[origin->key] = origin->text;
  run([client = client, body = std::move(body)] { return client.send_json_for<WritingStatus>("PATCH", "/api/writing", body); },
      [origin = std::move(origin)](WritingSettings& me, api::Result<WritingStatus> r, Ctx&) {
        // Dropped after a failure as well, so current_provider falls back to what the host has
        // stored.
        me.pending_provider.reset();
        if (origin) {
          auto sent = me.fields_in_flight_.find(origin->key);
          // The text is compared because a newer save of the same field may have replaced the
          // entry. If "b" and then "c" are sent, the answer to "b" finds "c" here and leaves it,
          // so the field stays protected until "c" is answered.
          if (sent != me.fields_in_flight_.end() && sent->second == origin->text) me.fields_in_flight_.erase(sent);
        }
        if (r) {
          me.save_error.reset();
          // The host took the very text that was refused before: its error is stale. Other
          // answers leave field errors alone.
          if (origin) {
            auto it = me.field_errors.find(origin->key);
            if (it != me.field_errors.end() && it->second.rejected == origin->text) me.field_errors.erase(it);
          }
          me.take_answer(std::move(*r));
        } else if (origin) {
          me.field_errors[origin->key] = FieldError{api::shown_reason(r.error()), origin->text};
        } else {
          me.save_error = api::shown_reason(r.error());
        }
      },
      cx);
}

// The pending value is set before the request and the notify, so the redraw already shows the new
// provider while the host is still working.
void WritingSettings::choose_provider(WritingProvider provider, bool selected, Ctx& cx) {
  if (selected) return;
  pending_provider = provider;
  send_patch(writing::provider_patch(provider), std::nullopt, cx);
  cx.notify();
}

// Saves the focused field if provider `next` would hide it, so its text is not lost with it. Only
// one field can have the focus, so the search ends at the first match.
void WritingSettings::leave_hidden_field(WritingProvider next, gui::Window& window, Ctx& cx) {
  for (auto& [key, in] : field_inputs) {
    if (writing::field_shown(next, key) || !in.input.read(cx.app()).focus_handle().is_focused(window)) continue;
    save_field(key, cx);
    window.blur();  // its own blur then finds this save out and sends nothing more
    return;
  }
}

void WritingSettings::choose_seat(const std::string& value, Ctx& cx) {
  send_patch(writing::seat_patch(value), std::nullopt, cx);
}

void WritingSettings::save_key(const std::string& provider, Ctx& cx) {
  auto it = key_inputs.find(provider);
  if (it == key_inputs.end()) return;
  std::string key = trimmed_text(it->second.input, cx.app());
  // saving_key is one value for all providers, so a second key waits until the first is answered
  // and needs another Enter. An empty field sends nothing.
  if (key.empty() || saving_key) return;
  send_key(provider, std::move(key), cx);
}

// An unknown provider returns before saving_key is set, as no answer would come to clear it. After
// a failure the typed key stays in its field for another try; only a success asks sync to empty
// it.
void WritingSettings::send_key(const std::string& provider, std::optional<std::string> key, Ctx& cx) {
  if (!writing::key_provider(provider)) return;
  saving_key = provider;
  cx.notify();
  // The key goes into this request's body only: never a file, a log or the screen.
  run([client = client, body = writing::key_body(provider, key)] {
        return client.send_json_for<WritingStatus>("PUT", "/api/writing/key", body);
      },
      [provider](WritingSettings& me, api::Result<WritingStatus> r, Ctx&) {
        me.saving_key.reset();
        if (r) {
          me.key_errors.erase(provider);
          me.take_answer(std::move(*r));
          me.saved_key = provider;
          me.clear_key_input = provider;
        } else {
          me.key_errors[provider] = api::shown_reason(r.error());
        }
      },
      cx);
}

// The entries hold the page weakly and their own copy of each value, so they may outlive both the
// page and `choices`. With no current seat, no entry is checked.
std::vector<menu::MenuEntry> WritingSettings::seat_menu_items(const std::vector<writing::SeatChoice>& choices,
                                                              const std::optional<std::string>& current,
                                                              gui::WeakEntity<WritingSettings> page) {
  std::vector<menu::MenuEntry> out;
  out.reserve(choices.size());
  for (const writing::SeatChoice& choice : choices) {
    auto entry = menu::MenuEntry::item(gui::SharedString(choice.label))
                     .click([page, value = choice.value](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                       page.update(app, [&](WritingSettings& me, Ctx& c) { me.choose_seat(value, c); });
                     });
    entry.checked = current && *current == choice.value;
    out.push_back(std::move(entry));
  }
  return out;
}

// ---- the inputs, on the render's pass

void WritingSettings::sync(gui::Window& window, Ctx& cx) {
  gui::App& app = cx.app();
  auto set_text = [&](const gui::Entity<kit::TextEditor>& input, const std::string& text) {
    input.update(app, [&](kit::TextEditor& e, gui::Context<kit::TextEditor>& c) {
      // Equal text is not set again, so an unchanged editor is left undisturbed.
      if (e.text() != text) e.set_text(text, c);
    });
  };
  auto set_placeholder = [&](const gui::Entity<kit::TextEditor>& input, std::string_view text) {
    if (input.read(app).options().placeholder.view() == text) return;
    input.update(app, [&](kit::TextEditor& e, gui::Context<kit::TextEditor>& c) {
      e.set_placeholder(gui::SharedString(std::string(text)), c);
    });
  };
  // The stored values go into the fields, except where the user is typing, a save failed or a
  // save is still out (another field's answer holds the old value): what they typed stays.
  if (std::exchange(sync_inputs, false) && status) {
    for (auto& [key, in] : field_inputs) {
      if (in.input.read(app).focus_handle().is_focused(window) || field_errors.count(key) || fields_in_flight_.count(key))
        continue;
      set_text(in.input, saved_text(*status, key));
    }
  }
  if (status) {
    // `at` throws for an unknown key, so kFields must keep an "agentModel" entry; the key editors
    // below are all made from the same table that is walked here.
    set_placeholder(field_inputs.at("agentModel").input,
                    writing::is_claude_seat(writing::effective_seat(*status)) ? "haiku" : "default");
    for (const writing::KeyProvider& k : writing::kKeyProviders) {
      std::optional<api::WritingKey> state = writing::key_state(*status, k.provider);
      set_placeholder(key_inputs.at(std::string(k.key)).input,
                      state && state->configured ? writing::kReplaceKey : k.placeholder);
    }
  }
  // A stored key leaves its field at once.
  if (auto provider = std::exchange(clear_key_input, std::nullopt)) {
    auto it = key_inputs.find(*provider);
    if (it != key_inputs.end()) set_text(it->second.input, "");
  }
}

}  // namespace writing_settings
