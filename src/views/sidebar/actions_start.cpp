// The sidebar's start actions: draft spaces, free terminals, shell and agent tabs, and the
// conversation helpers of its menus.
#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "gui/window.h"
#include "kit/root.h"
#include "state/changes.h"
#include "views/sidebar/actions.h"
#include "views/sidebar/open.h"
#include "views/sidebar/render_parts.h"
#include "state/shell_prefs.h"
#include "views/sidebar/feeds.h"
#include "views/sidebar/queries.h"
#include "views/sidebar/requests.h"
#include "views/sidebar/tabs.h"
#include "views/workbench/texts.h"
#include "state/lookups.h"

namespace sidebar {

namespace {

using changes::ChangeTopic;

// One hub job whose failure is shown in the hub's own words, or in `wording`'s; `failed` then
// hears of it too.
template <class T>
void spawn_plain(Sidebar& s, std::function<api::Result<T>(const api::ApiClient&)> job,
                 std::function<void(T, Sidebar&, gui::Window&, gui::Context<Sidebar>&)> apply, gui::Window& window,
                 gui::Context<Sidebar>& cx, std::function<void(gui::App&)> failed = {},
                 std::function<std::string(const api::Failure&)> wording = {}) {
  // The client is captured by value, so the job does not read the sidebar from the background
  // thread while the main thread may be changing it.
  auto work = std::make_shared<gui::Task<api::Result<T>>>(cx.background_spawn([client = s.client, job = std::move(job)] { return job(client); }));
  // Only the id crosses the wait: the window reference may be dead by the time the hub answers, so
  // the window is looked up again then.
  const gui::WindowId window_id = window.id();
  cx.spawn([work, window_id, apply = std::move(apply), failed = std::move(failed), wording = std::move(wording)](
                gui::WeakEntity<Sidebar> self, gui::AsyncApp acx) -> gui::Task<void> {
      // The task is moved into the coroutine's own frame and awaited there, which makes `work`
      // single use: nothing may await it a second time.
      auto answer = std::move(*work);
      api::Result<T> result = co_await answer;
      gui::App* app = acx.app();
      // With the application gone there is nobody to tell, so neither the notice nor `failed`
      // runs.
      if (!app) co_return;
      app->update_window(window_id, [&](gui::Window& w, gui::App& a) {
        self.update(a, [&](Sidebar& me, gui::Context<Sidebar>& c) {
          if (!result) {
            kit::push_notification(w, c.app(), gui::SharedString(wording ? wording(result.error()) : result.error().message));
            return;
          }
          apply(std::move(*result), me, w, c);
          data_changed(me);  // a step may edit what the rows show
        });
      });
      // Called outside the window update on purpose: the caller hears of a failed job even when
      // the window or the sidebar has closed meanwhile and no notice could be shown.
      if (!result && failed) failed(*app);
    }).detach();
}

// Strips ASCII blanks from both ends; text of blanks alone becomes empty, which agent_prompt_text
// relies on to tell a missing prompt from a real one.
std::string trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// True for a "mode" that is the string "chat" and nothing else: absent options, an absent mode or
// a mode of another type all mean the terminal way of sending the prompt.
bool chat_mode(const std::optional<json::Value>& options) {
  if (!options) return false;
  const json::Value* mode = options->find("mode");
  return mode && mode->is_string() && mode->as_string() == "chat";
}

// The part after the last slash: "/tmp/shot.png" gives "shot.png", a path without a slash comes
// back whole, and one ending in a slash gives an empty name.
std::string file_name(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Text outside the plain word characters is single-quoted, so a value from the hub can never
// become shell syntax in a command the user pastes.
std::string shell_word(std::string_view v) {
  // An empty value must not count as plain: all_of is true for an empty range, and returning
  // nothing would make the argument vanish from the command instead of standing there as ''.
  const bool plain = !v.empty() && std::all_of(v.begin(), v.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == ':' ||
           c == '@' || c == '-' || c == '/' || c == '=' || c == '+';
  });
  if (plain) return std::string(v);
  std::string out = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  for (char c : v) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}


void start_draft_space(Sidebar& s, std::optional<std::string> folder, std::optional<std::string> workspace, gui::Window& w,
                       gui::Context<Sidebar>& cx) {
  // Settled before the job starts and then copied into both steps, so the request and the
  // placeholder row agree on the workspace even if the user switches to another one while the hub
  // works.
  if (!workspace) workspace = s.workspace_id;
  spawn_plain<api::DraftStarted>(
      s, [workspace, folder](const api::ApiClient& c) { return c.post_draft_spaces(workspace, folder); },
      [workspace](api::DraftStarted started, Sidebar& me, gui::Window&, gui::Context<Sidebar>& c) {
        refresh_after_change(me, c);
        api::SpaceSummary provisional = api::SpaceSummary::draft_placeholder(started.id, started.tab);
        // The listing shown: in the view of all workspaces, the draft's workspace's (the first
        // when that one is not listed), so the space has its name before the reload brings it.
        api::SpaceListing* shown = me.listing ? &*me.listing : nullptr;
        if (me.all_workspaces) {
          shown = me.workspace_listings.empty() ? nullptr : &me.workspace_listings.front().listing;
          for (auto& w : me.workspace_listings)
            if (workspace && w.workspace_id == *workspace) shown = &w.listing;
        }
        if (shown) {
          shown->ungrouped.push_back(provisional);
          // The tree follows the listing's order when it has one: the new space goes last in it.
          if (!shown->order.empty()) shown->order.push_back(started.id);
        }
        open_space(me, started.id, started.tab.id, std::nullopt, std::nullopt, c);
        c.notify();
      },
      w, cx);
}

// The job runs in the background but returns a closure for the main thread, so everything that
// touches the sidebar sits in that closure, which carries just the id by value. The id is the one
// the hub answers with, not `draft_id`.
void keep_draft(Sidebar& s, const std::string& draft_id, gui::Window& w, gui::Context<Sidebar>& cx) {
  spawn_apply_request(
      s,
      [draft_id](const api::ApiClient& c) -> api::Result<ApplyStep> {
        auto kept = c.post_space_keep(draft_id);
        if (!kept) return kept.take_error();
        return ApplyStep([id = kept->id](Sidebar& me, gui::Window&, gui::Context<Sidebar>& c2) {
          // Recorded after the hub has accepted, so a failed keep leaves the set as it was.
          me.draft_space_ids.insert(id);
          refresh_after_change(me, c2);
          open_space(me, id, std::nullopt, std::nullopt, std::nullopt, c2);
        });
      },
      "Not kept", w, cx);
}

void adopt_draft(Sidebar& s, const std::string& draft_id, gui::Window& w, gui::Context<Sidebar>& cx) {
  // The draft's own id goes in before the request leaves, unlike in keep_draft, which waits for
  // the answer and records the hub's id.
  s.draft_space_ids.insert(draft_id);
  spawn_apply_request(
      s,
      [draft_id](const api::ApiClient& c) -> api::Result<ApplyStep> {
        auto opened = c.post_space_draft_adopt(draft_id);
        if (!opened) return opened.take_error();
        // The id in the answer is that of the existing space, and that space is opened rather than
        // the draft.
        return ApplyStep([id = opened->id](Sidebar& me, gui::Window&, gui::Context<Sidebar>& c2) {
          refresh_after_change(me, c2);
          open_space(me, id, std::nullopt, std::nullopt, std::nullopt, c2);
        });
      },
      "Not opened", w, cx);
}

void new_terminal(Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) {
  spawn_plain<api::FreeTerminal>(
      s, [](const api::ApiClient& c) { return c.post_terminals_default(); },
      [](api::FreeTerminal made, Sidebar& me, gui::Window&, gui::Context<Sidebar>& c) {
        // Free terminals have a topic of their own, so this moves Terminals and does not go
        // through refresh_after_change, which moves the workspaces topic.
        changes::bump(ChangeTopic::Terminals);
        // The id is copied out first because the next line moves `made` into the list; reading
        // made.id after that would give a moved-from string.
        const std::string id = made.id;
        me.terminals.push_back(std::move(made));
        open_target(me, state::page::FreeTerminal{id}, c);
      },
      w, cx);
}

void new_tab_in_space(Sidebar& s, const api::SpaceSummary& space, gui::Window& w, gui::Context<Sidebar>& cx) {
  // Both steps take a copy of the space's id, since the caller's `space` reference need not live
  // until the answer arrives.
  spawn_plain<api::TabSummary>(
      s, [id = space.id](const api::ApiClient& c) { return c.post_space_tab(id, api::NewTabKind::Shell); },
      [space_id = space.id](api::TabSummary tab, Sidebar& me, gui::Window&, gui::Context<Sidebar>& c) {
        refresh_after_change(me, c);
        open_space(me, space_id, tab.id, std::nullopt, std::nullopt, c);
      },
      w, cx);
}

// A prompt of blanks with two images gives "Look at the attached images."; the same prompt without
// images gives an empty string, which start_agent takes as nothing to send. A prompt with real
// text is sent without a word about its images.
std::string agent_prompt_text(const AgentInput& input) {
  std::string text = trim(input.prompt);
  if (text.empty() && !input.images.empty())
    text = input.images.size() == 1 ? "Look at the attached image." : "Look at the attached images.";
  return text;
}

namespace {

// Looks at the ungrouped top-level spaces alone, not inside groups or at child spaces, and the
// first match wins. The pointer leads into `listing` and goes stale once that list changes, which
// is why start_agent copies the space at once.
const api::SpaceSummary* brain_of(const api::SpaceListing& listing) {
  for (const api::SpaceSummary& sp : listing.ungrouped)
    if (sp.kind == api::SpaceKind::Brain) return &sp;
  return nullptr;
}

// Where a conversation started without a space goes: the brain of the workspace shown. The
// General view shows every workspace: when the one it was opened from has no brain, the first
// workspace that has one takes it.
const api::SpaceSummary* default_agent_space(const Sidebar& s) {
  if (s.listing)
    if (const api::SpaceSummary* brain = brain_of(*s.listing)) return brain;
  // Outside the General view there is no fallback: a shown workspace without a brain means no
  // space, and start_agent then makes nothing.
  if (!s.all_workspaces) return nullptr;
  for (const WorkspaceListing& wl : s.workspace_listings)
    if (const api::SpaceSummary* brain = brain_of(wl.listing)) return brain;
  return nullptr;
}

}  // namespace

void start_agent(Sidebar& s, std::optional<api::SpaceSummary> space, std::optional<AgentInput> input, bool open,
                 std::optional<json::Value> options, gui::Window& w, gui::Context<Sidebar>& cx,
                 std::function<void(gui::App&)> failed) {
  if (!space)
    if (const api::SpaceSummary* brain = default_agent_space(s)) space = *brain;
  if (!space) {
    // This call happens before start_agent returns and without a notice, so a caller's `failed`
    // must cope with running at once as well as later.
    if (failed) failed(cx.app());
    return;
  }
  const bool chat = chat_mode(options);
  const std::string space_id = space->id;
  spawn_plain<api::TabSummary>(
      s,
      [space_id, input, options, chat](const api::ApiClient& c) -> api::Result<api::TabSummary> {
        // The tab is made first because the prompt needs its id or its conversation. Once it
        // exists, an error from a later step still counts as a failed start: the notice and
        // `failed` run, and the step that opens the tab is skipped.
        auto tab = c.post_space_tab_agent(space_id, options);
        if (!tab) return tab.take_error();
        if (!input) return tab;
        const std::string text = agent_prompt_text(*input);
        // A tab without panes, or whose first pane has no conversation, yields nothing here and
        // falls through to the terminal way, even when chat was asked for.
        const std::optional<std::string> conversation = tab->panes.empty() ? std::nullopt : tab->panes.front().conversation_id;
        if (chat && conversation) {
          std::vector<api::AttachmentRef> files;
          for (const std::string& p : input->images) files.push_back({p, file_name(p)});
          // With neither text nor images there is no message to post, and the fresh tab alone is
          // the result.
          if (text.empty() && files.empty()) return tab;
          if (auto r = c.post_conversation_chat_message(*conversation, text, files); !r) return r.take_error();
          return tab;
        }
        // In the terminal each image path is sent as an input of its own before the text, with the
        // last argument false where the text has true. The pause follows every image, the last
        // included, so three images put 1.2 seconds before the text. It blocks this background
        // job, not the interface.
        for (const std::string& p : input->images) {
          if (auto r = c.post_tab_input(tab->id, p, false); !r) return r.take_error();
          std::this_thread::sleep_for(std::chrono::milliseconds(400));
        }
        // Empty here means there were no images either, as agent_prompt_text supplies a sentence
        // when there are some.
        if (!text.empty())
          if (auto r = c.post_tab_input(tab->id, text, true); !r) return r.take_error();
        return tab;
      },
      [space_id, open](api::TabSummary tab, Sidebar& me, gui::Window&, gui::Context<Sidebar>& c) {
        // The reload is asked for before `open` is looked at, so a tab started in the background
        // still gets its row while the sidebar stays where it is.
        changes::bump(ChangeTopic::Workspaces);
        me.request_reload();
        if (!open) return;
        std::optional<std::string> conversation = tab.panes.empty() ? std::nullopt : tab.panes.front().conversation_id;
        open_space(me, space_id, tab.id, std::nullopt, conversation, c);
      },
      w, cx, std::move(failed));
}

namespace {

// Carries a failed refresh inside a successful result. Returned as an error it would make
// spawn_plain skip the apply step, and the section would not be reloaded. At most one of `failure`
// and `refused` is set.
struct SpaceRefresh {
  std::optional<api::Failure> failure;
  std::optional<std::string> refused;  // the forge's own words
  FeedApply reload;
};

}  // namespace

void refresh_space_pull_requests(Sidebar& s, const std::string& space_id, const std::string& space_name, gui::Window& w,
                                 gui::Context<Sidebar>& cx) {
  // Scope, time and mode are read here on the main thread, because the job has no context to ask.
  // The same scope goes back in with the answer, so it is stored for the view it was fetched for,
  // not the one shown by then.
  const FeedScope scope = feed_scope(s);
  const FeedContext context{cx.app().now(), state::app_mode::current()};
  spawn_plain<SpaceRefresh>(
      s,
      [space_id, scope, context](const api::ApiClient& c) -> api::Result<SpaceRefresh> {
        SpaceRefresh out;
        auto r = c.post_space_pull_requests_refresh(space_id);
        // Two ways to fail: the request itself did not succeed, or the hub answered and passes on
        // the forge's refusal in `error`.
        if (!r) out.failure = r.error();
        else if (r->error) out.refused = *r->error;
        // The section reloads after either outcome, without its refreshing look.
        out.reload = feed_config("pull requests").fetch(c, scope, context);
        return out;
      },
      [space_name, scope](SpaceRefresh done, Sidebar& me, gui::Window& win, gui::Context<Sidebar>& c) {
        if (done.failure) kit::push_notification(win, c.app(), gui::SharedString("Could not refresh " + space_name + ": " + done.failure->message));
        else if (done.refused) kit::push_notification(win, c.app(), gui::SharedString("Could not refresh " + space_name + ": " + *done.refused));
        // An empty reload step means there is nothing to store, and calling an empty std::function
        // would throw.
        if (done.reload) store_feed_answer(me, scope, done.reload, c);
        changes::bump(ChangeTopic::Workspaces);
        me.request_reload();
        c.notify();
      },
      w, cx);
}

void split_pane(Sidebar& s, const api::TabSummary& tab, const std::string& pane_id, bool down, gui::Window& w, gui::Context<Sidebar>& cx) {
  std::vector<std::string> before;
  // The pane ids from before the split are what identifies the new one: with p1 and p2 before and
  // p1, p3, p2 in the answer, p3 is picked wherever it stands. Should several be new, the first is
  // taken.
  for (const api::PaneSummary& p : tab.panes) before.push_back(p.id);
  spawn_plain<api::TabSummary>(
      s, [tab_id = tab.id, pane_id, down](const api::ApiClient& c) {
        return tabs::open_pane(c, tab_id, pane_id, down ? api::SplitDirection::Down : api::SplitDirection::Right);
      },
      [before](api::TabSummary answer, Sidebar& me, gui::Window&, gui::Context<Sidebar>& c) {
        std::optional<api::PaneSummary> fresh;
        for (const api::PaneSummary& p : answer.panes)
          if (std::find(before.begin(), before.end(), p.id) == before.end()) {
            fresh = p;
            break;
          }
        refresh_after_change(me, c);
        // The pointer leads to the local `fresh` and holds for the length of this call.
        open_space_by_id(me, answer, fresh ? &*fresh : nullptr, c);
      },
      w, cx, {}, views::workbench::split_failure_text);
}

void open_conversation(Sidebar& s, const api::ConversationSummary& conversation, gui::Context<Sidebar>& cx) {
  if (!find_space(s, conversation.space_id)) return;
  open_space(s, conversation.space_id, std::nullopt, std::nullopt, conversation.id, cx);
}

void copy_resume_command(Sidebar& s, const api::ConversationSummary& conversation, gui::Window& w, gui::Context<Sidebar>& cx) {
  auto work = std::make_shared<gui::Task<bool>>(cx.background_spawn([client = s.client] {
    auto prefs = client.get_preferences();
    // Unreadable preferences count as not launching directly, so the command falls back to the
    // "seats run" form.
    return prefs && prefs->launches_directly();
  }));
  const gui::WindowId window_id = w.id();
  // The conversation is copied because the menu's reference may be gone after the wait. The
  // sidebar itself is not used, so the copy still happens if it has closed, as long as the window
  // is there.
  cx.spawn([work, window_id, conversation](gui::WeakEntity<Sidebar>, gui::AsyncApp acx) -> gui::Task<void> {
      auto answer = std::move(*work);
      const bool direct = co_await answer;
      gui::App* app = acx.app();
      if (!app) co_return;
      app->update_window(window_id, [&](gui::Window&, gui::App& a) { copy_text(a, conversation::resume_command(conversation, direct)); });
    }).detach();
}

}  // namespace sidebar

namespace conversation {

// Seat "claude:work" with session "abc" gives "claude --resume abc" when direct and "seats run
// claude:work --resume abc" otherwise. A seat without a colon is used whole, since substr up to
// npos takes the entire string.
std::string resume_command(const api::ConversationSummary& c, bool direct) {
  if (direct) {
    const std::string agent = c.seat.substr(0, c.seat.find(':'));
    return sidebar::shell_word(agent) + " --resume " + sidebar::shell_word(c.agent_session_id);
  }
  return "seats run " + sidebar::shell_word(c.seat) + " --resume " + sidebar::shell_word(c.agent_session_id);
}

}  // namespace conversation
