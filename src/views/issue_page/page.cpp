#include "views/issue_page/page.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <unordered_map>
#include <variant>

#include "api/failure.h"
#include "base/unicode_text.h"
#include "gui/window.h"
#include "kit/root.h"
#include "state/agent_status.h"
#include "state/changes.h"
#include "state/issue_page/links.h"
#include "state/issues/views.h"
#include "views/markdown/fetch.h"
#include "views/ui/common.h"
#include "views/ui/extras.h"
#include "views/ui/page_link.h"
#include "views/ui/zoomed_input.h"

namespace {

using Self = IssuePage::Self;

// What each issue's comment box holds, kept as it changes, by the id the page was opened with: a
// tab switch builds the page again (the new page is made before the old one goes), and the new
// one starts from it. Main thread only.
struct UnsentComments {
  std::unordered_map<std::string, std::string> by_issue;
};

std::string unsent_comment(const gui::App& app, const std::string& id) {
  if (!app.has_global<UnsentComments>()) return {};
  const auto& kept = app.global<UnsentComments>().by_issue;
  auto it = kept.find(id);
  return it == kept.end() ? std::string() : it->second;
}

void keep_unsent_comment(gui::App& app, const std::string& id, std::string markdown) {
  const bool empty = unicode_text::trim(markdown).empty();
  if (empty && unsent_comment(app, id).empty()) return;
  app.update_global<UnsentComments>([&](UnsentComments& g, gui::App&) {
    if (empty) g.by_issue.erase(id);
    else g.by_issue[id] = std::move(markdown);
  });
}

// The comments posted and not yet answered, by the issue's own id (a page may have been opened by
// the identifier and the next one by the id): a page built again meanwhile shows them as on their
// way, and learns the answer when the page that sent them has gone. Main thread only.
struct CommentsOnTheirWay {
  std::vector<std::pair<std::string, api::IssueComment>> list;
};

bool on_its_way(const gui::App& app, const std::string& pending_id) {
  if (!app.has_global<CommentsOnTheirWay>()) return false;
  for (const auto& [page, c] : app.global<CommentsOnTheirWay>().list)
    if (c.id == pending_id) return true;
  return false;
}

void comment_answered(gui::App& app, const std::string& pending_id) {
  if (!on_its_way(app, pending_id)) return;
  app.update_global<CommentsOnTheirWay>([&](CommentsOnTheirWay& g, gui::App&) {
    std::erase_if(g.list, [&](const auto& e) { return e.second.id == pending_id; });
  });
}

gui::Task<void> watch_loop(Self self, gui::AsyncApp cx) {
  using namespace std::chrono_literals;
  for (;;) {
    auto wait = changes::wait_for_topics(cx, {changes::ChangeTopic::Issues}, std::chrono::duration_cast<gui::Duration>(60s));
    co_await wait;
    if (!self.update(cx, [](IssuePage& p, gui::Context<IssuePage>& c) { p.load(c); })) co_return;
  }
}

gui::Task<void> load_task(Self self, gui::AsyncApp cx, api::ApiClient client, std::string id) {
  auto job = cx.background_spawn([client, id] { return client.get_issue(id); });
  api::Result<api::IssueDetail> answer = co_await job;
  self.update(cx, [&](IssuePage& p, gui::Context<IssuePage>& c) {
    if (answer) p.apply_loaded(std::move(answer.value()), c);
    else if (!p.issue && issue_page::is_not_found(answer.error()) && p.may_resolve()) p.resolve_identifier(answer.error(), c);
    else p.apply_failed(answer.error(), c);
  });
}

// The id of the issue an identifier names, from every workspace's issues: none when no workspace has it.
gui::Task<void> resolve_task(Self self, gui::AsyncApp cx, api::ApiClient client, std::string identifier,
                             api::Failure not_found) {
  auto job = cx.background_spawn([client, identifier]() -> api::Result<std::optional<std::string>> {
    auto workspaces = client.get_workspaces();
    if (!workspaces) return workspaces.error();
    for (const auto& w : workspaces.value()) {
      auto listed = client.get_issues(w.id);
      if (!listed) return listed.error();
      if (auto id = issue_page::id_for_identifier(identifier, listed.value())) return id;
    }
    return std::optional<std::string>();
  });
  api::Result<std::optional<std::string>> answer = co_await job;
  self.update(cx, [&](IssuePage& p, gui::Context<IssuePage>& c) {
    if (!answer) return p.apply_failed(answer.error(), c);
    if (!answer.value()) {
      p.identifier_unknown = true;
      return p.apply_failed(not_found, c);
    }
    p.resolved_id = std::move(answer.value());
    p.load(c);
  });
}

gui::Task<void> labels_task(Self self, gui::AsyncApp cx, api::ApiClient client, std::string workspace) {
  auto job = cx.background_spawn([client, workspace] { return client.get_issue_labels(workspace); });
  api::Result<std::vector<api::IssueLabel>> answer = co_await job;
  if (!answer) co_return;
  self.update(cx, [&](IssuePage& p, gui::Context<IssuePage>& c) {
    p.labels = std::move(answer.value());
    c.notify();
  });
}

gui::Task<void> review_task(Self self, gui::AsyncApp cx, api::ApiClient client, std::string id) {
  auto job = cx.background_spawn([client, id] { return client.post_issue_review(id); });
  api::Result<void> answer = co_await job;
  if (!answer) co_return;
  self.update(cx, [&](IssuePage& p, gui::Context<IssuePage>& c) {
    if (p.issue) {
      p.issue->issue.reviewed_at = std::max<std::int64_t>(0, agent_status::wall_clock_ms());
      c.emit(app::PageRequest(app::page_request::IssueChanged{p.issue->issue}));
    }
    p.reload_requested = true;
    c.notify();
  });
}

gui::Task<void> save_task(Self self, gui::AsyncApp cx, api::ApiClient client, std::string id, api::IssuePatch patch,
                          issue_page::Texts sent) {
  auto job = cx.background_spawn([client, id, patch] { return client.patch_issue(id, patch); });
  api::Result<api::IssueEntry> answer = co_await job;
  self.update(cx, [&](IssuePage& p, gui::Context<IssuePage>& c) {
    if (!answer) {
      p.save_state = {IssuePage::SaveState::Kind::Failed, answer.error().message};
      c.notify();
      return;
    }
    p.synced = sent;
    c.emit(app::PageRequest(app::page_request::IssueChanged{answer.value()}));
    if (p.writes_in_flight == 0 && p.issue) p.issue->issue = answer.value();
    if (p.current_texts(c.app()) == p.synced) p.save_state = {};
    c.notify();
  });
}

gui::Task<void> field_write_task(Self self, gui::AsyncApp cx, api::ApiClient client, std::string id, api::IssuePatch patch,
                                 gui::WindowId window) {
  auto job = cx.background_spawn([client, id, patch] { return client.patch_issue(id, patch); });
  api::Result<api::IssueEntry> answer = co_await job;
  self.update(cx, [&](IssuePage& p, gui::Context<IssuePage>& c) {
    if (p.writes_in_flight > 0) --p.writes_in_flight;
    p.field_sending = false;
    if (answer) {
      // The answer predates the changes queued behind it: they stay on screen until their own
      // answers, and a toggle made meanwhile builds on them.
      api::IssueEntry shown = answer.value();
      const std::int64_t now = std::max<std::int64_t>(0, agent_status::wall_clock_ms());
      for (const auto& queued : p.field_queue) issues::apply_field(shown, queued, now);
      c.emit(app::PageRequest(app::page_request::IssueChanged{shown}));
      if (p.issue) p.issue->issue = std::move(shown);
    } else if (gui::Window* w = c.app().window(window)) {
      kit::push_notification(*w, c.app(), gui::SharedString(api::failure_text("Issue change not saved", answer.error())));
    }
    p.load(c);
    p.send_next_field(c);
    c.notify();
  });
}

gui::Task<void> linked_requests_task(Self self, gui::AsyncApp cx, api::ApiClient client, std::string id, gui::WindowId window) {
  auto job = cx.background_spawn([client, id] { return client.get_pull_requests_set(id); });
  api::Result<api::PullRequestSet> answer = co_await job;
  if (!answer) {
    // The click asked for pages: one that opens nothing says why.
    cx.update([&](gui::App& app) {
      if (gui::Window* w = app.window(window); w && self.upgrade())
        kit::push_notification(*w, app, gui::SharedString(api::failure_text("Could not open the linked requests", answer.error())));
    });
    co_return;
  }
  // The pages open through the window's root, one after another; the page itself keeps nothing.
  if (!self.upgrade()) co_return;
  const auto pages = issue_links::request_pages(answer.value());
  cx.update([&](gui::App& app) {
    gui::Window* w = app.window(window);
    if (!w) return;
    for (const auto& page : pages) page_link::open(page, *w, app);
  });
}

gui::Task<void> comment_task(Self self, gui::AsyncApp cx, api::ApiClient client, std::string id, std::string page_id,
                             std::string text, std::string pending_id, gui::WindowId window) {
  auto job = cx.background_spawn([client, id, text] { return client.post_issue_comments(id, text); });
  api::Result<void> answer = co_await job;
  const bool alive = self.update(cx, [&](IssuePage& p, gui::Context<IssuePage>& c) {
    std::erase(p.comments_sending, pending_id);
    comment_answered(c.app(), pending_id);
    if (!answer) {
      // The stand-in goes, and the text comes back into the box unless something new was typed.
      if (p.issue) views::block_editor::drop_pending_comments(p.issue->comments, text);
      p.comment_editor.update(c, [&](views::BlockEditor& e, gui::Context<views::BlockEditor>& ec) { e.restore_unsent(text, ec); });
      keep_unsent_comment(c.app(), p.draft_key(), p.comment_editor.read(c).markdown());
      if (gui::Window* w = c.app().window(window))
        kit::push_notification(*w, c.app(), gui::SharedString(api::failure_text("Comment not sent", answer.error())));
    }
    p.load(c);
    c.notify();
  });
  if (alive) co_return;
  // The page went (a tab switch builds it again): the text waits in the issue's box, after
  // whatever was typed there since, and a page built meanwhile drops its stand-in.
  cx.update([&](gui::App& app) {
    if (!answer) {
      std::string kept = unsent_comment(app, page_id);
      keep_unsent_comment(app, page_id, unicode_text::trim(kept).empty() ? text : kept + "\n\n" + text);
      if (gui::Window* w = app.window(window))
        kit::push_notification(*w, app, gui::SharedString(api::failure_text("Comment not sent", answer.error())));
    }
    comment_answered(app, pending_id);
  });
}

std::optional<std::string> workspace_of(const std::optional<api::IssueDetail>& issue) {
  if (!issue) return std::nullopt;
  return issue->issue.workspace_id;
}

}  // namespace

