// The home page's state: construction and loads, the lists from the root, the composer's inputs
// (attach, paste, drop, remove), the draft in home.json, sending, the space picker's actions and
// the launch menus.
#include "views/home/page.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <system_error>

#include "gui/platform.h"
#include "gui/tooltip_slot.h"
#include "gui/window.h"
#include "state/newest_write.h"
#include "state/object_file.h"
#include "state/prompt_checks.h"
#include "state/shell_prefs.h"
#include "base/unicode_text.h"
#include "views/dialogs/dialogs.h"
#include "views/ui/common.h"
#include "views/ui/zoomed_input.h"
#include "views/dialogs/requests.h"
#include "views/chat/pick.h"

namespace home {

namespace {

using Self = gui::WeakEntity<HomePage>;
using namespace std::chrono_literals;

bool studio() { return state::app_mode::current() == api::AppMode::Studio; }

// A symbolic link to a regular file passes, since `stat` follows links. Directories, devices and
// paths that cannot be looked up give false, so callers need no separate test for existence.
bool regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Compares the spelling of the paths only: "/a/x/../b.txt" equals "/a/b.txt", but a link to a file
// and the file itself count as two. Nothing is read from disk, so it also works for paths that are
// gone.
bool same_path(const std::string& a, const std::string& b) {
  return a == b || std::filesystem::path(a).lexically_normal() == std::filesystem::path(b).lexically_normal();
}

// The uploads of one start, in order; the first failure stops them.
struct Uploaded {
  std::vector<std::string> paths;
  std::optional<std::string> failure;
};

// Both alternatives are strings, so the index alone tells them apart: 0 holds the answer to the
// upload, 1 the message to show. Each return must build its variant by index.
std::variant<std::string, std::string> upload_attachment(const api::ApiClient& client, const std::string& path) {
  const std::filesystem::path p(path);
  // File names on disk can be any bytes, so the name is made well-formed before it goes to the
  // host or into a message. A path without a last part is sent as "attachment".
  std::string name = p.filename().empty() ? std::string("attachment") : unicode_text::well_formed(p.filename().string());
  if (!client.connection()) return std::variant<std::string, std::string>(std::in_place_index<1>, name + ": no host is connected");
  std::ifstream in(p, std::ios::binary);
  std::ostringstream bytes;
  if (in) bytes << in.rdbuf();
  // Reading an empty file sets the fail bit on `bytes`, not on `in`, so an empty file gets past
  // this test and is uploaded with no content.
  if (!in || in.bad()) {
    std::error_code ec(errno ? errno : EIO, std::generic_category());
    return std::variant<std::string, std::string>(std::in_place_index<1>, name + ": " + ec.message());
  }
  auto answer = client.put_attachment(name, bytes.str());
  if (!answer) return std::variant<std::string, std::string>(std::in_place_index<1>, answer.error().message);
  return std::variant<std::string, std::string>(std::in_place_index<0>, *answer);
}

// What follows the sent prompt, without the blanks and line breaks that only separated it.
std::string kept_after_sent(std::string_view after) {
  // "\n\n then test " becomes "then test ": only the front is stripped, and trailing blanks stay
  // because the user may still be typing there. Nothing but blanks gives an empty string.
  const std::size_t start = after.find_first_not_of(" \t\r\n");
  return start == std::string_view::npos ? std::string() : std::string(after.substr(start));
}

// With three files and a failure on the second, `paths` holds one entry, `failure` is set and the
// third is never tried. A caller must look at `failure` first, because `paths` may then be
// incomplete.
Uploaded upload_attachments(const api::ApiClient& client, const std::vector<std::string>& paths) {
  Uploaded out;
  for (const auto& p : paths) {
    auto one = upload_attachment(client, p);
    if (one.index() == 1) {
      out.failure = std::get<1>(one);
      return out;
    }
    out.paths.push_back(std::get<0>(one));
  }
  return out;
}

// A fresh file in `folder` for a pasted image, never replacing an earlier one (two images in one
// paste, or two pastes in one millisecond, would share the plain name).
std::optional<std::string> write_pasted(const std::filesystem::path& folder, std::string_view ext,
                                        const std::vector<std::uint8_t>& bytes) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::nullopt;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const long long ms = std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  // The first try is "pasted-1700.png", and if that exists "pasted-1700-1.png",
  // "pasted-1700-2.png" and so on. After 1000 taken names it gives up and returns nothing.
  for (int n = 0; n < 1000; ++n) {
    std::string name = "pasted-" + std::to_string(ms) + (n ? "-" + std::to_string(n) : std::string()) + "." + std::string(ext);
    std::filesystem::path file = folder / name;
    // O_EXCL makes the test for an existing file and the creation one step, so two writers can
    // never both get the same name. Mode 0600 keeps the picture readable by its owner only.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::nullopt;
    }
    std::size_t done = 0;
    bool ok = true;
    // `write` may take fewer bytes than asked, so the loop goes on from `done`. A call interrupted
    // by a signal is repeated; another error, or a write of zero bytes, fails the whole file.
    while (done < bytes.size()) {
      ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      done += static_cast<std::size_t>(w);
    }
    ::close(fd);
    if (!ok) {
      // A half-written picture must not stay behind, or it would pass `regular_file` and could be
      // attached.
      std::filesystem::remove(file, ec);
      return std::nullopt;
    }
    return file.string();
  }
  return std::nullopt;
}

