#pragma once
// The sidebar's fourteen background feeds. Each is one long-lived task on the main thread that
// fetches on the background executor and stores the answer in the sidebar; it fetches again when
// its period has passed since the last store, when the sum of its change topics' counters moved
// since the request started, or when the sidebar's scope changed (checked every 250 ms). An answer
// fetched for a scope the user has left is dropped and fetched again at once.
#include <chrono>
#include <functional>
#include <string_view>
#include <vector>

#include "gui/app.h"
#include "state/changes.h"
#include "views/sidebar/state.h"

namespace sidebar {

inline constexpr gui::Duration kFeedTick = std::chrono::milliseconds(250);
inline constexpr gui::Duration kFeedPeriod = std::chrono::seconds(60);
inline constexpr gui::Duration kRunningPeriod = std::chrono::seconds(5);

// What a fetch knows besides the scope: when its cycle started and the app mode then.
struct FeedContext {
  gui::Instant started{};
  api::AppMode mode = api::AppMode::Dev;
};

// Applies a fetched answer to the sidebar (inside an update, after the scope check); true when
// it changed what the sidebar holds.
using FeedApply = std::function<bool(Sidebar&)>;

struct FeedConfig {
  std::string_view name;
  std::vector<changes::ChangeTopic> topics;
  gui::Duration period = kFeedPeriod;
  // Runs on the background executor; hub calls block inside it.
  std::function<FeedApply(const api::ApiClient&, const FeedScope&, const FeedContext&)> fetch;
};

// The fourteen feeds in the order the sidebar starts them: preferences, heavy, updates, vault,
// documents, dashboards, further workspaces, issues, discovery, shell agents, terminals, pull
// requests, pipeline, running.
const std::vector<FeedConfig>& feed_configs();
const FeedConfig& feed_config(std::string_view name);

// The loop of one feed; ends when the sidebar is gone.
gui::Task<void> run_feed(gui::WeakEntity<Sidebar> self, gui::AsyncApp cx, FeedConfig config);

// The common frame of a store: applies the answer only when the scope is still the one it was
// fetched for; when that changed the stored data, rebuilds the agent index and redraws. Returns
// the scope now.
FeedScope store_feed_answer(Sidebar& sidebar, const FeedScope& fetched_for, const FeedApply& apply,
                            gui::Context<Sidebar>& cx);


}  // namespace sidebar