gui::Entity<IssuePage> IssuePage::make(gui::App& app, api::ApiClient client, std::string id, gui::WindowId window) {
  auto page = app.new_entity<IssuePage>([&](gui::Context<IssuePage>& cx) {
    auto shared = std::make_shared<const api::ApiClient>(client);
    forge_text::set_diagram_client(shared);
    // Drawn in the page's own text, without the field's frame; Enter goes on in the description.
    auto options = kit::EditorOptions::text_area(1, 12, "Issue title");
    options.newline_on_enter = false;
    options.frameless = true;
    auto title = ui::zoomed_input(cx.app(), options, {.font_size = 24, .line_height = 32});
    const float z = ui::zoom();
    title.update(cx, [&](kit::TextEditor& t, gui::Context<kit::TextEditor>& tc) { t.set_font_weight(gui::FontWeight::Semibold, tc); });
    auto description = views::BlockEditor::make(cx.app());
    description.update(cx, [&](views::BlockEditor& e, gui::Context<views::BlockEditor>&) {
      e.set_tail_height(24 * z);
      e.set_diagram_service(views::block_editor::diagram_service(shared));
      e.set_mention_source(views::block_editor::mention_source(shared));
      e.set_writing_service(views::block_editor::writing_service(shared));
    });
    auto comments = views::BlockEditor::make(cx.app());
    comments.update(cx, [&](views::BlockEditor& e, gui::Context<views::BlockEditor>& ec) {
      e.set_tail_height(12 * z);
      e.set_placeholder("Leave a comment, or type / for commands\u2026", ec);
      // A new editor holds no row at all: the lone empty paragraph shows the placeholder and takes clicks.
      e.set_markdown(unsent_comment(ec.app(), id), ec);
      e.set_mention_source(views::block_editor::mention_source(shared));
      e.set_writing_service(views::block_editor::writing_service(shared));
      e.set_diagram_service(views::block_editor::diagram_service(shared));
    });
    IssuePage p(std::move(client), std::move(id), window);
    p.title_input = title;
    p.description = description;
    p.comment_editor = comments;
    p.subscriptions.push_back(cx.subscribe(title, [](IssuePage& me, gui::Entity<kit::TextEditor>&, const kit::EditorEvent& e,
                                                     gui::Context<IssuePage>& c) { me.on_title_event(e, c); }));
    p.subscriptions.push_back(cx.subscribe(description, [](IssuePage& me, gui::Entity<views::BlockEditor>&,
                                                           const views::BlockEditorEvent& e, gui::Context<IssuePage>& c) {
      me.on_description_event(e, c);
    }));
    p.subscriptions.push_back(cx.subscribe(comments, [](IssuePage& me, gui::Entity<views::BlockEditor>&,
                                                        const views::BlockEditorEvent& e, gui::Context<IssuePage>& c) {
      me.on_comment_event(e, c);
    }));
    // Unsaved edits go out one last time on a thread of their own: the page is gone by then.
    p.subscriptions.push_back(cx.on_release([](IssuePage& me, gui::App& app) {
      if (!me.issue) return;
      issue_page::Texts now = me.current_texts(app);
      if (now == me.synced) return;
      api::IssuePatch patch = issue_page::text_patch(now, me.synced);
      std::thread([client = me.client, id = me.issue->issue.id, patch] { (void)client.patch_issue(id, patch); }).detach();
    }));
    // An earlier page's comment answered: its stand-in goes, a refused text comes into the box.
    p.subscriptions.push_back(cx.template observe_global<CommentsOnTheirWay>([](IssuePage& me, gui::Context<IssuePage>& c) {
      me.earlier_comment_answered(c);
    }));
    if (p.client.connection()) {
      p.watch_task = cx.spawn([](Self s, gui::AsyncApp acx) { return watch_loop(s, acx); });
    }
    // One still out when this page was made may be answered before its first load is: the
    // answer then reloads the page, whose load may have been served before the hub had it.
    if (cx.app().template has_global<CommentsOnTheirWay>())
      for (const auto& [issue_id, c] : cx.app().template global<CommentsOnTheirWay>().list)
        if (issue_id == id) p.earlier_comments.push_back(c.id);
    p.focus_handle = cx.focus_handle();
    for (auto& a : p.anchors) a = std::make_shared<gui::Bounds<gui::Pixels>>();
    return p;
  });
  // The panel observes the page, so it needs the page's entity; it holds only a weak handle.
  auto properties = app.new_entity<IssueProperties>([&](gui::Context<IssueProperties>& pc) {
    IssueProperties props;
    props.page = page.downgrade();
    props.observing = pc.observe(page, [](IssueProperties&, gui::Entity<IssuePage>&, gui::Context<IssueProperties>& c) { c.notify(); });
    return props;
  });
  // The first load runs once the entity exists, so its answer has a page to land on.
  page.update(app, [&](IssuePage& p, gui::Context<IssuePage>& cx) {
    p.properties = properties;
    p.load(cx);
  });
  return page;
}