std::optional<std::filesystem::file_time_type> modified(const std::filesystem::path& path) {
  std::error_code ec;
  auto t = std::filesystem::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return t;
}

// Looks at home.json every two seconds while the page lives, for what a second program on the
// same app id wrote. A look that overlaps a change or a save of this page is dropped: the file it
// read may predate that save, so it is looked at again once the save has landed.
gui::Task<void> follow_file(Self self, gui::AsyncApp acx) {
  for (;;) {
    co_await acx.timer(HomePage::kFileLook);
    std::filesystem::path path;
    std::optional<std::filesystem::file_time_type> seen;
    std::uint64_t changes = 0;
    // The page's state is copied out here on its own thread, because the background job must not
    // touch the page. A failed update means that the page is gone, which ends the loop.
    if (!self.update(acx, [&](HomePage& me, gui::Context<HomePage>&) {
          path = me.prefs_path;
          seen = me.file_seen;
          changes = me.file_changes;
        }))
      co_return;
    auto look = acx.background_spawn([path, seen]() -> std::optional<std::pair<std::filesystem::file_time_type, HomePrefs>> {
      // The time is taken before the text is read. If the file is written between the two, the
      // stored time is the older one and the next look sees a difference and reads again; the
      // other order could miss that write for good.
      auto t = modified(path);
      // The test is for a different time, not a later one, so a file put back with an older date
      // is noticed too. A missing file gives nothing to take.
      if (!t || (seen && *seen == *t)) return std::nullopt;
      state::FileText file = state::read_file(path);
      if (file.status != state::ReadStatus::Ok) return std::nullopt;
      auto read = json::from_text<HomePrefs>(file.text);
      if (!read) return std::nullopt;
      return std::make_pair(*t, std::move(*read));
    });
    auto read = co_await look;
    if (!read) continue;
    if (!self.update(acx, [&](HomePage& me, gui::Context<HomePage>& c) {
          // `file_changes` shows a change made since the copy above, `file_writing` a save that is
          // still queued or running. `file_seen` is left as it was in both cases, which is what
          // makes the next look read the file again.
          if (me.file_changes != changes || me.file_writing->load() > 0) return;
          me.file_seen = read->first;
          me.take_file(read->second, c);
        }))
      co_return;
  }
}

}  // namespace

// ---- construction and the root's lists

gui::Entity<HomePage> HomePage::make(gui::App& app, api::ApiClient client, std::filesystem::path prefs_path) {
  return app.new_entity<HomePage>([&](gui::Context<HomePage>& cx) {
    HomePage p(std::move(client), std::move(prefs_path));
    p.page_focus = cx.focus_handle();
    // Enter starts the agent and Shift+Enter breaks the line, as the hint under it says.
    auto composer_options = kit::EditorOptions::text_area(2, 10, "Ask an agent to do something\u2026");
    // Without this, Enter would insert a line break, and the subscription below relies on Enter
    // arriving as an event to send.
    composer_options.newline_on_enter = false;
    p.composer = ui::zoomed_input(cx.app(), std::move(composer_options), {.font_size = 14, .line_height = 20});
    // Taken before the load for the same reason as in `follow_file`: a write in between is then
    // found by the first look instead of being hidden by a time that is too new.
    p.file_seen = modified(p.prefs_path);
    HomePrefs stored = HomePrefs::load(p.prefs_path);
    // The draft goes in before the subscription is made, so restoring it is not handled as typing
    // and does not save the file again.
    p.composer.update(cx.app(), [&](kit::TextEditor& e, gui::Context<kit::TextEditor>& ec) {
      if (!stored.draft.empty()) e.set_text(stored.draft, ec);
    });
    p.composer_sub = cx.subscribe(p.composer, [](HomePage& me, gui::Entity<kit::TextEditor>&, const kit::EditorEvent& e,
                                                  gui::Context<HomePage>& c) {
      // Sending needs a window. The one the page is shown in comes first, then the app's active
      // one; with neither, Enter does nothing, while a change is still saved.
      auto active = me.shown_in ? me.shown_in : c.app().active_window();
      gui::Window* w = active ? c.app().window(*active) : nullptr;
      if (e.kind == kit::EditorEvent::Kind::Enter && !w) return;
      if (e.kind == kit::EditorEvent::Kind::Enter) me.on_composer_event(e, *w, c);
      else if (e.kind == kit::EditorEvent::Kind::Change) {
        me.save_draft(c);
        c.notify();
      }
    });
    p.picker_query = ui::zoomed_input(cx.app(), kit::EditorOptions::input("Search spaces\u2026"), {.font_size = 13, .height = 32});
    p.picker_sub = cx.subscribe(p.picker_query, [](HomePage& me, gui::Entity<kit::TextEditor>&, const kit::EditorEvent& e,
                                                    gui::Context<HomePage>& c) { me.on_picker_event(e, c); });
    // Files that were moved or deleted since the draft was saved are dropped here without a
    // message, so a later start does not fail on them.
    for (const auto& a : stored.attachments)
      if (regular_file(a)) p.attachments.push_back(a);
    Greeting g = greeting_time();
    p.greeting_hour = g.hour;
    p.greeting_date = std::move(g.date);
    p.created_at = std::chrono::steady_clock::now();
    p.target = stored.target;
    p.agent = stored.agent;
    p.background = stored.background;
    // These three are shared so that the bounds can be written by one holder and read by another.
    // `open_launch_menu` and `open_model_menu` dereference theirs unchecked, so they must be set
    // before the page is used.
    p.picker_anchor = std::make_shared<gui::Bounds<gui::Pixels>>();
    p.launch_bounds = std::make_shared<gui::Bounds<gui::Pixels>>();
    p.model_bounds = std::make_shared<gui::Bounds<gui::Pixels>>();
    // A root without a host has nothing to ask.
    if (p.client.connection())
      p.options_task = cx.spawn([client = p.client](Self self, gui::AsyncApp acx) -> gui::Task<void> {
      auto job = acx.background_spawn([client] { return client.get_agent_options(); });
      api::Result<api::AgentOptionsCatalog> answer = co_await job;
      if (!answer) co_return;
      self.update(acx, [&](HomePage& me, gui::Context<HomePage>& c) {
        me.agent_options = std::move(answer.value());
        c.notify();
      });
    });
    p.follow_task = cx.spawn([](Self self, gui::AsyncApp acx) { return follow_file(std::move(self), acx); });
    p.settle_task = cx.spawn([](Self self, gui::AsyncApp acx) -> gui::Task<void> {
      co_await acx.timer(std::chrono::duration_cast<gui::Duration>(1500ms));
      self.update(acx, [](HomePage& me, gui::Context<HomePage>& c) {
        me.settled = true;
        c.notify();
      });
    });
    return p;
  });
}

