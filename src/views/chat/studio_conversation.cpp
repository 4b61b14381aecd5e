/*
 * Shows one conversation as a page: a notice when there is none, an offer to switch when it is not
 * a chat, and otherwise its chat with actions for its first page. Summaries and dashboards are
 * handed in through the setters, while a loop started in `make` fetches the pages. Network calls
 * run as background jobs in coroutines, which hold the page weakly and write their results back
 * through `update`. `render` only reads this state, so each change that should show ends in
 * `notify`.
 */
#include "views/chat/studio_conversation.h"

#include "kit/controls.h"
#include "kit/theme.h"
#include "state/changes.h"
#include "views/dialogs/dialogs.h"
#include "views/ui/buttons.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"

#include <algorithm>
#include <chrono>

namespace views {
namespace {

using Self = gui::WeakEntity<StudioConversationPage>;

// The coroutine takes its arguments by value because it outlives the call that starts it. An empty
// result of the job means success; otherwise it carries the error message, which `render` shows
// below the notice.
gui::Task<void> switch_to_chat(Self self, gui::AsyncApp cx, api::ApiClient client, std::string id) {
  auto job = cx.background_spawn([client, id]() -> std::optional<std::string> {
    auto r = client.post_conversation_mode(id, true);
    if (r) return std::nullopt;
    return r.error().message;
  });
  std::optional<std::string> failed = co_await job;
  self.update(cx, [&](StudioConversationPage& p, gui::Context<StudioConversationPage>& c) {
    if (failed) {
      p.error = failed;
    } else {
      // Views may be held under either key, for the chat or for the agent, so both are given up
      // before the bump announces the change.
      if (p.hooks.forget_view) {
        p.hooks.forget_view("chat:" + id, c.app());
        p.hooks.forget_view("agent:" + id, c.app());
      }
      p.error.reset();
      changes::bump(changes::ChangeTopic::Conversations);
    }
    c.notify();
  });
}

// Compares time, path and name position by position, so the same pages in another order count as a
// change, while a difference in any other field does not.
bool same_pages(const std::vector<api::ConversationPage>& a, const std::vector<api::ConversationPage>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(a[i].last_at == b[i].last_at && a[i].mtime_ms == b[i].mtime_ms && a[i].path == b[i].path && a[i].name == b[i].name))
      return false;
  return true;
}

// Fetches once at the start and again after each wait, until the page is gone. A failed fetch
// keeps the pages already shown, and the next round tries again.
gui::Task<void> load_pages(Self self, gui::AsyncApp cx, api::ApiClient client, std::string id) {
  using namespace std::chrono_literals;
  while (true) {
    auto job = cx.background_spawn([client, id] { return client.get_conversation_pages(id); });
    auto answer = co_await job;
    bool alive = self.update(cx, [&](StudioConversationPage& p, gui::Context<StudioConversationPage>& c) {
      // An unchanged answer causes no redraw and does not raise `page_loads`, so that counter
      // tells how often the pages really changed.
      if (!answer || same_pages(p.pages, answer.value())) return;
      p.pages = std::move(answer.value());
      ++p.page_loads;
      c.notify();
    });
    // `update` reports whether the page still exists; without this check the loop would go on
    // fetching for a closed page.
    if (!alive) co_return;
    auto wait = changes::wait_for_topics(cx, {changes::ChangeTopic::Library}, std::chrono::duration_cast<gui::Duration>(60s));
    co_await wait;
  }
}

gui::Task<void> save_dashboard(Self self, gui::AsyncApp cx, api::ApiClient client, std::string id, std::string path) {
  auto job = cx.background_spawn([client, id, path] { return client.post_dashboards(id, path); });
  auto saved = co_await job;
  self.update(cx, [&](StudioConversationPage& p, gui::Context<StudioConversationPage>& c) {
    // Cleared on success and failure alike, otherwise `save_as_dashboard` would refuse every later
    // try.
    p.saving = false;
    if (saved) {
      p.dashboards.push_back(saved.value());
      // Remembered besides being added to the list, because the next list handed to
      // `set_dashboards` may not have it yet.
      p.saved_dashboard = saved.value();
      changes::bump(changes::ChangeTopic::Dashboards);
    } else if (p.hooks.notify) {
      p.hooks.notify(api::failure_text("Could not save the dashboard", saved.error()), c.app());
    }
    c.notify();
  });
}

// The centred box shared by both notices of `render`; without a button it ends after the text.
gui::AnyElement notice(gui::App& cx, const std::string& title, const std::string& text, std::optional<gui::AnyElement> button) {
  const auto& theme = kit::theme(cx);
  const auto& p = ui::pal();
  auto badge = gui::div().id("studio-notice-badge").size(ui::zpx(36)).flex_none().rounded(gui::px(9999)).bg(p.hover).flex()
                   .items_center().justify_center().child(ui::icon("comment", p.fg_subtle, 18 * ui::zoom()));
  auto box = gui::div().id("studio-notice").flex().flex_col().items_center().gap(ui::zpx(8)).p(ui::zpx(24))
                 .child(std::move(badge))
                 .child(gui::div().id("studio-notice-title").text_size(ui::zpx(15)).font_weight(gui::FontWeight::Semibold).child(title))
                 .child(gui::div().text_color(theme.muted_foreground).child(text));
  if (button) box = std::move(box).child(std::move(*button));
  return gui::AnyElement(std::move(box));
}

}  // namespace

