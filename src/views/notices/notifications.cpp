/*
 * Keeps the notification preferences and handles the desktop notifications and the clicks on them.
 * Preferences are loaded when the global is first asked for, and each change is written back in
 * the background. remember records what a notification is about before showing it; on_action later
 * uses that record either to answer the agent directly or to leave a target in pending_target for
 * the window that is raised. An answer runs in the background and shares its ledger with the chat
 * views.
 */
#include "views/notices/notifications.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "json/json.h"
#include "json/value.h"
#include "state/shell_prefs.h"
#include "base/state_files.h"
#include "state/object_file.h"
#include "views/chat/model.h"

namespace notifications {
namespace {

// Ties a key in the file to its field through a member pointer, so parse handles all switches in
// one loop. A new switch needs an entry here and a line in to_text.
struct BoolKey {
  std::string_view key;
  bool NotifyPrefs::*field;
};
constexpr BoolKey kBoolKeys[] = {
    {"on", &NotifyPrefs::on},
    {"cards", &NotifyPrefs::cards},
    {"needsYou", &NotifyPrefs::needs_you},
    {"finished", &NotifyPrefs::finished},
    {"pullReady", &NotifyPrefs::pull_ready},
    {"checksFailed", &NotifyPrefs::checks_failed},
    {"ownerGate", &NotifyPrefs::owner_gate},
};

// Rounds, then limits to 1 to 10: 2.5 gives 3, 0.4 gives 1 and 12 gives 10. The limits come before
// the cast because converting a negative or huge double to size_t is undefined. NaN would pass
// both tests, so cards_level filters it out first.
std::size_t clamp_level(double v) {
  double r = std::round(v);  // half away from zero
  if (r < 1) return 1;
  if (r > 10) return 10;
  return static_cast<std::size_t>(r);
}

// The answer from a notification failed: say so on the same notification, which keeps its
// buttons so that the answer can be given again.
void show(gui::App& cx, const DesktopAlert& alert) {
  gui::NotificationContent content{alert.title, alert.body, {}};
  // Buttons appear only when there is a request to answer. Their ids are the ones on_action tests
  // for.
  if (alert.request) content.actions = {{"allow", "Approve"}, {"deny", "Deny"}};
  cx.platform().show_notification(alert.key, std::move(content));
}

// Takes its arguments by value, since they must last across the co_await.
gui::Task<void> finish_answer(gui::AsyncApp acx, std::shared_ptr<gui::Task<std::optional<std::string>>> job,
                              std::string id, std::string conversation, std::string request) {
  std::optional<std::string> failed = co_await *job;
  // Always reached, whether the request failed or not, so the ledger entry opened by on_action is
  // closed in both cases.
  chat::AnswerLedger::shared().finish(conversation, request, !failed);
  if (!failed) co_return;
  std::fprintf(stderr, "corvex: could not answer the agent from its notification: %s\n", failed->c_str());
  acx.update([&](gui::App& app) {
    auto& self = Notifications::global(app);
    // forget may have run during the request; showing the failure then would bring back a
    // withdrawn notification.
    if (!self.remembered.count(id)) return;  // it ended meanwhile
    show(app, DesktopAlert{id, "Could not answer the agent", *failed, conversation, request});
  });
}

}  // namespace


// Looks at the kind's own switch only; `on` and `cards` are not considered.
bool NotifyPrefs::kind_on(AlertKind kind) const {
  switch (kind) {
    case AlertKind::NeedsYou: return needs_you;
    case AlertKind::Finished: return finished;
    case AlertKind::PullReady: return pull_ready;
    case AlertKind::ChecksFailed: return checks_failed;
    case AlertKind::OwnerGate: return owner_gate;
  }
  return true;
}

std::filesystem::path file_path() { return state::pref_path("notifications.json"); }

// Infinity and NaN give the default of 3 and not the nearest limit.
std::size_t cards_level(double level) { return std::isfinite(level) ? clamp_level(level) : 3; }

// Text that isn't a JSON object, a repeated key or a switch that isn't a boolean discards the
// whole file in favour of the defaults. A bad cardsOnScreen only falls back to 3, and unknown keys
// are skipped.
NotifyPrefs parse(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed || !parsed->is_object()) return {};
  NotifyPrefs prefs;
  std::set<std::string> seen;
  for (const auto& member : parsed->as_object()) {
    if (!seen.insert(member.key).second) return {};  // a key given twice
    if (member.key == "cardsOnScreen") {
      prefs.cards_on_screen = member.value.is_number() ? cards_level(member.value.get_double().value_or(3)) : 3;
      continue;
    }
    for (const auto& b : kBoolKeys) {
      if (member.key != b.key) continue;
      if (!member.value.is_bool()) return {};
      prefs.*b.field = member.value.as_bool();
    }
  }
  return prefs;
}

NotifyPrefs load(const std::filesystem::path& path) {
  auto file = state::read_file(path);
  NotifyPrefs prefs = file.status == state::ReadStatus::Ok ? parse(file.text) : NotifyPrefs{};
  // Records the text of the parsed preferences, not the raw file, so it has the same form as the
  // text save writes. A missing or unreadable file is recorded as the defaults.
  state::object_file::seen_text(path, to_text(prefs));
  return prefs;
}