void HomePage::set_feeds(HomeFeeds feeds, gui::Context<HomePage>& cx) {
  ++feeds_set;
  loaded = feeds.loaded;
  groups = std::move(feeds.groups);
  spaces = std::move(feeds.spaces);
  documents = std::move(feeds.documents);
  if (studio()) {
    // The studio keeps the conversations made for it: chats. Terminals and reviews are not its own.
    conversations.clear();
    for (auto& c : feeds.conversations)
      if (c.mode == api::ConversationMode::Chat) conversations.push_back(std::move(c));
    // Cleared, not just skipped, because an earlier call in the other mode may have filled them
    // and they would otherwise stay on the page.
    shell_agents.clear();
    pull_groups.clear();
  } else {
    conversations = std::move(feeds.conversations);
    shell_agents = std::move(feeds.shell_agents);
    pull_groups = std::move(feeds.pull_groups);
  }
  cx.notify();
}

// The same test `send` makes: text of blanks alone does not count, and an attachment without text
// is enough.
bool HomePage::can_send(const gui::App& app) const {
  return !unicode_text::trim(composer_text(app)).empty() || !attachments.empty();
}

// ---- the composer's inputs

void HomePage::on_composer_event(const kit::EditorEvent& e, gui::Window& w, gui::Context<HomePage>& cx) {
  switch (e.kind) {
    case kit::EditorEvent::Kind::Change:
      save_draft(cx);
      cx.notify();
      break;
    case kit::EditorEvent::Kind::Enter: send(w, cx); break;
    default: break;
  }
}

void HomePage::attach_files(gui::Window&, gui::Context<HomePage>& cx) {
  Self self = cx.weak_entity();
  gui::PathPromptOptions options = gui::PathPromptOptions::open_files("Attach");
  // The answer can come after the page is closed, so the callback holds only a weak handle and the
  // update then does nothing. A cancelled or empty choice leaves the attachments alone.
  cx.app().platform().prompt_for_paths(std::move(options), [self, app = &cx.app()](gui::PathPromptResult r) {
    if (!r || r->empty()) return;
    std::vector<std::string> paths;
    for (const auto& p : *r) paths.push_back(p.string());
    self.update(*app, [&](HomePage& me, gui::Context<HomePage>& c) { me.add_attachments(paths, c); });
  });
}

void HomePage::paste(gui::Context<HomePage>& cx) {
  Self self = cx.weak_entity();
  cx.app().platform().read_clipboard_item(gui::ClipboardKind::Clipboard, [self, app = &cx.app()](std::optional<gui::ClipboardItem> item) {
    if (!item || item->empty()) return;
    self.update(*app, [&](HomePage& me, gui::Context<HomePage>& c) {
      // Files win over text: once the item yields a path, its text is not inserted as well.
      // Otherwise copying a file in a file manager would also paste its path into the prompt.
      if (me.paste_item(*item, c)) return;
      // No files: the text area's own paste.
      if (const std::string* text = item->text(); text && !text->empty())
        me.composer.update(c.app(), [&](kit::TextEditor& e, gui::Context<kit::TextEditor>& ec) {
          e.edit(ec, [&](kit::EditState& s) {
            // Ends the undo step that typing had built up, so undoing the paste does not take away
            // the words typed just before it.
            s.break_undo_group();
            s.insert(*text, kit::EditKind::Other);
          });
        });
    });
  });
}