void IssuePage::load(gui::Context<IssuePage>& cx) {
  if (!client.connection()) return;
  std::string ask = issue ? issue->issue.id : resolved_id.value_or(id);
  cx.spawn([client = client, ask](Self s, gui::AsyncApp acx) { return load_task(s, acx, client, ask); }).detach();
}

bool IssuePage::may_resolve() const {
  return !resolved_id && !identifier_unknown && issues::parse_identifier(id).has_value();
}

void IssuePage::resolve_identifier(api::Failure not_found, gui::Context<IssuePage>& cx) {
  // The sidebar's list names most issues; the hub is asked only for one it does not hold.
  if (auto known = issue_page::id_for_identifier(id, issues)) {
    resolved_id = std::move(known);
    load(cx);
    return;
  }
  cx.spawn([client = client, identifier = id, not_found = std::move(not_found)](Self s, gui::AsyncApp acx) {
      return resolve_task(s, acx, client, identifier, not_found);
    }).detach();
}

void IssuePage::apply_failed(const api::Failure& failure, gui::Context<IssuePage>& cx) {
  if (!issue) {
    load_state = issue_page::is_not_found(failure) ? LoadState::NotFound : LoadState::Failed;
    load_unreadable = failure.unreadable;
  }
  cx.notify();
}