gui::Entity<StudioConversationPage> StudioConversationPage::make(gui::App& app, api::ApiClient client,
                                                                 std::optional<std::string> conversation_id, StudioHooks hooks) {
  return app.new_entity<StudioConversationPage>([&](gui::Context<StudioConversationPage>& cx) {
    // The values are matched by position, so their order here has to follow the type's members.
    StudioConversationPage p{std::move(client), std::move(conversation_id), std::nullopt, false, std::nullopt,
                             std::move(hooks), std::nullopt, std::nullopt, {}, {}, std::nullopt, false, 0, {}};
    // Without an id there is nothing to fetch, and `pages` stays empty. This task is kept in the
    // page, unlike the one-off tasks below, which are detached.
    if (p.conversation_id)
      p.pages_task = cx.spawn([client = p.client, id = *p.conversation_id](Self s, gui::AsyncApp acx) {
        return load_pages(s, acx, client, id);
      });
    return p;
  });
}

// Takes the latest summary, or none, and keeps the chat view in step with it. The old summary is
// compared before it is replaced, since the view is dropped on a change between the two.
void StudioConversationPage::set_summary(std::optional<api::ConversationSummary> s, gui::Context<StudioConversationPage>& cx) {
  auto is_chat = [](const api::ConversationSummary& c) { return c.mode == api::ConversationMode::Chat; };
  // A conversation that went away or changed its mode gets a fresh chat when it is one again: the
  // chat view held so far belongs to what it was.
  if (summary && (!s || is_chat(*s) != is_chat(*summary))) {
    // `chat` is what `render` draws and `own_chat` is set only when the page made the view itself;
    // both go together, or the old view would stay alive.
    chat.reset();
    own_chat.reset();
  }
  // Only a summary once handed marks the page as seen: before that, an absent one is still on its
  // way (a conversation just started that the sidebar does not list yet), not gone.
  if (s) summary_seen = true;
  summary = std::move(s);
  // A view is made only when none is held, so repeated summaries of the same chat keep the one in
  // use.
  if (summary && summary->mode == api::ConversationMode::Chat && !chat && conversation_id) {
    // The hook's view comes first; the page makes its own when there is no hook or it returns
    // none.
    if (hooks.chat_view) chat = hooks.chat_view(*conversation_id, cx.app());
    if (!chat) {
      own_chat = chat::ChatView::make(cx.app(), client, *conversation_id, std::nullopt);
      chat = gui::AnyView(*own_chat);
    }
  }
  cx.notify();
}

void StudioConversationPage::open_as_chat(gui::Context<StudioConversationPage>& cx) {
  if (!conversation_id) return;
  // Id and client are copied into the task, which runs on detached; `switch_to_chat` brings the
  // result back to the page if it still exists.
  cx.spawn([client = client, id = *conversation_id](Self s, gui::AsyncApp acx) { return switch_to_chat(s, acx, client, id); })
      .detach();
}

void StudioConversationPage::ask_open_as_chat(gui::Window& w, gui::Context<StudioConversationPage>& cx) {
  if (!summary) return;
  // An idle agent has nothing to lose, so the switch starts without a question.
  if (summary->activity == api::AgentActivity::Idle) {
    open_as_chat(cx);
    return;
  }
  // Every activity other than idle and working is worded as waiting for the user.
  std::string doing = summary->activity == api::AgentActivity::Working ? "is working" : "is waiting for you";
  // The dialog's callback may run after the page is gone, so it holds the page weakly.
  Self self = cx.weak_entity();
  dialogs::confirm(w, cx.app(), "Restart the agent?",
                   gui::SharedString("The agent " + doing + ". Restarting stops what it is doing and drops any pending prompt."),
                   "Restart", [self](gui::Window&, gui::App& app) {
                     self.update(app, [](StudioConversationPage& p, gui::Context<StudioConversationPage>& c) { p.open_as_chat(c); });
                   });
}

void StudioConversationPage::set_dashboards(std::vector<api::Dashboard> list, gui::Context<StudioConversationPage>& cx) {
  if (saved_dashboard) {
    // Suppose dashboard 7 was just saved. A list of 3 and 5 becomes 3, 5, 7, so the button does
    // not fall back to saving; once a list has 7 itself, the remembered copy is dropped.
    bool listed = std::any_of(list.begin(), list.end(), [&](const api::Dashboard& d) { return d.id == saved_dashboard->id; });
    if (listed) saved_dashboard.reset();
    else list.push_back(*saved_dashboard);
  }
  // Compared after the saved one was added, so a list that lacks only that one causes no redraw.
  if (list == dashboards) return;
  dashboards = std::move(list);
  cx.notify();
}