bool HomePage::paste_item(const gui::ClipboardItem& item, gui::Context<HomePage>& cx) {
  std::vector<std::string> paths;
  for (const auto& entry : item.entries) {
    if (const auto* text = std::get_if<std::string>(&entry)) {
      // Text counts as files only when `copied_file_paths` recognises it as a list of them; other
      // text is left for `paste` to insert.
      if (auto listed = copied_file_paths(*text)) paths.insert(paths.end(), listed->begin(), listed->end());
    } else if (const auto* image = std::get_if<gui::ClipboardImage>(&entry)) {
      auto ext = pasted_image_extension(image->mime_type);
      if (!ext) continue;
      if (auto written = write_pasted(pasted_dir(prefs_path), *ext, image->bytes)) paths.push_back(*written);
    } else if (const auto* files = std::get_if<gui::ClipboardPaths>(&entry)) {
      for (const auto& p : files->paths) paths.push_back(p.string());
    }
  }
  // The result says whether paths were found, not whether they were attached. An item that lists
  // only folders or files already held returns true, and `paste` then inserts no text.
  if (paths.empty()) return false;
  add_attachments(paths, cx);
  return true;
}

void HomePage::drop_files(const std::vector<std::filesystem::path>& paths, gui::Context<HomePage>& cx) {
  std::vector<std::string> list;
  for (const auto& p : paths) list.push_back(p.string());
  add_attachments(list, cx);
}

void HomePage::add_attachments(const std::vector<std::string>& paths, gui::Context<HomePage>& cx) {
  for (const auto& p : paths) {
    if (!regular_file(p)) continue;
    bool held = false;
    // The list grows inside the outer loop, so a path given twice in one call is also held only
    // once.
    for (const auto& a : attachments) held = held || same_path(a, p);
    if (!held) attachments.push_back(p);
  }
  save_draft(cx);
  cx.notify();
}

void HomePage::remove_attachment(std::size_t index, gui::Context<HomePage>& cx) {
  if (index < attachments.size()) {
    // Copied before the erase, because a reference into the vector would then point at the next
    // entry or past the end, and the wrong file could be handed to `remove_if_pasted`.
    const std::string path = attachments[index];
    attachments.erase(attachments.begin() + static_cast<std::ptrdiff_t>(index));
    remove_if_pasted(path, pasted_dir(prefs_path));
  }
  save_draft(cx);
  cx.notify();
}

void HomePage::set_agent_pick(std::optional<AgentPick> pick, gui::Context<HomePage>& cx) {
  agent = std::move(pick);
  save_draft(cx);
  cx.notify();
}

void HomePage::set_chat_mode(bool chat, gui::Context<HomePage>& cx) {
  if (!agent_options) return;
  // Resolved once to have a full pick to change, and again because the new mode has to be checked
  // against the catalogue. The second result is what gets stored.
  AgentPick next = AgentPick::resolve(agent, *agent_options);
  next.mode = chat ? std::optional<std::string>("chat") : std::nullopt;
  agent = AgentPick::resolve(next, *agent_options);
  save_draft(cx);
  cx.notify();
}

void HomePage::on_background_toggle(bool on, gui::Context<HomePage>& cx) {
  background = on;
  save_draft(cx);
  cx.notify();
}

// Leaves `draft` empty, since reading the composer needs the app. `save_draft` and `take_file`
// fill it in themselves; saving this result as it is would wipe the stored draft.
HomePrefs HomePage::prefs() const {
  HomePrefs p;
  p.target = target;
  p.attachments = attachments;
  p.background = background;
  p.agent = agent;
  return p;
}

void HomePage::save_draft(gui::Context<HomePage>& cx) {
  // Saved at every keystroke, and the write syncs to disk: it runs off the main thread, and a write
  // still queued when a newer one comes (from this page or another window's) writes nothing.
  static state::NewestWrite saves;
  HomePrefs p = prefs();
  p.draft = composer_text(cx.app());
  // Both counters go up here, before the job is queued, so `follow_file` cannot find a moment in
  // which the page has changed but neither shows it. The writing count comes down only after the
  // ticket has run, whether or not it wrote.
  ++file_changes;
  file_writing->fetch_add(1);
  // The ticket is taken while the lambda is built, on the calling thread, so tickets follow the
  // order of the changes and not the order in which the jobs happen to run. The job owns copies of
  // all it needs and can finish after the page is gone.
  cx.background_spawn([ticket = saves.take(), p = std::move(p), file = prefs_path, writing = file_writing] {
      ticket.run([&] { HomePrefs::save(p, file); });
      writing->fetch_sub(1);
    }).detach();
}

void HomePage::take_file(const HomePrefs& file, gui::Context<HomePage>& cx) {
  bool changed = false;
  auto take = [&](auto& mine, const auto& theirs) {
    if (mine == theirs) return;
    mine = theirs;
    changed = true;
  };
  // Agent, target and background are taken whatever the composer holds; only the draft and the
  // attachments depend on it being empty. Equal values are not assigned, so an unchanged file
  // causes no redraw.
  take(agent, file.agent);
  take(target, file.target);
  take(background, file.background);
  // Only into a composer with nothing of the user's in it: text typed here is never replaced.
  if (composer_text(cx.app()).empty() && attachments.empty() && (!file.draft.empty() || !file.attachments.empty())) {
    for (const auto& a : file.attachments)
      if (regular_file(a)) attachments.push_back(a);
    composer.update(cx.app(), [&](kit::TextEditor& e, gui::Context<kit::TextEditor>& ec) { e.set_text(file.draft, ec); });
    changed = true;
  }
  // What was taken is no longer this process's change when it writes next; a draft kept here
  // stays the file's until it is typed into again.
  HomePrefs now = prefs();
  now.draft = composer_text(cx.app());
  state::object_file::seen(prefs_path, json::to_value(now));
  if (changed) cx.notify();
}