void IssuePage::apply_loaded(api::IssueDetail answer, gui::Context<IssuePage>& cx) {
  auto set_texts = [&] {
    const std::string title = answer.issue.title, content = answer.content;
    title_input.update(cx, [&](kit::TextEditor& t, gui::Context<kit::TextEditor>& tc) { t.set_text(title, tc); });
    description.update(cx, [&](views::BlockEditor& e, gui::Context<views::BlockEditor>& ec) { e.set_markdown(content, ec); });
    description_dirty = false;
    synced = {title, content};
  };
  gui::Window* window = cx.app().window(window_id);
  if (!issue) {
    set_texts();
    load_state = LoadState::Loaded;
    if (window && !focus_handle.is_focused(*window)) window->focus(focus_handle);
  } else if (answer.issue.title != synced.title || answer.content != synced.content) {
    const bool title_focused = window && title_input.read(cx).focus_handle().is_focused(*window);
    const bool editing = description.read(cx).focused_index().has_value();
    if (save_state.kind == SaveState::Kind::Idle && current_texts(cx.app()) == synced && !title_focused && !editing) set_texts();
  }
  const std::string workspace = answer.issue.workspace_id;
  const bool wants_review = answer.issue.created_by.rfind("agent:", 0) == 0 && !answer.issue.reviewed_at && !review_requested;
  // A comment still on its way is not in the hub's list yet: its stand-in stays, also one sent
  // by an earlier page of this issue.
  if (issue)
    for (const auto& c : issue->comments)
      if (std::find(comments_sending.begin(), comments_sending.end(), c.id) != comments_sending.end()) answer.comments.push_back(c);
  if (cx.app().has_global<CommentsOnTheirWay>())
    for (const auto& entry : cx.app().global<CommentsOnTheirWay>().list)
      if (const auto& [issue_id, c] = entry; issue_id == answer.issue.id && std::find(comments_sending.begin(), comments_sending.end(), c.id) == comments_sending.end()) {
        const std::string& comment_id = c.id;
        if (std::find(earlier_comments.begin(), earlier_comments.end(), c.id) == earlier_comments.end()) earlier_comments.push_back(c.id);
        if (std::none_of(answer.comments.begin(), answer.comments.end(), [&](const api::IssueComment& a) { return a.id == comment_id; }))
          answer.comments.push_back(c);
      }
  if (issue && writes_in_flight > 0) {
    issue->comments = std::move(answer.comments);
    issue->activity = std::move(answer.activity);
  } else {
    if (issue && !(issue->issue == answer.issue)) cx.emit(app::PageRequest(app::page_request::IssueChanged{answer.issue}));
    const bool first = !issue;
    issue = std::move(answer);
    if (first) {
      bind_editors(cx);
      adopt_draft(cx);
    }
  }
  cx.spawn([client = client, workspace](Self s, gui::AsyncApp acx) { return labels_task(s, acx, client, workspace); }).detach();
  if (wants_review) {
    review_requested = true;
    cx.spawn([client = client, id = issue->issue.id](Self s, gui::AsyncApp acx) { return review_task(s, acx, client, id); })
        .detach();
  }
  cx.notify();
}

