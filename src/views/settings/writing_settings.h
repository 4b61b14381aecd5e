#pragma once
// The writing assistant's settings page: which provider writes (the agent CLI on the host, the
// Anthropic or OpenAI API with the user's key, or a local Ollama), the models, the Ollama address,
// the monthly cap, the agent's seat, the two API keys, and this month's spending. It loads the
// host's writing status once when it is made; every change is one request (a PATCH of one value,
// or a PUT of one key) whose answer replaces what the page shows.
//
//   auto page = writing_settings::WritingSettings::make(cx, api::ApiClient(connection));
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "api/client.h"
#include "gui/app.h"
#include "gui/element.h"
#include "json/value.h"
#include "state/settings/writing.h"
#include "views/menu/menu.h"

namespace kit {
class TextEditor;
}

namespace writing_settings {

class WritingSettings {
 public:
  static gui::Entity<WritingSettings> make(gui::App& cx, api::ApiClient client);
  explicit WritingSettings(api::ApiClient client);

  gui::AnyElement render(gui::Window& window, gui::Context<WritingSettings>& cx);

  // ---- changes, one request each
  // Saves a field's trimmed text when it differs from the stored value.
  void save_field(const std::string& key, gui::Context<WritingSettings>& cx);
  // A PATCH of the writing settings; `origin` is the (field key, sent text) of a field save.
  struct Origin {
    std::string key;
    std::string text;
  };
  void send_patch(json::Value body, std::optional<Origin> origin, gui::Context<WritingSettings>& cx);
  // A click on a provider option; the selected one does nothing.
  void choose_provider(api::WritingProvider provider, bool selected, gui::Context<WritingSettings>& cx);
  // Before another provider's section replaces this one: the field being typed in is saved as
  // leaving it saves it, and gives up the focus it would keep unseen.
  void leave_hidden_field(api::WritingProvider next, gui::Window& window, gui::Context<WritingSettings>& cx);
  // An entry of the seat menu; the empty value is the host's default.
  void choose_seat(const std::string& value, gui::Context<WritingSettings>& cx);
  // Sends the typed key of "anthropic" or "openai": nothing for an empty key or while one is sent.
  void save_key(const std::string& provider, gui::Context<WritingSettings>& cx);
  // Stores `key`, or removes the stored key (none).
  void send_key(const std::string& provider, std::optional<std::string> key, gui::Context<WritingSettings>& cx);

  // ---- builders the render draws with
  static std::string saved_text(const api::WritingStatus& status, std::string_view key) {
    return writing::saved_text(status, key);
  }
  // A field's input in its box, with its error under it.
  gui::AnyElement field_input(const std::string& key) const;
  // The seat menu: one entry per choice, checked when its value is `current`; choosing one saves it.
  static std::vector<menu::MenuEntry> seat_menu_items(const std::vector<writing::SeatChoice>& choices,
                                                      const std::optional<std::string>& current,
                                                      gui::WeakEntity<WritingSettings> page);
  // The provider shown: the one just chosen while its change is under way, else the stored one.
  std::optional<api::WritingProvider> current_provider() const;

  // ---- what the page holds (read by its render and by tests)
  struct Input {
    gui::Entity<kit::TextEditor> input;
    gui::Subscription subscription;
  };
  struct FieldError {
    std::string message;
    std::string rejected;  // the text that caused it
  };
  api::ApiClient client;
  std::optional<api::WritingStatus> status;
  std::optional<std::string> load_error;
  std::optional<std::string> save_error;  // of the last provider or seat change
  std::map<std::string, Input> field_inputs;
  std::map<std::string, FieldError> field_errors;
  std::map<std::string, Input> key_inputs;  // masked
  std::map<std::string, std::string> key_errors;
  std::optional<std::string> saving_key;
  std::optional<std::string> saved_key;
  std::optional<std::string> clear_key_input;  // the key input the next render empties
  bool sync_inputs = false;
  std::optional<api::WritingProvider> pending_provider;

 private:
  void load(gui::Context<WritingSettings>& cx);
  // Runs `job` on the background executor and `done(page, result)` on the main thread, unless the
  // page is gone by then.
  template <class Job, class Done>
  void run(Job job, Done done, gui::Context<WritingSettings>& cx);
  void take_answer(api::WritingStatus answer);
  void sync(gui::Window& window, gui::Context<WritingSettings>& cx);

  std::map<std::string, std::string> fields_in_flight_;  // field key to the text being sent
};

// One request of the recent list: age, action, model, tokens and cost.
gui::AnyElement usage_row(const api::WritingUsageEntry& entry, std::int64_t now_ms);

}  // namespace writing_settings