void HomePage::clear_composer(gui::Context<HomePage>& cx) {
  // The list is emptied first and the files are removed from the copy, so the draft saved below no
  // longer names pictures that were just deleted.
  std::vector<std::string> taken = std::exchange(attachments, {});
  for (const auto& a : taken) remove_if_pasted(a, pasted_dir(prefs_path));
  error.reset();
  composer.update(cx.app(), [](kit::TextEditor& e, gui::Context<kit::TextEditor>& ec) { e.set_text("", ec); });
  save_draft(cx);
  cx.notify();
}

// ---- sending

void HomePage::send(gui::Window& w, gui::Context<HomePage>& cx) {
  const std::string text(unicode_text::trim(composer_text(cx.app())));
  if (text.empty() && attachments.empty()) return;
  const auto now = std::chrono::steady_clock::now();
  // Keeps a double Enter from starting two agents. After a send at second 100, one at 104 is
  // ignored and one at 110 goes through, even if nothing has reset `pending_since` by then.
  if (pending_since && (now < *pending_since || now - *pending_since < 10s)) return;
  pending_since = now;
  error.reset();
  cx.notify();
  std::optional<std::string> space;
  std::optional<json::Value> options;
  if (studio()) {
    // The studio has to know whether the default provider can chat before it sends. The lock is
    // released so that the next Enter works as soon as the options are there.
    if (!agent_options) {
      pending_since.reset();
      return;
    }
    const api::AgentProviderOption* p = find_provider(*agent_options, agent_options->default_tool);
    // Chat mode is asked for only when the default provider supports it; otherwise the start goes
    // out without options.
    if (p && p->chat) options = json::Value(json::Value::Object{{"mode", json::Value("chat")}});
  } else {
    space = target_space();
    if (agent_options) options = AgentPick::launch_options(AgentPick::resolve(agent, *agent_options), *agent_options);
  }
  const bool foreground = !background;
  // What is sent is taken now: whatever is typed or attached while the files upload stays.
  const std::vector<std::string> sent = attachments;
  // The composer's text exactly as it stands, beside the trimmed `text` that is sent. The
  // comparison after the upload needs the untrimmed form, or a trailing blank would look like an
  // edit.
  const std::string typed = composer_text(cx.app());
  // Only the id is carried along, because the window may close while the files upload and a
  // reference would then dangle.
  gui::WindowId window = w.id();
  cx.spawn([client = client, sent, typed, text, space, options, foreground, window](Self self, gui::AsyncApp acx) -> gui::Task<void> {
      auto job = acx.background_spawn([client, sent] { return upload_attachments(client, sent); });
      Uploaded up = co_await job;
      bool alive = false;
      acx.update([&](gui::App& app) {
        // With the window closed nothing is started and nothing is cleared, so the prompt and its
        // files stay in the saved draft.
        if (!app.window(window)) return;
        alive = self.update(app, [&](HomePage& me, gui::Context<HomePage>& c) {
          // A failed upload starts nothing. Text and attachments stay as they are and the lock is
          // released at once, so the user can correct the list and press Enter again.
          if (up.failure) {
            me.pending_since.reset();
            me.error = up.failure;
            c.notify();
            return;
          }
          start_completion::StartText start = start_completion::compose(text, up.paths);
          me.last_started = typed;
          me.last_files = sent;
          c.emit(app::PageRequest(app::page_request::AskAgent{start.prompt, start.images, space, options, foreground}));
          // Clear what was sent; what came in meanwhile stays in the composer.
          std::vector<std::string> kept;
          // Sorted out by path against what was sent, so a file attached during the upload stays
          // for the next request.
          for (const auto& a : me.attachments)
            if (std::find(sent.begin(), sent.end(), a) == sent.end()) kept.push_back(a);
          for (const auto& a : sent) remove_if_pasted(a, pasted_dir(me.prefs_path));
          me.attachments = std::move(kept);
          me.error.reset();
          // Text typed on after the prompt is the next request: the prompt itself went with this
          // start and leaves, or a second Enter would start it again.
          const std::string now_text = me.composer_text(c.app());
          // Typed "fix it", now "fix it\nthen test": the rest is "then test". Unchanged text
          // leaves an empty rest, which clears the composer. If the sent part was edited, there is
          // no rest and the composer is left alone.
          std::optional<std::string> rest;
          if (now_text == typed) rest = "";
          else if (!typed.empty() && now_text.starts_with(typed)) rest = kept_after_sent(now_text.substr(typed.size()));
          if (rest)
            me.composer.update(c.app(), [&](kit::TextEditor& e, gui::Context<kit::TextEditor>& ec) { e.set_text(*rest, ec); });
          // Set only when text was left behind. `start_failed` uses it to tell such a remainder
          // from a composer that was simply emptied.
          me.last_left.reset();
          if (rest && !rest->empty()) {
            me.last_started = now_text;  // a refused start gives the whole text back
            me.last_left = rest;
          }
          me.save_draft(c);
          // A background start leaves the page usable, so the next prompt may follow at once. A
          // foreground start keeps the lock for the ten seconds below, unless `start_failed`
          // releases it earlier.
          if (!foreground) me.pending_since.reset();
          c.notify();
        });
      });
      if (!alive || !foreground || up.failure) co_return;
      co_await acx.timer(std::chrono::duration_cast<gui::Duration>(10s));
      self.update(acx, [](HomePage& me, gui::Context<HomePage>& c) {
        me.pending_since.reset();
        c.notify();
      });
    }).detach();
}