void IssuePage::set_workspace_data(std::vector<api::IssueEntry> new_issues, std::vector<api::DocumentEntry> new_documents,
                                   std::vector<api::SpaceSummary> new_spaces, gui::Context<IssuePage>& cx) {
  const bool changed = !(new_issues == issues && new_documents == documents && new_spaces.size() == spaces.size());
  issues = std::move(new_issues);
  documents = std::move(new_documents);
  spaces = std::move(new_spaces);
  bind_editors(cx);
  if (changed) {
    ++redraws;
    cx.notify();
  }
}

// The documents of the issue's workspace for wiki links, and that workspace's mentions first: none
// until the issue is in, so the first load binds what was handed over before it.
void IssuePage::bind_editors(gui::Context<IssuePage>& cx) {
  std::vector<std::string> titles;
  if (issue)
    for (const auto& d : documents)
      if (d.kind == api::DocumentKind::Document && d.workspace_id == issue->issue.workspace_id) titles.push_back(d.title);
  for (auto* editor : {&description, &comment_editor})
    editor->update(cx, [&](views::BlockEditor& e, gui::Context<views::BlockEditor>&) {
      e.set_document_titles(titles);
      e.set_workspace_id(workspace_of(issue));
    });
}

// ---- title and description

issue_page::Texts IssuePage::current_texts(gui::App& app) const {
  const std::string title = title_input.read(app).text();
  const auto& editor = description.read(app);
  return issue_page::current_texts(title, description_dirty, description_dirty ? editor.markdown() : std::string(), synced);
}

