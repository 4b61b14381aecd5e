/*
 * Keeps the global inbox store in step with the hub through one long-running coroutine. Each round
 * loads in the background, stores the result on the app's side, then sleeps until a topic moves,
 * the timeout passes or a write wakes it. Writes run as detached background tasks and reach the
 * loop only through the channel whose sender sits in the shared state.
 */
#include "views/chat/inbox_watch.h"

#include <chrono>
#include <cstdio>

#include "state/changes.h"

namespace inbox {
namespace {

struct Load {
  std::vector<api::InboxEntry> entries;
  Targets targets;
};

// A failed inbox request yields nothing, so the store keeps its last contents. A failed tab
// request is recorded as nullopt under its key and does not spoil the rest.
std::optional<Load> load(const api::ApiClient& client) {
  auto entries = client.get_inbox();
  if (!entries) return std::nullopt;
  Load out{std::move(entries.value()), {}};
  for (const auto& key : target_keys(out.entries)) {
    auto target = client.get_tab(key);
    out.targets.emplace(key, target ? std::optional(target.value()) : std::nullopt);
  }
  return out;
}

gui::Task<void> run(gui::AsyncApp cx, api::ApiClient client, std::shared_ptr<gui::Receiver<std::monostate>> wake) {
  using changes::ChangeTopic;
  for (;;) {
    auto job = cx.background_spawn([client] { return load(client); });
    std::optional<Load> got = co_await job;
    if (got) {
      bool alive = cx.update([&](gui::App& app) {
        // The empty update is there for its side effect of notifying observers; it is skipped when
        // the store reports no change.
        if (state(app).store.store(std::move(got->entries), std::move(got->targets)))
          app.update_global<InboxState>([](InboxState&, gui::App&) {});
      });
      if (!alive) co_return;
    }
    auto topics = changes::wait_for_topics(cx, {ChangeTopic::Inbox, ChangeTopic::Tabs}, std::chrono::seconds(60));
    auto next = wake->recv();
    auto raced = gui::race(std::move(topics), std::move(next));
    auto woke = co_await raced;
    // Every sender gone: a newer watch took the inbox over (another root), so this one ends
    // instead of polling without a pause.
    if (woke.index() == 1 && !std::get<1>(woke)) co_return;
    // Drains wakes that piled up, so several finished writes cost one reload.
    while (wake->try_recv()) {
    }
  }
}

}  // namespace

// Created on first use, so readers need not wait for the watcher; until then the store is empty
// and there is no client.
InboxState& state(gui::App& cx) {
  if (!cx.has_global<InboxState>()) cx.set_global(InboxState{});
  return cx.global_mut<InboxState>();
}

gui::Task<void> watch(gui::App& cx, api::ApiClient client) {
  auto [tx, rx] = gui::channel<std::monostate>();
  auto& s = state(cx);
  s.store = InboxStore{};
  s.client = client;
  // Overwriting the sender drops the previous one. The older watcher ends once writes still
  // running have released their copies too.
  s.wake = std::move(tx);
  return cx.spawn([client, rx = std::make_shared<gui::Receiver<std::monostate>>(std::move(rx))](gui::AsyncApp acx) {
    return run(acx, client, rx);
  });
}

void spawn_call(gui::App& cx, InboxCall call) {
  auto& s = state(cx);
  if (!s.client) return;
  // Copied here because the background task must not touch the global. The wake follows failures
  // as well as successes.
  std::optional<gui::Sender<std::monostate>> wake = s.wake;
  cx.background_spawn([client = *s.client, call = std::move(call), wake] {
      auto r = std::visit(
          [&](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, DeliverNow>) return client.post_inbox_deliver(c.entry);
            else if constexpr (std::is_same_v<T, DiscardMessage>) return client.delete_inbox(c.entry, c.message);
            else return client.delete_inbox(c.entry, std::nullopt);
          },
          call);
      if (!r) std::fprintf(stderr, "corvex: inbox call failed: %s\n", r.error().message.c_str());
      if (wake) wake->send(std::monostate{});
    })
      .detach();
}

}  // namespace inbox