void HomePage::start_failed(gui::Context<HomePage>& cx) {
  pending_since.reset();
  const std::string now = composer_text(cx.app());
  // Only into an empty composer, or one that still holds just what the start left of it.
  const bool untouched = last_left ? now == *last_left : unicode_text::trim(now).empty() && attachments.empty();
  // After "fix it\nthen test" left "then test" behind, the whole text comes back only while the
  // composer still reads "then test". If it was changed, the newer text wins and the failed prompt
  // is not put back.
  if (last_started && untouched) {
    composer.update(cx.app(), [&](kit::TextEditor& e, gui::Context<kit::TextEditor>& ec) { e.set_text(*last_started, ec); });
    add_attachments(last_files, cx);  // pasted pictures were deleted with the start: they stay away
  }
  // Forgotten whether or not it was put back, so a second report of the same failure cannot
  // overwrite what the user does next.
  last_started.reset();
  last_files.clear();
  last_left.reset();
  cx.notify();
}

// ---- the space picker

void HomePage::toggle_picker(gui::Window& w, gui::Context<HomePage>& cx) {
  picker_open = !picker_open;
  if (picker_open) {
    // Each opening starts with the full list; a query left from last time would hide spaces
    // without an obvious reason.
    picker_query.update(cx.app(), [](kit::TextEditor& e, gui::Context<kit::TextEditor>& ec) { e.set_text("", ec); });
    picker_query.read(cx.app()).focus(w);
    // It opens over the page as a menu does: a tooltip shown (the attach button's) goes.
    gui::tooltip_slot::hide_all(cx.app(), w.id());
  }
  cx.notify();
}

void HomePage::close_picker(gui::Context<HomePage>& cx) {
  picker_open = false;
  cx.notify();
}

void HomePage::pick_space(const std::string& id, gui::Context<HomePage>& cx) {
  target = id;
  save_draft(cx);
  picker_open = false;
  // The query field that had the keys is gone with the picker: they go back to the composer.
  if (gui::Window* w = shown_in ? cx.app().window(*shown_in) : nullptr) composer.read(cx.app()).focus(*w);
  cx.notify();
}

void HomePage::on_picker_event(const kit::EditorEvent& e, gui::Context<HomePage>& cx) {
  if (e.kind == kit::EditorEvent::Kind::Change) {
    cx.notify();
  } else if (e.kind == kit::EditorEvent::Kind::Enter) {
    // Enter takes the first space of the first group, that is, the top match for the query. It
    // counts on `picker_groups` leaving out groups without a space; no match at all does nothing
    // and keeps the picker open.
    auto listed = picker_groups(groups, picker_query.read(cx.app()).text());
    if (listed.empty()) return;
    pick_space(listed.front().second.front()->id, cx);
  }
}

// ---- the launch menus

gui::Point<gui::Pixels> menu_position(const gui::Bounds<gui::Pixels>& b) {
  const float z = ui::zoom();
  // Aligns the menu's right edge with the button's, at least 8 from the window's left. At zoom 1,
  // a button at x 500 and 120 wide gives 380; at x 100 it gives -20, which becomes 8. The 240 has
  // to match the width set in `show_menu`.
  float left = b.origin.x.value + b.size.width.value - 240 * z;
  if (left < 8 * z) left = 8 * z;
  return {gui::px(left), gui::px(b.origin.y.value + b.size.height.value + 4 * z)};
}

void HomePage::show_menu(const std::vector<menu::MenuEntry>& entries, MenuButton which, const gui::Bounds<gui::Pixels>& button,
                         gui::Window& w, gui::Context<HomePage>& cx) {
  // The page keeps track of one menu at a time. The old one's subscription goes first, so its
  // dismissal cannot clear the state of the menu opened here.
  if (open_menu) forget_menu(cx);
  menu_button = which;
  auto popup = menu::popup_menu(entries, w, cx.app());
  const gui::Pixels width = ui::zpx(240);
  popup.update(cx.app(), [&](kit::PopupMenu& m, gui::Context<kit::PopupMenu>&) { m.set_options({width, width}); });
  // The subscription is kept in a member because it lasts only as long as that object;
  // `forget_menu` ends it by assigning an empty one.
  menu_dismissed = cx.subscribe(popup, [](HomePage& me, const gui::Entity<kit::PopupMenu>&, const kit::MenuDismissed&,
                                          gui::Context<HomePage>& c) { me.forget_menu(c); });
  open_menu = popup;
  menu_at = menu_position(button);
  kit::open_menu("home-launch-menu", popup, menu_at, w, cx.app());
  cx.notify();
}

void HomePage::forget_menu(gui::Context<HomePage>& cx) {
  open_menu.reset();
  menu_button = MenuButton::None;
  menu_dismissed = {};
  cx.notify();
}

namespace {
// The menu's entries can outlive the page, so they hold it weakly, and a pick made after it is
// gone has no effect.
std::function<void(AgentPick, gui::Window&, gui::App&)> pick_handler(Self self) {
  return [self](AgentPick pick, gui::Window&, gui::App& app) {
    self.update(app, [&](HomePage& me, gui::Context<HomePage>& c) { me.set_agent_pick(std::move(pick), c); });
  };
}
}  // namespace