void IssuePage::on_title_event(const kit::EditorEvent& e, gui::Context<IssuePage>& cx) {
  using K = kit::EditorEvent::Kind;
  if (e.kind == K::Change) {
    const std::string text = title_input.read(cx).text();
    // The page's own setting of the loaded title leaves nothing to save.
    if (save_state.kind == SaveState::Kind::Idle && text == synced.title) return;
    if (text.find_first_of("\r\n") != std::string::npos) {
      const std::string clean = issue_page::without_breaks(text);
      // The caret stays where it was in what remains: the breaks before it go with it.
      const std::size_t head = title_input.read(cx).state().selection().head;
      const std::size_t at = issue_page::without_breaks(std::string_view(text).substr(0, std::min(head, text.size()))).size();
      title_input.update(cx, [&](kit::TextEditor& t, gui::Context<kit::TextEditor>& tc) {
        t.set_text(clean, tc);
        t.select(at, at, tc);
      });
    }
    schedule_update(cx);
  } else if (e.kind == K::Enter) {
    description.update(cx, [](views::BlockEditor& d, gui::Context<views::BlockEditor>& dc) {
      if (d.row_count() > 0) d.focus_first_row(dc);
    });
  }
}

void IssuePage::on_description_event(const views::BlockEditorEvent& e, gui::Context<IssuePage>& cx) {
  using K = views::BlockEditorEvent::Kind;
  if (e.kind == K::Changed) {
    description_dirty = true;
    schedule_update(cx);
  } else if (e.kind == K::OpenLink) {
    open_link(e.target, cx);
  } else if (e.kind == K::OpenWritingSettings) {
    cx.emit(app::PageRequest(app::page_request::Open{state::page::AppSettings{state::AppSettingsSection::Writing}}));
  }
}

void IssuePage::schedule_update(gui::Context<IssuePage>& cx) {
  if (!issue) return;
  save_state = {SaveState::Kind::Saving, {}};
  update_task = cx.spawn([](Self s, gui::AsyncApp acx) -> gui::Task<void> {
    co_await acx.timer(std::chrono::milliseconds(400));
    s.update(acx, [](IssuePage& p, gui::Context<IssuePage>& c) { p.save_step(c); });
  });
  cx.notify();
}

void IssuePage::save_step(gui::Context<IssuePage>& cx) {
  issue_page::Texts now = current_texts(cx.app());
  if (now == synced) {
    save_state = {};
    cx.notify();
    return;
  }
  if (!issue) return;
  api::IssuePatch patch = issue_page::text_patch(now, synced);
  cx.spawn([client = client, id = issue->issue.id, patch, now](Self s, gui::AsyncApp acx) {
      return save_task(s, acx, client, id, patch, now);
    }).detach();
}

void IssuePage::open_link(const std::string& target, gui::Context<IssuePage>& cx) {
  if (auto ref = issue_view::parse_entity_ref(target)) {
    if (ref->first == "issue") cx.emit(app::PageRequest(app::page_request::Open{state::page::Issue{ref->second}}));
    else cx.emit(app::PageRequest(app::page_request::Open{state::page::Document{ref->second}}));
    return;
  }
  if (target.rfind("wiki:", 0) == 0) {
    std::string name;
    for (std::size_t i = 5; i < target.size(); ++i) {
      if (target.compare(i, 3, "%20") == 0) {
        name.push_back(' ');
        i += 2;
      } else {
        name.push_back(target[i]);
      }
    }
    // Titles are matched whatever the case of their letters, accented ones included.
    auto norm = [](const std::string& s) { return unicode_text::to_lower(unicode_text::trim(s)); };
    name = norm(name);
    const std::string workspace = issue ? issue->issue.workspace_id : std::string();
    for (const auto& d : documents)
      if (d.workspace_id == workspace && d.kind == api::DocumentKind::Document && norm(d.title) == name) {
        cx.emit(app::PageRequest(app::page_request::Open{state::page::Document{d.id}}));
        return;
      }
    return;
  }
  if (target.rfind("http://", 0) == 0 || target.rfind("https://", 0) == 0 || target.rfind("mailto:", 0) == 0)
    cx.app().platform().open_url(target);
}

// ---- comments and single fields

