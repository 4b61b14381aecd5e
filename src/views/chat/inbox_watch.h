#pragma once
// The inbox watcher and the inbox writes. The watcher loads the inbox and the tabs it names at
// once, again when the "inbox" or "tabs" topic moves, every 60 seconds, and at once after a write;
// a change of what it loaded notifies the `InboxState` global's observers (the root redraws).
//
//   auto watcher = inbox::watch(app, client);   // keep the task for the program's life
//   inbox::state(app).store.entry_for(conversation_id, pane_id)   // a pane's badge
//   inbox::spawn_call(app, inbox::DeliverNow{"entry-id"});
#include <optional>
#include <string>
#include <variant>

#include "api/client.h"
#include "gui/app.h"
#include "gui/channel.h"
#include "views/chat/inbox.h"

namespace inbox {

struct InboxState {
  InboxStore store;
  std::optional<api::ApiClient> client;
  std::optional<gui::Sender<std::monostate>> wake;
};
InboxState& state(gui::App& cx);

gui::Task<void> watch(gui::App& cx, api::ApiClient client);

struct DeliverNow {
  std::string entry;
};
struct DiscardMessage {
  std::string entry, message;
};
struct DiscardEntry {
  std::string entry;
};
using InboxCall = std::variant<DeliverNow, DiscardMessage, DiscardEntry>;

// Sends one write off the main thread, then wakes the watcher so that it reloads at once. A
// failure is written to standard error; the reload shows what the hub holds.
void spawn_call(gui::App& cx, InboxCall call);

}  // namespace inbox