void HomePage::open_launch_menu(gui::Window& w, gui::Context<HomePage>& cx) {
  // The click of a press that closed this button's own menu: the menu stays closed.
  if (std::exchange(pressed_open, MenuButton::None) == MenuButton::Launch) return;
  if (!agent_options) return;
  AgentPick pick = AgentPick::resolve(agent, *agent_options);
  show_menu(launch_options_menu(*agent_options, pick, false, pick_handler(cx.weak_entity())), MenuButton::Launch, *launch_bounds, w, cx);
}

void HomePage::open_model_menu(gui::Window& w, gui::Context<HomePage>& cx) {
  // The exchange clears the mark whichever button it named, so it affects one click at most and
  // the next one opens the menu as usual.
  if (std::exchange(pressed_open, MenuButton::None) == MenuButton::Model) return;
  if (!agent_options) return;
  AgentPick pick = AgentPick::resolve(agent, *agent_options);
  auto items = mode_menu(*agent_options, pick, pick_handler(cx.weak_entity()));
  // A provider with neither models nor efforts to choose from gives no entries, and an empty popup
  // would still have to be dismissed.
  if (items.empty()) return;
  show_menu(items, MenuButton::Model, *model_bounds, w, cx);
}

// ---- the menus' items

namespace {

menu::MenuEntry header(std::string label) {
  menu::MenuEntry e = menu::MenuEntry::item(gui::SharedString(std::move(label)));
  e.header = true;
  return e;
}

// Without an `action` the entry gets no click handler. That is how the current provider and the
// disabled ones are listed without doing anything.
menu::MenuEntry choice(std::string label, std::optional<std::string> hint, bool checked, bool disabled,
                       std::function<void(gui::Window&, gui::App&)> action) {
  menu::MenuEntry e = menu::MenuEntry::item(gui::SharedString(std::move(label)));
  if (hint) e.detail = gui::SharedString(*hint);
  e.checked = checked;
  e.disabled = disabled;
  if (action)
    e = std::move(e).click([action = std::move(action)](const gui::ClickEvent&, gui::Window& w, gui::App& app) { action(w, app); });
  return e;
}

// Every other value, "off" as well as an unknown one, reads "Off".
std::string caveman_word(std::string_view v) {
  if (v == "caveman") return "Caveman";
  if (v == "ultracave") return "Ultracave";
  return "Off";
}

std::string effort_label(std::string_view effort) { return chat::effort_label(effort); }

}  // namespace

std::vector<menu::MenuEntry> launch_options_menu(const api::AgentOptionsCatalog& catalog, const AgentPick& pick, bool chat,
                                                 std::function<void(AgentPick, gui::Window&, gui::App&)> on_pick) {
  std::vector<menu::MenuEntry> out;
  out.push_back(header("Provider"));
  for (const auto& p : catalog.providers) {
    const bool current = p.tool == pick.tool;
    bool disabled = false;
    std::optional<std::string> hint;
    if (chat) {
      // In a chat, providers that cannot be used are left out instead of greyed. The current one
      // stays in any case, or the menu would show no selection.
      if (!current && !(p.available && p.chat)) continue;
    } else if (!p.available) {
      disabled = true, hint = "Not installed";
    } else if (pick.is_chat() && !p.chat) {
      disabled = true, hint = "Chat not supported yet";
    }
    std::function<void(gui::Window&, gui::App&)> action;
    if (!disabled && !current) {
      // Account, model and effort belong to one provider and would mean nothing to another, so
      // they are dropped with the caveman level. The mode is kept, which is why a provider without
      // chat is disabled above while the pick is a chat.
      AgentPick next = pick;
      next.tool = p.tool;
      next.seat.reset(), next.model.reset(), next.effort.reset(), next.caveman.reset();
      next.follows_default = false;
      action = [on_pick, next](gui::Window& w, gui::App& app) { on_pick(next, w, app); };
    }
    out.push_back(choice(p.name, hint, current, disabled, std::move(action)));
  }
  out.push_back(menu::MenuEntry::sep());
  // The pointers refer into `catalog` and are used only during this call. The click handlers,
  // which run later, hold copies of the pick instead.
  std::vector<const api::SeatAccount*> seats;
  for (const auto& s : catalog.seats)
    if (s.tool == pick.tool) seats.push_back(&s);
  if (!seats.empty()) {
    std::vector<menu::MenuEntry> items;
    AgentPick none = pick;
    none.seat.reset();
    items.push_back(choice("Default", std::nullopt, !pick.seat, false, [on_pick, none](gui::Window& w, gui::App& app) { on_pick(none, w, app); }));
    std::string value = "Default";
    for (const auto* s : seats) {
      AgentPick next = pick;
      next.seat = s->seat;
      next.follows_default = false;
      const bool checked = pick.seat && *pick.seat == s->seat;
      if (checked) value = s->email ? *s->email : s->seat;
      // The email comes first, then the account's name, then the seat id, which is always there.
      // The id also goes in as the hint, so two accounts with one label can be told apart.
      std::string label = s->email ? *s->email : s->name ? *s->name : s->seat;
      items.push_back(choice(label, s->seat, checked, false, [on_pick, next](gui::Window& w, gui::App& app) { on_pick(next, w, app); }));
    }
    menu::MenuEntry sub = menu::MenuEntry::item("Account").submenu(std::move(items));
    sub.suffix = gui::SharedString(value);
    out.push_back(std::move(sub));
  }
  if (!chat && catalog.caveman.stated()) {
    const std::string host = std::string(catalog.caveman.label());
    std::vector<menu::MenuEntry> items;
    // No level at all means following the host, which is not the same as choosing "off": the first
    // changes along with the host's setting, the second overrides it.
    AgentPick none = pick;
    none.caveman.reset();
    items.push_back(choice("Host setting: " + host, std::string("What Settings \u203a Optimization says"), !pick.caveman, false,
                           [on_pick, none](gui::Window& w, gui::App& app) { on_pick(none, w, app); }));
    const std::pair<const char*, std::optional<std::string>> levels[] = {
        {"off", std::nullopt}, {"caveman", std::string("Terse answers, every fact kept")}, {"ultracave", std::string("Fragments, payload only")}};
    for (const auto& [value, hint] : levels) {
      AgentPick next = pick;
      next.caveman = value;
      items.push_back(choice(caveman_word(value), hint, pick.caveman && *pick.caveman == value, false,
                             [on_pick, next](gui::Window& w, gui::App& app) { on_pick(next, w, app); }));
    }
    menu::MenuEntry sub = menu::MenuEntry::item("Caveman").submenu(std::move(items));
    // With no level picked and a host label of "Caveman" this reads "Host (Caveman)"; with "off"
    // picked it reads "Off".
    sub.suffix = gui::SharedString(pick.caveman ? caveman_word(*pick.caveman) : "Host (" + host + ")");
    out.push_back(std::move(sub));
  }
  return out;
}