void IssuePage::on_comment_event(const views::BlockEditorEvent& e, gui::Context<IssuePage>& cx) {
  using K = views::BlockEditorEvent::Kind;
  if (e.kind == K::Submit) post_comment(cx);
  else if (e.kind == K::OpenLink) open_link(e.target, cx);
  else if (e.kind == K::Changed) {
    keep_unsent_comment(cx.app(), draft_key(), comment_editor.read(cx).markdown());
    cx.notify();
  } else if (e.kind == K::OpenWritingSettings)
    cx.emit(app::PageRequest(app::page_request::Open{state::page::AppSettings{state::AppSettingsSection::Writing}}));
}

std::string IssuePage::draft_key() const { return issue ? issue->issue.id : id; }

// The box's draft is kept by the issue's id once it is known: a page opened by the identifier
// ("DEMO-2") and one opened by the id share it, and one typed before the first load moves over.
void IssuePage::adopt_draft(gui::Context<IssuePage>& cx) {
  if (!issue || issue->issue.id == id) return;
  const std::string early = unsent_comment(cx.app(), id);
  if (!unicode_text::trim(early).empty() && unsent_comment(cx.app(), issue->issue.id).empty())
    keep_unsent_comment(cx.app(), issue->issue.id, early);
  keep_unsent_comment(cx.app(), id, "");
  const std::string kept = unsent_comment(cx.app(), issue->issue.id);
  const std::string box = comment_editor.read(cx).markdown();
  if (kept != box && unicode_text::trim(box).empty())
    comment_editor.update(cx, [&](views::BlockEditor& e, gui::Context<views::BlockEditor>& ec) { e.set_markdown(kept, ec); });
}

void IssuePage::earlier_comment_answered(gui::Context<IssuePage>& cx) {
  const auto answered = std::erase_if(earlier_comments, [&](const std::string& c) { return !on_its_way(cx.app(), c); });
  if (answered == 0) return;
  // The kept text is the box's own, with a refused comment after it; the reload brings the hub's
  // record of one that went through and drops the stand-in.
  const std::string kept = unsent_comment(cx.app(), draft_key());
  const std::string box = comment_editor.read(cx).markdown();
  if (kept != box && (unicode_text::trim(box).empty() || kept.starts_with(box)))
    comment_editor.update(cx, [&](views::BlockEditor& e, gui::Context<views::BlockEditor>& ec) { e.set_markdown(kept, ec); });
  load(cx);
  cx.notify();
}

void IssuePage::post_comment(gui::Context<IssuePage>& cx) {
  if (!issue) return;
  const std::string raw = comment_editor.read(cx).markdown();
  const auto first = raw.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return;
  std::string text = raw.substr(first, raw.find_last_not_of(" \t\r\n") - first + 1);
  // Shown at once; the reload after the answer brings the hub's own record.
  const std::int64_t now = std::max<std::int64_t>(0, agent_status::wall_clock_ms());
  api::IssueComment pending;
  pending.id = "pending-" + std::to_string(now);
  pending.issue_id = issue->issue.id;
  pending.author = "owner";
  pending.content = text;
  pending.created_at = now;
  const std::string pending_id = pending.id;
  comments_sending.push_back(pending_id);
  cx.app().update_global<CommentsOnTheirWay>([&](CommentsOnTheirWay& g, gui::App&) { g.list.emplace_back(issue->issue.id, pending); });
  issue->comments.push_back(std::move(pending));
  // Emptying the box drops the row the caret was in: a box being typed in keeps the caret, in its
  // new empty row, or the focus would be left on a row that is gone.
  comment_editor.update(cx, [](views::BlockEditor& e, gui::Context<views::BlockEditor>& ec) {
    const bool typing = e.focused_index().has_value();
    e.set_markdown("", ec);
    if (typing) e.focus_first_row(ec);
  });
  keep_unsent_comment(cx.app(), draft_key(), "");
  cx.spawn([client = client, id = issue->issue.id, page_id = draft_key(), text, pending_id, window = window_id](Self s, gui::AsyncApp acx) {
      return comment_task(s, acx, client, id, page_id, text, pending_id, window);
    }).detach();
}

void IssuePage::send_field(api::IssuePatch patch, gui::Context<IssuePage>& cx) {
  cx.emit(app::PageRequest(app::page_request::IssueChanged{issue->issue}));
  ++writes_in_flight;
  field_queue.push_back(std::move(patch));
  send_next_field(cx);
  cx.notify();
}

