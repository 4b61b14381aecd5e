/*
 * Draws one notice card and carries the user's input on it to the agent or to the owning stack.
 * Every render looks the agent up in the sidebar by `key` again and derives title, place, command
 * and controls from what it finds, so the card holds no copy of the agent's record. Allow, Deny
 * and Send run a request in the background, kept in `action_`, and its outcome returns through
 * apply_action_result. A drag goes through press, drag and release, which share press_time,
 * drag_offset and dragged. Calls into the stack are deferred, so they run after the card's own
 * handler and not inside it.
 */
#include "views/notices/card.h"

#include <algorithm>
#include <cmath>

#include "gui/window.h"
#include "state/agent_status.h"
#include "state/workbench/titles.h"
#include "views/notices/stack.h"
#include "views/sidebar/app_tables.h"
#include "views/sidebar/state.h"
#include "views/sidebar/tree_folds.h"
#include "views/ui/buttons.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/location_chips.h"
#include "views/ui/status.h"

namespace notices {
namespace {

using Self = gui::WeakEntity<NoticeCard>;

// An empty string counts as blank too, because all_of is true for an empty range.
bool blank_text(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

// At most one pointer is set, and neither when the agent is gone. Both point into the sidebar's
// own vectors, so use them at once and don't store them across a sidebar change.
struct Agent {
  const api::ConversationSummary* conversation = nullptr;
  const api::ShellAgent* shell = nullptr;
};

// A key is a conversation id or a pane id. Conversations are searched first, so one wins if both
// should match. The loops must bind by reference, since the address of the element is returned.
Agent find_agent(const sidebar::Sidebar& sb, const std::string& key) {
  Agent a;
  for (const auto& c : sb.conversations)
    if (c.id == key) {
      a.conversation = &c;
      return a;
    }
  for (const auto& s : sb.shell_agents)
    if (s.pane_id == key) {
      a.shell = &s;
      return a;
    }
  return a;
}

// Collects the flattened spaces of each workspace for space_location. With all workspaces shown
// the list comes from workspace_listings alone; otherwise the current workspace comes first, if it
// has a listing, and the others follow.
std::vector<WorkspaceSpaces> workspace_spaces(const sidebar::Sidebar& sb) {
  auto name_of = [&](const std::string& id) {
    for (const auto& w : sb.workspaces)
      if (w.id == id) return w.name;
    // An id without a workspace record keeps its entry, only with an empty name.
    return std::string();
  };
  std::vector<WorkspaceSpaces> out;
  auto add = [&](const std::string& id, const api::SpaceListing& listing) {
    out.push_back(WorkspaceSpaces{id, name_of(id), flatten_spaces(listing)});
  };
  if (sb.all_workspaces) {
    for (const auto& l : sb.workspace_listings) add(l.workspace_id, l.listing);
    return out;
  }
  if (sb.workspace_id && sb.listing) add(*sb.workspace_id, *sb.listing);
  for (const auto& l : sb.other_workspace_listings) add(l.workspace_id, l.listing);
  return out;
}

// The parameters are taken by value because the coroutine outlives the call that starts it. Only
// `call` runs in the background; the card is touched after the co_await, through a weak handle
// that doesn't keep it alive during the request.
gui::Task<void> run_action(Self self, gui::AsyncApp cx, std::function<std::optional<std::string>()> call) {
  auto job = cx.background_spawn([call] { return call(); });
  std::optional<std::string> error = co_await job;
  self.update(cx, [&](NoticeCard& c, gui::Context<NoticeCard>& ccx) { c.apply_action_result(error, ccx); });
}

// Success becomes an empty optional and failure its message, which is the form apply_action_result
// expects.
template <class R>
std::optional<std::string> error_of(const R& r) {
  if (r) return std::nullopt;
  return r.error().message;
}

}  // namespace

gui::Entity<NoticeCard> NoticeCard::make(gui::App& app, const NoticeEntry& entry, gui::Entity<sidebar::Sidebar> sidebar,
                                         api::ApiClient client, gui::WeakEntity<NoticeStack> stack, OpenAgent open) {
  return app.new_entity<NoticeCard>([&](gui::Context<NoticeCard>& cx) {
    NoticeCard card(entry.agent, entry.needs_you, sidebar, std::move(client));
    card.stack = std::move(stack);
    card.open_ = std::move(open);
    // The subscriptions below are owned by the card, so their callbacks hold it weakly; a strong
    // handle would make the card keep itself alive.
    Self self = cx.weak_entity();
    card.reply = kit::TextEditor::make(cx.app(), entry.needs_you ? kit::EditorOptions::input("Reply…") : kit::EditorOptions::input("Send it a message…"));
    card.reply_events_ = cx.app().subscribe_entity<kit::EditorEvent>(card.reply->id(), [self](gui::App& a, const kit::EditorEvent& e) {
      self.update(a, [&](NoticeCard& me, gui::Context<NoticeCard>& c) {
        // Enter sends; any other editor event just redraws, because the look of the Send button
        // and of the field's border depends on the editor's text and focus.
        if (e.kind == kit::EditorEvent::Kind::Enter) me.send_reply(c);
        else c.notify();
      });
    });
    // The title, place and summary are read from the sidebar during render, so a change there has
    // to redraw the card.
    card.sidebar_changes_ = cx.app().observe_entity(sidebar.id(), [self](gui::App& a) {
      self.update(a, [](NoticeCard&, gui::Context<NoticeCard>& c) { c.notify(); });
    });
    return card;
  });
}

bool NoticeCard::reply_focused(const gui::Window& w, gui::App& cx) const {
  return reply && reply->read(cx).focus_handle().is_focused(w);
}

// The card can't remove itself; it asks the stack to. The key is copied into the deferred call
// because the card may no longer exist when that runs. If the stack is gone, nothing happens.
void NoticeCard::dismiss(gui::Context<NoticeCard>& cx) {
  auto s = stack.upgrade();
  if (!s) return;
  std::string k = key;
  cx.app().defer([s = *s, k](gui::App& app) {
    s.update(app, [&](NoticeStack& st, gui::Context<NoticeStack>& scx) { st.dismiss(k, scx); });
  });
}

// On success `busy` stays set, so a card still visible on its way out takes no second reply and
// its Allow and Deny stay inert. Only a failure clears it, to let the user try again.
void NoticeCard::apply_action_result(const std::optional<std::string>& failure, gui::Context<NoticeCard>& cx) {
  if (!failure) {
    dismiss(cx);
    return;
  }
  busy = false;
  error = *failure;
  cx.notify();
}

// The text stays in the editor, so after a failure it can be sent again unchanged. Blank text and
// a request already under way are both ignored, which lets the Enter key and the Send button call
// this without checks of their own.
void NoticeCard::send_reply(gui::Context<NoticeCard>& cx) {
  if (!reply) return;
  std::string text = reply->read(cx.app()).text();
  if (blank_text(text) || busy) return;
  busy = true;
  error.reset();
  cx.notify();
  // The request works on copies of the client, key and text and so never reads the card from the
  // background.
  action_ = cx.spawn([client = client, k = key, text](Self s, gui::AsyncApp acx) {
    return run_action(s, acx, [client, k, text] { return error_of(client.post_tab_input(k, text, true)); });
  });
}

// Answers in one of two ways. A pending permission part is answered by its id through the chat;
// with anything else, a pending question included, the prompt is answered by a key press in the
// agent's tab.
void NoticeCard::answer(bool allow, gui::Context<NoticeCard>& cx) {
  busy = true;
  error.reset();
  cx.notify();
  std::function<std::optional<std::string>()> call;
  if (const auto* p = pending ? std::get_if<api::ChatPermissionPart>(&*pending) : nullptr) {
    call = [client = client, k = key, id = p->id, allow] {
      return error_of(client.post_conversation_chat_answers(k, id, allow, std::nullopt));
    };
  } else {
    call = [client = client, k = key, allow] {
      // Allow sends {"key": "1"} and Deny sends {"key": "escape"}. The agent's key is
      // percent-encoded because it forms one segment of the path.
      json::Value body = json::Value::object({{"key", json::Value(std::string(allow ? "1" : "escape"))}});
      return error_of(client.send_json("POST", "/api/tabs/" + api::percent_encode(k) + "/input", body));
    };
  }
  action_ = cx.spawn([call](Self s, gui::AsyncApp acx) { return run_action(s, acx, call); });
}

// Starts a possible drag. Nothing counts as dragged yet, so a press that is released in place
// still ends as a click.
void NoticeCard::press(gui::Point<gui::Pixels> at, gui::Context<NoticeCard>& cx) {
  press_time = cx.app().now();
  drag_offset = DragStep{};
  press_position = at;
  // Reset here and not in release, because the click that follows a release reads it to tell a
  // drag from a click.
  dragged = false;
  if (auto s = stack.upgrade())
    cx.app().defer([s = *s](gui::App& app) {
      s.update(app, [](NoticeStack& st, gui::Context<NoticeStack>& scx) { st.begin_drag(scx); });
    });
}

void NoticeCard::drag(gui::Point<gui::Pixels> at, bool left_held, gui::Context<NoticeCard>& cx) {
  // A button let go unnoticed, a move without a press and a card already thrown out must not move
  // it.
  if (swiped || !left_held || !press_time) return;
  float z = ui::zoom();
  // Distances are always taken from the press position and brought back to 100 % zoom, so a swipe
  // takes the same gesture at every zoom: 30 pixels at zoom 1.5 count as 20.
  float dx = (at.x.value - press_position.x.value) / z;
  float dy = (at.y.value - press_position.y.value) / z;
  // The axis found so far is passed in along with the whole distance, not the distance since the
  // last move.
  DragStep step = drag_step(drag_offset.axis, dx, dy);
  if (step.axis == DragAxis::Undecided) return;
  dragged = true;
  // Redraws when the axis is first decided and then only after a change of at least 1 against the
  // stored offset. Small moves add up: with 0 stored, offsets of 0.4 and 0.8 are skipped and 1.2
  // is taken.
  if (drag_offset.axis == DragAxis::Undecided || std::fabs(step.x - drag_offset.x) >= 1 ||
      std::fabs(step.y - drag_offset.y) >= 1) {
    drag_offset = step;
    cx.notify();
  }
}

void NoticeCard::release(gui::Context<NoticeCard>& cx) {
  // Emptying press_time makes a second call do nothing, so the stack gets one end_drag for each
  // press even though two mouse-up handlers lead here.
  auto start = std::exchange(press_time, std::nullopt);
  if (!start) return;
  // This comes before the axis check because press called begin_drag for a plain click as well,
  // and the two calls must balance.
  if (auto s = stack.upgrade())
    cx.app().defer([s = *s](gui::App& app) {
      s.update(app, [](NoticeStack& st, gui::Context<NoticeStack>& scx) { st.end_drag(scx); });
    });
  if (drag_offset.axis == DragAxis::Undecided) return;
  bool horizontal = drag_offset.axis == DragAxis::Horizontal;
  float d = horizontal ? drag_offset.x : drag_offset.y;
  // The time runs from the press, not from the first movement, so holding the card still before a
  // flick counts too.
  float ms = std::chrono::duration<float, std::milli>(cx.app().now() - *start).count();
  // The card stays. drag_offset keeps its last value until the next press; the empty press_time is
  // what says that the drag is over.
  if (!swipes_out(d, ms)) {
    cx.notify();
    return;
  }
  // Keeps the direction and the last offset for the way out. Once `swiped` is set, drag ignores
  // further moves.
  swiped = horizontal ? Swipe::Right : Swipe::Down;
  swipe_offset = drag_offset;
  dismiss(cx);
  cx.notify();
}

gui::AnyElement NoticeCard::render(gui::Window& w, gui::Context<NoticeCard>& cx) {
  const auto& sb = sidebar.read(cx.app());
  Agent agent = find_agent(sb, key);
  // The agent may have left the sidebar while its card is still up; the card is then drawn empty.
  if (!agent.conversation && !agent.shell) return gui::AnyElement(gui::div());
  const auto& pal = ui::pal();
  const float z = ui::zoom();
  Self self = cx.weak_entity();

  std::string title, tool, space_id;
  if (agent.conversation) {
    title = tab_rows::conversation_title(*agent.conversation);
    if (title.empty()) title = "New conversation";
    tool = agent_tool::lookup(agent.conversation->seat).tool;
    space_id = agent.conversation->space_id;
  } else {
    tool = agent.shell->tool;
    title = agent.shell->label(agent_tool::lookup(tool).name);
    space_id = agent.shell->space_id;
  }
  auto location = space_location(workspace_spaces(sb), space_id, sb.all_workspaces, sb.workspace_id);

  const auto* permission = pending ? std::get_if<api::ChatPermissionPart>(&*pending) : nullptr;
  const auto* question = pending ? std::get_if<api::ChatQuestionPart>(&*pending) : nullptr;
  std::optional<std::string> body;
  // A pending question goes before the summary, and only its first entry is shown. Shell agents
  // have no summary, so without a question they have no body.
  if (question) body = question->questions.empty() ? std::string("It asks you something.") : question->questions[0].question;
  else if (agent.conversation && agent.conversation->summary) body = agent.conversation->summary;
  // From here on a set `body` has visible text, and the layout below relies on that.
  if (body && blank_text(*body)) body.reset();

  bool terminal_conv = agent.conversation && agent.conversation->mode == api::ConversationMode::Terminal;
  // A terminal agent's own permission prompt is answered with its keys; a question it asks is
  // answered by replying.
  bool terminal_prompt = terminal_conv && agent.conversation->attention == api::AttentionKind::Permission;
  // Together these choose the controls. A finished agent gets the reply field. A terminal
  // conversation at a permission prompt gets Allow and Deny even with nothing in `pending`.
  // Otherwise a pending permission brings the buttons, and without one only shells and terminal
  // conversations get the reply field. A chat conversation with a pending question thus shows the
  // question with neither.
  bool calm = !needs_you || terminal_prompt;
  bool asks_permission = calm ? needs_you : permission != nullptr;
  bool replyable = agent.shell || terminal_conv || !needs_you;
  // Worked out here and not in the hover handlers, since it depends on both flags and each handler
  // knows one. Over the close button the earlier value stands.
  if (!hovered) pointer_engaged = false;
  else if (!close_hovered) pointer_engaged = true;
  // Focus keeps the card open while the user types with the pointer elsewhere.
  bool engaged = pointer_engaged || reply_focused(w, cx.app());

  std::optional<std::string> command;
  // The input is free-form JSON, so a command is taken only from an object whose "command" is a
  // string.
  if (permission && permission->input.is_object())
    if (const auto* c = permission->input.find("command"); c && c->is_string()) command = c->as_string();
  auto cmd = command_text(asks_permission, command, agent.conversation ? agent.conversation->last_action : std::nullopt,
                          agent.conversation ? agent.conversation->last_command : std::nullopt);

  // A group per card: the window knows one element per group name, and every card of the stack
  // would light up with whichever card registered last.
  const std::string group = "notice-card-" + key;
  auto root = gui::div().id("notice-card").group(group).flex().flex_col().p(ui::zpx(12)).min_w(gui::px(0)).cursor_pointer();
  root.on_hover(gui::listener(self, [](NoticeCard& me, const bool& in, gui::Window&, gui::Context<NoticeCard>& c) {
    me.hovered = in;
    c.notify();
  }));
  root.on_mouse_down(gui::MouseButton::Left, gui::listener(self, [](NoticeCard& me, const gui::MouseDownEvent& e, gui::Window&,
                                                                     gui::Context<NoticeCard>& c) { me.press(e.position, c); }));
  root.on_mouse_move(gui::listener(self, [](NoticeCard& me, const gui::MouseMoveEvent& e, gui::Window&, gui::Context<NoticeCard>& c) {
    me.drag(e.position, e.pressed_button == gui::MouseButton::Left, c);
  }));
  root.on_mouse_up(gui::MouseButton::Left, gui::listener(self, [](NoticeCard& me, const gui::MouseUpEvent&, gui::Window&,
                                                                   gui::Context<NoticeCard>& c) { me.release(c); }));
  // A drag often ends outside the card; without this handler press_time would stay set and the
  // stack would never hear end_drag.
  root.on_mouse_up_out(gui::MouseButton::Left, gui::listener(self, [](NoticeCard& me, const gui::MouseUpEvent&, gui::Window&,
                                                                       gui::Context<NoticeCard>& c) { me.release(c); }));
  root.on_click(gui::listener(self, [](NoticeCard& me, const gui::ClickEvent&, gui::Window&, gui::Context<NoticeCard>& c) {
    if (me.dragged) return;
    const auto& s = me.sidebar.read(c.app());
    Agent a = find_agent(s, me.key);
    // Looked up again because the agent may have gone since the last render; the click then does
    // nothing.
    if (!a.conversation && !a.shell) return;
    // The dismissal is queued before the opening. The callback and key are copied, as the card may
    // be gone when they are used.
    me.dismiss(c);
    if (me.open_) {
      auto open = me.open_;
      c.app().defer([open, k = me.key](gui::App& app) { open(k, app); });
    }
  }));

  // Header.
  auto dot = ui::done_status_dot(needs_you ? 2 : 0, !needs_you, 9 * z);
  auto header = gui::div().flex().items_center().gap(gui::rems(0.5f)).min_w(gui::px(0)).text_size(ui::zpx(13))
                    .font_weight(gui::FontWeight::Medium).text_color(pal.fg)
                    .group_hover(group, [c = pal.accent](gui::StyleRefinement& s) { s.text_color(c); });
  header.child(ui::badged_icon(ui::tool_logo(tool, 14 * z), std::move(dot), pal.menu));
  header.child(gui::div().id("notice-label").flex_none().text_color(needs_you ? pal.warning : pal.fg_muted)
                   .child(needs_you ? "Needs you" : "Finished"));
  header.child(gui::div().id("notice-title").flex_1().min_w(gui::px(0)).truncate().child(title));
  auto close = ui::icon_button("notice-dismiss", "close", 24 * z);
  close.flex_none().mt(ui::zpx(-4)).mr(ui::zpx(-6)).mb(ui::zpx(-4));
  close.on_hover(gui::listener(self, [](NoticeCard& me, const bool& in, gui::Window&, gui::Context<NoticeCard>& c) {
    me.close_hovered = in;
    c.notify();
  }));
  // Keeps a press on the close button from starting a drag of the card.
  close.on_mouse_down(gui::MouseButton::Left, [](const gui::MouseDownEvent&, gui::Window& win, gui::App&) { win.stop_propagation(); });
  close.on_click(gui::listener(self, [](NoticeCard& me, const gui::ClickEvent&, gui::Window& win, gui::Context<NoticeCard>& c) {
    // Without this the click would also reach the card's own handler and open the agent.
    win.stop_propagation();
    me.dismiss(c);
  }));
  header.child(std::move(close));
  root.child(std::move(header));

  if (location) {
    auto place = gui::div().id("notice-" + key + "-place").flex().items_center().gap(gui::rems(0.25f)).min_w(gui::px(0))
                     .overflow_hidden().tooltip_text(location->label);
    std::optional<ui::Place> where = ui::Place{location->root, location->space, location->branch};
    const float text = 12 * z;
    // The workspace and space chips sit in a box that may shrink to nothing, while the branch
    // beside it keeps its width up to 140. In a narrow card the branch therefore remains readable
    // longest.
    auto shrinking = gui::div().flex().items_center().gap(gui::rems(0.25f)).min_w(gui::px(0));
    if (location->show_workspace) {
      shrinking.child(ui::workspace_chip(sidebar::workspace_entry(sb, location->workspace_id), text));
      shrinking.child(gui::div().flex_none().child("\u203a"));
    }
    shrinking.child(ui::place_chip("notice-" + key, where, sidebar::row_image(sb, location->root->id), text, false));
    place.child(std::move(shrinking));
    if (location->branch) {
      place.child(gui::div().flex_none().child("\u203a"));
      place.child(gui::div().flex_none().max_w(ui::zpx(140)).overflow_hidden()
                      .child(listing::branch_chip("notice-" + key, where, text, false)));
    }
    root.child(gui::div().mt(ui::zpx(2)).flex().items_center().gap(gui::rems(0.25f)).text_size(ui::zpx(12))
                   .text_color(pal.fg_faint).child(std::move(place)));
  }

  // The one-line texts clip their overflow, so in a column they would give up their height
  // first: they keep it.
  if (cmd) {
    root.child(gui::div().id("notice-command").flex_none().mt(gui::rems(0.5f)).font_family("JetBrainsMono Nerd Font")
                   .text_size(ui::zpx(12)).line_height(ui::zpx(20)).text_color(pal.fg_muted).min_w(gui::px(0)).truncate()
                   .tooltip_text(cmd->full).child(cmd->line));
  }

  // Dereferences `body`, so call it only when that is set. The short form is one truncated line,
  // the full one wraps up to a height of 120.
  auto body_el = [&](bool full) {
    auto b = gui::div().id("notice-body").flex_none().text_size(ui::zpx(12)).line_height(ui::zpx(20)).text_color(pal.fg_subtle).overflow_hidden();
    if (full) b.max_h(ui::zpx(120));
    else b.truncate();
    b.child(*body);
    return b;
  };
  // A card that isn't engaged ends here, without controls, reason or error.
  if (!engaged) {
    if (body) root.child(body_el(false).mt(gui::rems(0.5f)));
    return gui::AnyElement(std::move(root));
  }

  auto actions = gui::div().flex().flex_col().gap(ui::zpx(10)).pt(gui::rems(0.5f));
  if (permission && permission->reason)
    actions.child(gui::div().id("notice-reason").text_size(ui::zpx(12)).line_height(ui::zpx(20)).text_color(pal.fg_subtle)
                      .child(*permission->reason));
  if (body)
    actions.child(gui::div().id("notice-what").flex_none().max_h(ui::zpx(160)).overflow_y_scroll().child(body_el(true)));
  // A press on the buttons or in the reply field must not begin a drag, or selecting text would
  // move the card.
  auto stop_press = [](const gui::MouseDownEvent&, gui::Window& win, gui::App&) { win.stop_propagation(); };
  if (asks_permission) {
    auto row = gui::div().flex().items_center().gap(ui::zpx(6));
    row.on_mouse_down(gui::MouseButton::Left, stop_press);
    auto allow = ui::button("notice-allow", std::nullopt, "Allow", ui::ButtonStyle::Accent);
    auto deny = ui::button("notice-deny", std::nullopt, "Deny", ui::ButtonStyle::Filled);
    // While a request runs the buttons are drawn without click handlers; answer itself doesn't
    // look at `busy`.
    if (!busy) {
      allow.on_click(gui::listener(self, [](NoticeCard& me, const gui::ClickEvent&, gui::Window&, gui::Context<NoticeCard>& c) { me.answer(true, c); }));
      deny.on_click(gui::listener(self, [](NoticeCard& me, const gui::ClickEvent&, gui::Window&, gui::Context<NoticeCard>& c) { me.answer(false, c); }));
    }
    row.child(std::move(allow)).child(std::move(deny));
    actions.child(std::move(row));
  } else if (replyable) {
    bool focused = reply_focused(w, cx.app());
    // Relies on make having created the editor. `live` only sets the look of the button: its click
    // handler is always attached, and send_reply ignores blank text.
    bool live = !blank_text(reply->read(cx.app()).text());
    auto row = gui::div().id("notice-reply").h(ui::zpx(32)).flex().items_center().rounded(gui::px(9999)).border_1()
                   .border_color(focused ? pal.accent : pal.line).bg(pal.control).pl(gui::rems(0.75f)).pr(gui::rems(0.25f));
    row.on_mouse_down(gui::MouseButton::Left, stop_press);
    row.child(gui::div().flex_1().min_w(gui::px(0)).text_size(ui::zpx(12)).child(gui::AnyView(*reply)));
    auto send = gui::div().id("notice-send").w(ui::zpx(24)).h(ui::zpx(24)).rounded(gui::px(9999)).flex_none().flex()
                    .items_center().justify_center();
    if (live) {
      send.bg(pal.accent).cursor_pointer().hover([c = pal.accent_bright](gui::StyleRefinement& s) { s.bg(c); });
      send.child(ui::icon("arrow-up", pal.on_accent, 12 * z));
    } else {
      send.child(ui::icon("arrow-up", pal.fg_faint, 12 * z));
    }
    send.on_click(gui::listener(self, [](NoticeCard& me, const gui::ClickEvent&, gui::Window&, gui::Context<NoticeCard>& c) { me.send_reply(c); }));
    row.child(std::move(send));
    actions.child(std::move(row));
  }
  if (error)
    actions.child(gui::div().id("notice-error").text_size(ui::zpx(12)).text_color(pal.danger).child(*error));
  root.child(std::move(actions));
  return gui::AnyElement(std::move(root));
}

}  // namespace notices