void StudioConversationPage::save_as_dashboard(gui::Context<StudioConversationPage>& cx) {
  // `saving` blocks a second click until `save_dashboard` clears it.
  if (saving || pages.empty() || !conversation_id) return;
  saving = true;
  cx.notify();
  // The path is copied at the click, so pages that load during the save cannot change what is
  // saved.
  cx.spawn([client = client, id = *conversation_id, path = pages.front().path](Self s, gui::AsyncApp acx) {
      return save_dashboard(s, acx, client, id, path);
    }).detach();
}

// Finds the dashboard made from this conversation's first page, by conversation and source path.
// The pointer leads into `dashboards` and is good only until that list changes.
const api::Dashboard* StudioConversationPage::first_page_dashboard() const {
  if (pages.empty() || !conversation_id) return nullptr;
  for (const auto& d : dashboards)
    if (d.conversation_id == conversation_id && d.source_path == pages.front().path) return &d;
  return nullptr;
}

// Takes the first case that fits: nothing to show, not a chat, or a chat. The first two return
// early, so the page actions appear only below them.
gui::AnyElement StudioConversationPage::render(gui::Window&, gui::Context<StudioConversationPage>& cx) {
  const auto& theme = kit::theme(cx.app());
  auto page = gui::div().id("studio-conversation").flex().flex_col().size_full().bg(theme.background).text_color(theme.foreground);
  page = std::move(page).child(gui::div().id("studio-title").flex().items_center().h(ui::zpx(40)).pl(ui::zpx(48)).pr(ui::zpx(16))
                                   .child(summary ? summary->title : std::string("Conversation")));
  // An id whose summary has not arrived yet passes this test, so the page shows its title and
  // waits instead of asking for a pick.
  if (!summary && (!conversation_id || summary_seen)) {
    return gui::AnyElement(std::move(page).child(notice(cx.app(), "Pick a conversation", "Choose one on the left, or start a new one.", {})));
  }
  if (summary && summary->mode != api::ConversationMode::Chat) {
    Self self = cx.weak_entity();
    auto button = kit::Button("open-as-chat", "Open as chat")
                      .variant(kit::ButtonVariant::Primary)
                      .on_click([self](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                        if (auto p = self.upgrade())
                          p->update(app, [&](StudioConversationPage& me, gui::Context<StudioConversationPage>& c) {
                            me.ask_open_as_chat(w, c);
                          });
                      })
                      .build(cx.app());
    page = std::move(page).child(notice(cx.app(), "This conversation is not a chat yet",
                                        "It was started another way. Open it as a chat to continue here.", std::move(button)));
    if (error) page = std::move(page).child(gui::div().id("studio-error").px_(ui::zpx(16)).text_color(theme.danger).child(*error));
    return gui::AnyElement(std::move(page));
  }
  if (!pages.empty()) {
    Self self = cx.weak_entity();
    auto row = gui::div().id("studio-page-actions").flex().items_center().gap(ui::zpx(8)).px_(ui::zpx(16)).pb(ui::zpx(8));
    auto open = ui::button("studio-page-open", "open", "Open", ui::ButtonStyle::Outlined);
    open.on_click([self](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
      auto p = self.upgrade();
      if (!p) return;
      // The page is read again at the click, since its pages may have changed since the button was
      // drawn; `front` needs a list that is not empty.
      const auto& me = p->read(app);
      if (me.hooks.open_page && me.conversation_id && !me.pages.empty()) me.hooks.open_page(*me.conversation_id, me.pages.front(), w, app);
    });
    row.child(std::move(open));
    if (const api::Dashboard* d = first_page_dashboard()) {
      auto go = ui::button("studio-page-dashboard", "dashboard", "Open dashboard", ui::ButtonStyle::Outlined);
      // The id is copied because `d` may no longer be valid when the click comes.
      go.on_click([self, id = d->id](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
        auto p = self.upgrade();
        if (p && p->read(app).hooks.open_dashboard) p->read(app).hooks.open_dashboard(id, w, app);
      });
      row.child(std::move(go));
    } else {
      auto save = ui::button("studio-page-save", "dashboard", "Save as dashboard", ui::ButtonStyle::Outlined);
      // This only dims the button; a click during a save still arrives and is turned away by
      // `save_as_dashboard`.
      if (saving) save.opacity(0.5f);
      save.on_click([self](const gui::ClickEvent&, gui::Window&, gui::App& app) {
        self.update(app, [](StudioConversationPage& me, gui::Context<StudioConversationPage>& c) { me.save_as_dashboard(c); });
      });
      row.child(std::move(save));
    }
    page = std::move(page).child(std::move(row));
  }
  // A flex child does not shrink below its content by default; the zero minimum height lets the
  // chat fit the space left instead of pushing past the page.
  if (chat) page = std::move(page).child(gui::div().flex_1().min_h(gui::px(0)).child(*chat));
  return gui::AnyElement(std::move(page));
}

}  // namespace views