// Writes go out one at a time: two requests on separate connections could reach the hub in either
// order, and a label toggled off and on again could end off.
void IssuePage::send_next_field(gui::Context<IssuePage>& cx) {
  if (field_sending || field_queue.empty() || !issue) return;
  api::IssuePatch patch = std::move(field_queue.front());
  field_queue.pop_front();
  field_sending = true;
  cx.spawn([client = client, id = issue->issue.id, patch, window = window_id](Self s, gui::AsyncApp acx) {
      return field_write_task(s, acx, client, id, patch, window);
    }).detach();
}

void IssuePage::set_status(api::IssueStatus status, gui::Context<IssuePage>& cx) {
  if (!issue) return;
  issue->issue.status = status;
  api::IssuePatch patch;
  patch.status = status;
  send_field(std::move(patch), cx);
}

void IssuePage::set_priority(api::IssuePriority priority, gui::Context<IssuePage>& cx) {
  if (!issue) return;
  issue->issue.priority = priority;
  api::IssuePatch patch;
  patch.priority = priority;
  send_field(std::move(patch), cx);
}

void IssuePage::toggle_label(const std::string& label_id, gui::Context<IssuePage>& cx) {
  if (!issue) return;
  issue->issue.label_ids = issues::toggled_label(issue->issue.label_ids, label_id);
  api::IssuePatch patch;
  patch.label_ids = issue->issue.label_ids;
  send_field(std::move(patch), cx);
}

void IssuePage::set_due_date(std::optional<std::string> day, gui::Context<IssuePage>& cx) {
  if (!issue) return;
  issue->issue.due_date = day;
  api::IssuePatch patch;
  if (day) patch.due_date = *day;
  else patch.due_date = api::IssuePatch::Removed{};
  send_field(std::move(patch), cx);
}

void IssuePage::set_parent(std::optional<std::string> parent, gui::Context<IssuePage>& cx) {
  if (!issue) return;
  issue->issue.parent_id = parent;
  api::IssuePatch patch;
  if (parent) patch.parent_id = *parent;
  else patch.parent_id = api::IssuePatch::Removed{};
  send_field(std::move(patch), cx);
}

void IssuePage::set_links(std::vector<api::IssueLink> links, gui::Context<IssuePage>& cx) {
  if (!issue) return;
  issue->issue.links = links;
  api::IssuePatch patch;
  patch.links = std::move(links);
  send_field(std::move(patch), cx);
}

void IssuePage::toggle_archived(gui::Context<IssuePage>& cx) {
  if (!issue) return;
  const bool archive = !issue->issue.archived_at.has_value();
  if (archive) issue->issue.archived_at = std::max<std::int64_t>(0, agent_status::wall_clock_ms());
  else issue->issue.archived_at.reset();
  api::IssuePatch patch;
  patch.archived = archive;
  send_field(std::move(patch), cx);
  // An archived issue leaves for the list of active issues.
  if (archive) cx.emit(app::PageRequest(app::page_request::Open{state::page::Issues{"active"}}));
}

void IssuePage::open_linked_requests(gui::Window& w, gui::Context<IssuePage>& cx) {
  if (!issue) return;
  cx.spawn([client = client, id = issue->issue.id, window = w.id()](Self s, gui::AsyncApp acx) {
      return linked_requests_task(s, acx, client, id, window);
    }).detach();
}

void IssuePage::open_issue_link(const api::IssueLink& link, gui::Context<IssuePage>& cx) {
  using L = api::IssueLink;
  if (const auto* d = std::get_if<L::Document>(&link)) {
    cx.emit(app::PageRequest(app::page_request::Open{state::page::Document{d->id}}));
  } else if (const auto* s = std::get_if<L::Space>(&link)) {
    cx.emit(app::PageRequest(app::page_request::Open{state::page::Space{s->id}}));
  } else if (const auto* c = std::get_if<L::Conversation>(&link)) {
    cx.emit(app::PageRequest(app::page_request::OpenConversation{c->id}));
  } else if (const auto* pr = std::get_if<L::Pr>(&link)) {
    // Addresses come from the hub and its agents: only web and mail links reach the browser.
    if (issue_links::openable(pr->url)) cx.app().platform().open_url(pr->url);
  } else if (const auto* u = std::get_if<L::Url>(&link)) {
    if (issue_links::openable(u->url)) cx.app().platform().open_url(u->url);
  }
}