std::string to_text(const NotifyPrefs& p) {
  json::Writer w(json::Writer::Style::Pretty);
  w.begin_object();
  w.key("on").boolean(p.on);
  w.key("cards").boolean(p.cards);
  w.key("cardsOnScreen").number(static_cast<std::uint64_t>(p.cards_on_screen));
  w.key("needsYou").boolean(p.needs_you);
  w.key("finished").boolean(p.finished);
  w.key("pullReady").boolean(p.pull_ready);
  w.key("checksFailed").boolean(p.checks_failed);
  w.key("ownerGate").boolean(p.owner_gate);
  w.end_object();
  return w.take();
}

// The merged result goes through parse and to_text again, so what is written has the usual keys,
// order and limits.
void save(const NotifyPrefs& prefs, const std::filesystem::path& path) {
  // Lays only this process's changes over what a second process of the program left.
  (void)state::object_file::write(path, *json::parse(to_text(prefs)),
                                  [](const json::Value& merged) { return std::optional(to_text(parse(json::to_text(merged)))); });
}

Notifications& Notifications::global(gui::App& cx) {
  if (!cx.has_global<Notifications>()) {
    Notifications n;
    n.path = file_path();
    n.prefs = load(n.path);
    cx.set_global(std::move(n));
  }
  Notifications& n = cx.global_mut<Notifications>();
  // Refreshed on every call because set_muted gets no App and has to reach it through this
  // pointer.
  n.app_ = &cx;
  return n;
}

void Notifications::set_handle(api::ApiClient c, std::set<std::string> m) {
  client = std::move(c);
  muted = std::move(m);
}

void Notifications::set_muted(const std::string& id, bool on) {
  const bool changed = on ? muted.insert(id).second : muted.erase(id) > 0;
  // The update has an empty body: the set is already changed, and the call only passes the global
  // through the app's update. Setting an id to the state it already has skips it.
  if (changed && app_) app_->update_global<Notifications>([](Notifications&, gui::App&) {});
}

void Notifications::set_pref(bool NotifyPrefs::*flag, bool value, gui::App& cx) {
  prefs.*flag = value;
  save_soon(cx);
}

// Compares after rounding, so a slider moving from 3 to 3.4 returns false and writes nothing.
bool Notifications::set_cards_on_screen(float level, gui::App& cx) {
  std::size_t n = cards_level(level);
  if (n == prefs.cards_on_screen) return false;
  prefs.cards_on_screen = n;
  save_soon(cx);
  return true;
}

// The preferences and path are copied now, so later changes don't reach a write already queued.
void Notifications::save_soon(gui::App& cx) {
  // A write still queued when a later change comes writes nothing.
  cx.background_spawn([ticket = saves_.take(), copy = prefs, file = path] { ticket.run([&] { save(copy, file); }); }).detach();
}

void Notifications::remember(const DesktopAlert& alert, gui::App& cx) {
  // Stored before the notification is shown, so that a click on it finds its target. A later alert
  // with the same key replaces the record.
  remembered.insert_or_assign(alert.key, AnswerTarget{alert.target, alert.request});
  show(cx, alert);
}

void Notifications::forget(const std::string& key, gui::App& cx) {
  remembered.erase(key);
  cx.platform().withdraw_notification(key);
}

// Returns true when the click was taken as an answer, including a repeated one that isn't sent
// again, and false when the window should be raised. Allow or Deny without a known target, request
// or client falls through to the latter.
bool Notifications::on_action(const std::string& id, const std::optional<std::string>& action, gui::App& cx) {
  auto it = remembered.find(id);
  const AnswerTarget* entry = it == remembered.end() ? nullptr : &it->second;
  if (action && (*action == "allow" || *action == "deny") && entry && entry->target && entry->request && client) {
    std::string conversation = *entry->target, request = *entry->request;
    // Shared with the chat views: an answer already given from a card or another click is not
    // sent again, and one that failed may be.
    if (!chat::AnswerLedger::shared().begin(conversation, request)) return true;
    bool allow = *action == "allow";
    auto job = cx.background_spawn([api = *client, conversation, request, allow]() -> std::optional<std::string> {
      auto r = api.post_conversation_chat_answers(conversation, request, allow, std::nullopt);
      if (r) return std::nullopt;
      return r.error().message;
    });
    cx.spawn([job = std::make_shared<gui::Task<std::optional<std::string>>>(std::move(job)), id, conversation,
              request](gui::AsyncApp acx) { return finish_answer(acx, job, id, conversation, request); })
        .detach();
    return true;
  }
  // Also clears an older target when the notification is unknown, so the window doesn't open the
  // wrong agent.
  pending_target = entry && entry->target ? entry->target : std::nullopt;
  return false;
}

// Hands the target out once; a second call gets nothing.
std::optional<std::string> Notifications::take_pending_target() { return std::exchange(pending_target, std::nullopt); }

// The handler keeps a reference to the App, which must outlive it. on_action runs before `raise`,
// so pending_target is already set when the window comes up.
void install_handlers(gui::App& cx, std::function<void(gui::App&)> raise) {
  gui::NotificationHandlers handlers;
  handlers.on_action = [&cx, raise = std::move(raise)](const std::string& id, std::optional<std::string> action) {
    bool answered = Notifications::global(cx).on_action(id, action, cx);
    cx.update_global<Notifications>([](Notifications&, gui::App&) {});
    if (!answered && raise) raise(cx);
  };
  cx.platform().set_notification_handlers(std::move(handlers));
}

}  // namespace notifications