std::vector<menu::MenuEntry> mode_menu(const api::AgentOptionsCatalog& catalog, const AgentPick& pick,
                                       std::function<void(AgentPick, gui::Window&, gui::App&)> on_pick) {
  std::vector<menu::MenuEntry> out;
  const api::AgentProviderOption* p = find_provider(catalog, pick.tool);
  if (!p) return out;
  const std::string_view kind = model_input_kind(*p);
  // `change` runs right here on a copy of the pick, so the callers' lambdas may capture loop
  // variables by reference. The returned handler keeps only that finished copy and `on_pick`.
  auto with = [&](auto change) {
    AgentPick next = pick;
    change(next);
    return [on_pick, next](gui::Window& w, gui::App& app) { on_pick(next, w, app); };
  };
  // Any other kind means that the provider takes no model, so the section is left out. "free"
  // lists the known models too and adds an entry for typing one.
  if (kind == "list" || kind == "free") {
    out.push_back(header("Model"));
    out.push_back(choice("Default", std::string("The CLI's own choice"), !pick.model, false, with([](AgentPick& n) { n.model.reset(); })));
    for (const auto& m : p->models)
      out.push_back(choice(m.label, std::nullopt, pick.model && *pick.model == m.id, false, with([&](AgentPick& n) { n.model = m.id; })));
    if (kind == "free") {
      const std::string name = p->name;
      out.push_back(choice("Type a model\u2026", std::nullopt, false, false, [on_pick, pick, name](gui::Window& w, gui::App& app) {
        // The prompt answers later, in its own window context, so the handler carries its own copy
        // of the pick and `on_pick`. An answer without a value clears the model, just as "Default"
        // does.
        dialogs::open_prompt(dialogs::model_prompt(pick.model, name,
                                                   [on_pick, pick](std::optional<std::string> model, gui::Window& pw, gui::App& papp) {
                                                     AgentPick next = pick;
                                                     next.model = std::move(model);
                                                     on_pick(next, pw, papp);
                                                   }),
                             w, app);
      }));
    }
  }
  if (!p->efforts.empty()) {
    // The separator is needed only when a model section stands above; without one the menu would
    // begin with a line.
    if (!out.empty()) out.push_back(menu::MenuEntry::sep());
    out.push_back(header("Effort"));
    out.push_back(choice("Default", std::nullopt, !pick.effort, false, with([](AgentPick& n) { n.effort.reset(); })));
    for (const auto& e : p->efforts)
      out.push_back(choice(effort_label(e), std::nullopt, pick.effort && *pick.effort == e, false, with([&](AgentPick& n) { n.effort = e; })));
  }
  return out;
}

std::string caveman_label(const AgentPick& pick, const api::AgentOptionsCatalog& catalog) {
  // A provider named "Foo" with level "caveman" gives "Foo · Caveman", and without a level just
  // "Foo". If the catalogue does not know the tool, its id stands in for the name.
  const api::AgentProviderOption* p = find_provider(catalog, pick.tool);
  std::string out = p ? p->name : pick.tool;
  if (!pick.caveman) return out;
  if (*pick.caveman == "caveman") return out + " \u00b7 Caveman";
  if (*pick.caveman == "ultracave") return out + " \u00b7 Ultracave";
  // "Plain" is shown only when the host states a setting, because only then does "off" differ from
  // what would happen anyway.
  if (*pick.caveman == "off") return catalog.caveman.stated() ? out + " \u00b7 Plain" : out;
  return out + " \u00b7 Off";
}

}  // namespace home
