// The demo's agents: a scripted program in a pty behind each started conversation, what its
// reports change in the conversation and its chat, and the conversation writes.
#include <algorithm>

#include "demo_core.h"
#include "terminal.h"

namespace fixture_hub {

using demo::Call;
using demo::Out;
using nlohmann::json;

// The program loops over one cycle: report ready, read a line, run turn, back to ready; an empty
// line skips the turn. A turn answered with "1" or "y" reports turn, say three times, ask, answer
// yes, a fourth say for the tests, then done; another answer reports no and leaves the fourth say
// out. Command substitution strips trailing newlines, so put and crlf append a dot inside it and
// cut it off afterwards; without the dot each line break at the end of a chunk would lose its
// newline.
const std::string& demo_agent_script() {
  // The text typed into it only ever travels through `read` and is printed with "%s": it is data,
  // never code.
  // Like a terminal agent it draws its screen anew when the pty's size changes (a client clears
  // its pane before that repaint): all it printed is kept in `screen`, capped at the greeting and
  // the current turn.
  static const std::string script = R"SH(tool=${1:-agent}
folder=${2:-.}
screen=
crlf=$(printf '\r\n.')
crlf=${crlf%.}
# Prints the format (always this script's own) with its arguments, and keeps what it printed.
put() {
  fmt=$1
  shift
  chunk=$(printf "$fmt" "$@"; printf .)
  chunk=${chunk%.}
  screen=$screen$chunk
  printf '%s' "$chunk"
}
redraw() {
  printf '\033[H\033[2J%s' "$screen"
  resized=1
}
trap redraw WINCH
report() { printf '%s\n' "$*" >&3 2>/dev/null; }
step() { sleep 1.2; put '\033[32m✓\033[0m %s\r\n' "$1"; report say "$1"; }
# One key into `answer`, read in half-second waits in this shell so that a redraw is never held
# up long.
key() {
  saved=$(stty -g 2>/dev/null)
  stty -icanon -echo min 0 time 5 2>/dev/null
  answer=
  while [ -z "$answer" ]; do
    answer=$(dd bs=1 count=1 2>/dev/null) || break
  done
  stty "$saved" 2>/dev/null
}
turn() {
  report turn "$1"
  [ ${#screen} -gt 16384 ] && screen=$greeting
  put '\r\n\033[1;36m●\033[0m %s\r\n\r\n' "$1"
  step "Read the files of $(basename "$folder")"
  step 'Found the code to change in src/app.ts'
  step 'Edited src/app.ts (+12 -3)'
  sleep 0.5
  report ask 'Run the tests with npm test?'
  put '\r\n\033[1mAllow the agent to run\033[0m \033[33mnpm test\033[0m\033[1m?\033[0m\r\n'
  put '  \033[36m1\033[0m Yes    \033[36m2\033[0m No\r\n'
  key
  if [ "$answer" = 1 ] || [ "$answer" = y ]; then
    report answer yes
    put '\r\n\033[33m…\033[0m Running npm test\r\n'
    step 'Tests pass: 24 passed, 0 failed'
  else
    report answer no
    put '\r\n  Skipped the tests.\r\n'
  fi
  sleep 0.6
  put '\r\n\033[1;32m✓ Done.\033[0m The change is ready for review.\r\n'
  report done 'The change is ready for review.'
}
put '\033[1;35m✻ %s\033[0m  \033[2mdemo agent in %s\033[0m\r\n' "$tool" "$folder"
put '\033[2mType a task and press Enter.\033[0m\r\n'
greeting=$screen
while :; do
  put '\r\n\033[2m>\033[0m '
  report ready
  # A redraw cuts the wait for a line short; only the end of input ends the program.
  while :; do
    resized=
    IFS= read -r line && break
    [ -n "$resized" ] || exit 0
  done
  screen=$screen$line$crlf
  [ -n "$line" ] && turn "$line"
done
)SH";
  return script;
}

namespace {

// The id is percent-encoded so that it stays one segment of the stream's path whatever characters
// it holds. The chat message route builds the same path by hand, so the two must change together.
std::string chat_path(const std::string& id) { return "/api/conversations/" + percent_encode(id) + "/chat/events"; }

// A prompt as a conversation's title: its first line, cut at a word near 60 characters.
std::string title_of(const std::string& prompt) {
  // Without a newline find gives npos, and substr then takes the whole prompt.
  std::string t = prompt.substr(0, prompt.find('\n'));
  if (t.size() > 60) {
    // Sizes are in bytes: 57 plus the three of the ellipsis make 60. A 70-byte line whose last
    // space up to index 57 is at 52 keeps its first 52 bytes; if that space is at 12, under the
    // limit of 20, the title would be too short, so the line is cut at 57 instead.
    auto space = t.rfind(' ', 57);
    t = t.substr(0, space == std::string::npos || space < 20 ? 57 : space) + "…";
  }
  return t;
}

}  // namespace

// Every start and restart of a program passes through here. The conversation's record is replaced
// whole, so the turn count, the pending ids, the ready flag and any waiting input of the earlier
// program are dropped, while an existing chat history is kept and carries on.
void Demo::Core::start_agent(const std::string& id, const std::string& tool, const std::string& folder, bool chat) {
  Agent& a = agents[id];
  a = Agent{};
  // The counter is shared by all conversations and never goes back here, so each start gets a
  // number no earlier one had. agent_status compares it to tell the present program's lines from
  // late ones.
  a.run = ++runs;
  a.key = "conversations/" + id;
  a.chat = chat;
  a.tool = tool;
  // A history already there keeps its messages and its seq. A new one starts at 0, so its first
  // message is sent with seq 1.
  if (chat && !m.chats.count(id))
    m.chats[id] = {{"messages", json::array()}, {"seq", 0}, {"pending", json::array()}, {"running", false},
                   {"permissionMode", "default"}, {"modes", json::array()}};
  // Without terminals the record stays but no program ever reports ready, so type_into goes on
  // collecting the input in typed.
  if (!hooks.terminals) return;
  // The callback holds a weak pointer so that it does not keep the Core alive; once the Core is
  // gone, a late line does nothing.
  std::weak_ptr<Core> weak = self;
  // With `sh -c` the word after the script becomes $0, so tool and folder reach the script as $1
  // and $2.
  hooks.terminals->spawn(a.key, {hooks.shell, "-c", demo_agent_script(), "demo-agent", tool, folder}, 100, 30,
                         [weak, id, run = a.run](const std::string& line) {
                           // agent_status takes the mutex, which is not recursive and which the
                           // caller of start_agent already holds, so a line must not be delivered
                           // from within the spawn call itself. The id and run are captured by
                           // value because the record can be replaced by a later start.
                           if (auto core = weak.lock()) core->agent_status(id, run, line);
                         });
}

// The keys are copied under the lock and the programs ended after it is released. The caller must
// not hold the mutex, as it is taken here. The records themselves stay in agents.
void Demo::Core::end_agents() {
  std::vector<std::string> keys;
  {
    std::lock_guard lock(mutex);
    for (auto& [id, a] : agents) keys.push_back(a.key);
  }
  if (hooks.terminals)
    for (auto& k : keys) hooks.terminals->end(k);
}

// The target is tried as a tab, then as a conversation, then as a pane. False means that none
// matched or that the tab has no panes; true means that the target was found, also when the bytes
// are held back for a program that is not ready.
bool Demo::Core::type_into(const std::string& target, const std::string& bytes) {
  std::string key;
  // A pane that shows a conversation shares the conversation's session, under the same key
  // start_agent gives the program; another pane has a session under its own id.
  auto key_of_pane = [&](const json& p) {
    if (p.contains("conversationId") && p["conversationId"].is_string()) return "conversations/" + p["conversationId"].get<std::string>();
    return "panes/" + p.value("id", "");
  };
  if (auto t = m.tabs.find(target); t != m.tabs.end()) {
    if (t->second["panes"].empty()) return false;
    // The first pane is the fallback; the first one with a conversation wins over it. A tab with a
    // shell pane followed by a pane of conversation c2 gives "conversations/c2".
    key = key_of_pane(t->second["panes"][0]);
    for (const auto& p : t->second["panes"])
      if (p.contains("conversationId") && p["conversationId"].is_string()) {
        key = key_of_pane(p);
        break;
      }
  } else if (m.conversation(target)) {
    key = "conversations/" + target;
  } else if (std::string tab; json* t = m.tab_of_pane(target, &tab)) {
    for (const auto& p : (*t)["panes"])
      if (p.value("id", "") == target) key = key_of_pane(p);
  } else {
    return false;
  }
  // A prompt typed before the program reached its own prompt waits, so the greeting comes first.
  if (key.rfind("conversations/", 0) == 0)
    if (auto a = agents.find(key.substr(std::string("conversations/").size())); a != agents.end() && !a->second.ready) {
      // The first ready report sends all of this at once, in the order it was typed. After that,
      // input goes straight to the terminal, even in the middle of a turn.
      a->second.typed += bytes;
      return true;
    }
  if (hooks.terminals) hooks.terminals->type(key, bytes);
  return true;
}

// Takes one line of the script's protocol, split at its first space: "say Tests pass: 24 passed, 0
// failed" gives the verb "say" and the rest as text, while "ready" has no text. The model changes
// under the mutex, and what it raised is collected in `out` and published after the lock is
// released.
void Demo::Core::agent_status(const std::string& id, std::uint64_t run, const std::string& line) {
  const auto space = line.find(' ');
  const std::string verb = line.substr(0, space), text = space == std::string::npos ? "" : line.substr(space + 1);
  Out out;
  {
    std::lock_guard lock(mutex);
    json* c = m.conversation(id);
    auto it = agents.find(id);
    // Lines are dropped once the conversation or its agent is deleted, or when a newer start has
    // replaced the program: after a restart from run 7 to run 8, a late "done" of run 7 must not
    // end the new program's turn.
    if (!c || it == agents.end() || it->second.run != run) return;
    Agent& a = it->second;
    if (verb == "ready") {
      // The script reports ready before every prompt, but just the first one of a run has waiting
      // input to release. Nothing the views show changes, so this branch publishes nothing.
      if (a.ready) return;
      a.ready = true;
      if (hooks.terminals && !a.typed.empty()) hooks.terminals->type(a.key, a.typed);
      a.typed.clear();
      return;
    }
    const std::int64_t now = demo::now_ms();
    (*c)["lastActivityAt"] = now;
    out.topics = {"conversations", "tabs", "spaces"};
    // The chat of a chat agent: the current message, changed and sent anew with a fresh seq.
    json* history = a.chat && m.chats.count(id) ? &m.chats[id] : nullptr;
    // Call it after the message has been changed, with a reference to the message inside the
    // history: it writes the new seq into that message and puts a full copy into the event. With
    // the history at 4, both the history and the message go to 5. It needs a history, so callers
    // check for one first.
    auto bump = [&](json& msg) {
      const std::uint64_t seq = (*history)["seq"].get<std::uint64_t>() + 1;
      (*history)["seq"] = seq;
      msg["seq"] = seq;
      out.events.push_back({chat_path(id), {{"type", "message"}, {"message", msg}}});
    };
    // The message is looked up by id for each report instead of keeping a pointer, since a user
    // message appended in between can move the array's elements. Null when no message has that id.
    auto current = [&]() -> json* {
      for (auto& msg : (*history)["messages"])
        if (msg.value("id", "") == a.message) return &msg;
      return nullptr;
    };
    if (verb == "turn") {
      (*c)["activity"] = "working";
      (*c)["seen"] = false;
      (*c)["attention"] = nullptr;
      (*c)["pendingRequest"] = nullptr;
      (*c)["lastCommand"] = nullptr;
      // The first prompt with text names the conversation; once the title differs from the
      // placeholder, later prompts leave it alone.
      if (c->value("title", "") == "New conversation" && !text.empty()) {
        const std::string title = title_of(text);
        (*c)["title"] = title;
        // Its pane and tab take the title, unless the tab was named.
        std::string tab_id;
        // A conversation without an open tab takes the title by itself.
        if (json* t = m.tab_of_conversation(id, &tab_id)) {
          for (auto& p : (*t)["panes"])
            if (p.contains("conversationId") && p["conversationId"] == id) p["label"] = p["title"] = title;
          if ((*t).value("labelSource", "") != "name") {
            (*t)["label"] = title;
            (*t)["labelSource"] = "agent";
          }
        }
      }
      if (history) {
        // Counts the finished turns, so the turn now starting is one more; the chat message route
        // numbers its user message the same way.
        const int turn = a.turns;
        // A prompt sent through the chat route is already in the history, so a user message is
        // added here just for one typed in the terminal. Without this check a chat prompt would
        // show twice.
        if (!a.prompted) {
          json user = {{"id", m.fresh("m")}, {"conversationId", id}, {"seq", 0}, {"role", "user"},
                       {"parts", json::array({{{"kind", "text"}, {"text", text}}})}, {"createdAt", now},
                       {"turn", turn + 1}, {"done", true}};
          (*history)["messages"].push_back(user);
          // Bumping the stored element, not the local `user`, is what keeps the new seq in the
          // history.
          bump((*history)["messages"].back());
        }
        // The reports that follow in this turn add their parts to the message with this id.
        a.message = m.fresh("m");
        (*history)["messages"].push_back({{"id", a.message}, {"conversationId", id}, {"seq", 0}, {"role", "assistant"},
                                          {"parts", json::array()}, {"createdAt", now}, {"turn", turn + 1}, {"done", false}});
        (*history)["running"] = true;
        bump((*history)["messages"].back());
      }
      // Cleared for each turn, so that a later prompt typed in the terminal gets its own user
      // message.
      a.prompted = false;
    } else if (verb == "say") {
      (*c)["lastAction"] = text;
      if (history)
        if (json* msg = current()) {
          // The step's first word names the tool it stands for.
          const std::string word = text.substr(0, text.find(' '));
          // "Read the files of app" becomes Read, "Found the code to change" Grep and "Tests pass"
          // Bash; other first words, such as "Edited", become Edit. Rewording a step in the script
          // can therefore change its tool here.
          const char* tool = word == "Read" ? "Read" : word == "Found" ? "Grep" : word == "Tests" ? "Bash" : "Edit";
          (*msg)["parts"].push_back({{"kind", "tool"}, {"id", m.fresh("tool")}, {"tool", tool}, {"input", nullptr},
                                     {"summary", text}, {"status", "done"}});
          bump(*msg);
        }
    } else if (verb == "ask") {
      // One id goes into both the conversation's pending request and the chat's permission part,
      // so that the answer can find that part again.
      a.request = m.fresh("req");
      (*c)["activity"] = "blocked";
      (*c)["attention"] = "permission";
      (*c)["lastCommand"] = "npm test";
      (*c)["pendingRequest"] = {{"id", a.request}, {"kind", "permission"}, {"summary", text}};
      if (history)
        if (json* msg = current()) {
          (*msg)["parts"].push_back({{"kind", "permission"}, {"id", a.request}, {"tool", "Bash"},
                                     {"input", {{"command", "npm test"}}}, {"summary", text}, {"status", "pending"}});
          bump(*msg);
        }
    } else if (verb == "answer") {
      (*c)["activity"] = "working";
      (*c)["attention"] = nullptr;
      (*c)["pendingRequest"] = nullptr;
      if (history)
        if (json* msg = current()) {
          // The id is compared as well as the kind, so a permission with another id keeps the
          // status it had.
          for (auto& part : (*msg)["parts"])
            if (part.value("kind", "") == "permission" && part.value("id", "") == a.request)
              part["status"] = text == "yes" ? "allowed" : "denied";
          bump(*msg);
        }
      // Cleared after the search above, which still needs the id.
      a.request.clear();
    } else if (verb == "done") {
      (*c)["activity"] = "idle";
      (*c)["finishedAt"] = now;
      (*c)["seen"] = false;
      (*c)["summary"] = text;
      (*c)["summaryParagraphs"] = json::array({text});
      // Counted at the end of the turn, so both messages of the first turn carry 1 and those of
      // the second carry 2.
      ++a.turns;
      if (history) {
        if (json* msg = current()) {
          (*msg)["parts"].push_back({{"kind", "text"}, {"text", "Done. " + text}});
          (*msg)["done"] = true;
          bump(*msg);
        }
        (*history)["running"] = false;
      }
    } else {
      // An unknown verb leaves before the publish below, so the topics gathered above are not
      // sent.
      return;
    }
  }
  // The block above has released the mutex by now, as publish requires.
  publish(out);
}

namespace demo {

namespace {

using C = Demo::Core;

void add(Routes& r, const char* method, const std::string& path, Handler h) {
  r.push_back({Pattern(method, path), std::move(h)});
}

// The conversation of the route, or a 404.
json* conversation(C& c, const Call& k, Out& refusal) {
  // On success `refusal` is left as it was; on null it holds the 404, which the handler returns as
  // its own answer. The pointer leads into a JSON array, so it must not be used after entries of
  // that array are added or erased.
  json* conv = c.m.conversation(k.param("id"));
  if (!conv) refusal = Out::error(404, "no conversation " + k.param("id"));
  return conv;
}

}  // namespace

// The handlers change the model and call start_agent and type_into, which need the lock held, so
// they run under it. They do not publish themselves: topics and events travel back in the returned
// Out.
void add_agent_routes(Routes& r) {
  add(r, "POST", "/api/conversations/{id}/chat/messages", [](C& c, const Call& k) {
    Out o;
    json* conv = conversation(c, k, o);
    if (!conv) return o;
    const std::string id = k.param("id"), text = text_of(k.body, "text");
    o = Out::none({"conversations"});
    auto a = c.agents.find(id);
    // A conversation without an agent, or with one in terminal mode, answers 204 and neither
    // stores nor types the text.
    if (a == c.agents.end() || !a->second.chat) return o;
    // The message shows at once; the agent's program takes it as its next prompt.
    json& history = c.m.chats[id];
    // Attachments are shown in the chat alone; the program is given just the text.
    json parts = json::array({{{"kind", "text"}, {"text", text}}});
    for (const auto& att : k.body.value("attachments", json::array()))
      if (att.is_object()) parts.push_back({{"kind", "attachment"}, {"attachment", att}});
    // User and assistant messages draw from the same counter as bump in agent_status, so seq rises
    // across the whole history.
    const std::uint64_t seq = history["seq"].get<std::uint64_t>() + 1;
    history["seq"] = seq;
    json msg = {{"id", c.m.fresh("m")}, {"conversationId", id}, {"seq", seq}, {"role", "user"}, {"parts", parts},
                {"createdAt", now_ms()}, {"turn", a->second.turns + 1}, {"done", true}};
    history["messages"].push_back(msg);
    o.events.push_back({"/api/conversations/" + percent_encode(id) + "/chat/events", {{"type", "message"}, {"message", msg}}});
    // Tells the coming "turn" report that the user's message is already in the history.
    a->second.prompted = true;
    std::string line = text;
    // The script reads one line per prompt, so a newline inside the text would submit its first
    // part alone. "fix the bug", a newline and "then test" are typed as one line, and the final
    // carriage return acts as Enter.
    std::replace(line.begin(), line.end(), '\n', ' ');
    c.type_into(id, line + "\r");
    return o;
  });
  add(r, "POST", "/api/conversations/{id}/chat/answers", [](C& c, const Call& k) {
    Out o;
    if (!conversation(c, k, o)) return o;
    // These are the keys the script's permission question reads. The request is not settled here:
    // the conversation and the chat change when the program reports its answer.
    c.type_into(k.param("id"), text_of(k.body, "behavior") == "allow" ? "1" : "2");
    return Out::none({"conversations"});
  });
  add(r, "POST", "/api/conversations/{id}/chat/interrupt", [](C& c, const Call& k) {
    Out o;
    json* conv = conversation(c, k, o);
    if (!conv) return o;
    const std::string id = k.param("id");
    if (auto a = c.agents.find(id); a != c.agents.end()) {
      // The turn stops where it stood; the program starts over, ready for the next prompt.
      const std::string space = conv->value("spaceId", "");
      // The count comes first because operator[] on the map would otherwise create an empty space
      // for an unknown id.
      const std::string folder = c.m.spaces.count(space) ? c.m.spaces[space].record.value("path", "/home/demo") : "/home/demo";
      const bool chat = a->second.chat;
      // This has to be a copy: start_agent clears the record before it reads its tool argument, so
      // a reference into the record would arrive empty.
      const std::string tool = a->second.tool;
      // The interrupted program's "done" no longer counts, so the running flag is cleared here.
      if (chat && c.m.chats.count(id)) c.m.chats[id]["running"] = false;
      c.start_agent(id, tool, folder, chat);
    }
    (*conv)["activity"] = "idle";
    (*conv)["pendingRequest"] = nullptr;
    (*conv)["attention"] = nullptr;
    return Out::none({"conversations", "tabs", "spaces"});
  });
  // Another seat (account), now or after the turn: the conversation names it; model and effort
  // have no record of their own here. A busy agent asked to move after its turn keeps the seat
  // pending (its turns never end here): its context names it until it moves now or is cancelled.
  const Handler seat = [](C& c, const Call& k) {
    Out o;
    json* conv = conversation(c, k, o);
    if (!conv) return o;
    // A request that names no seat, for instance one about model or effort, succeeds without
    // changing anything.
    if (!k.body.contains("seat") || !k.body["seat"].is_string()) return Out::none({"conversations", "context"});
    const json s = k.body["seat"];
    const std::string activity = conv->value("activity", "idle");
    // "after-turn" waits just while the agent is working or blocked; an idle agent moves at once.
    const bool later = text_of(k.body, "when") == "after-turn" && (activity == "working" || activity == "blocked");
    auto ctx = c.m.contexts.find(k.param("id"));
    if (later) {
      (*conv)["pendingSeat"] = s;
      if (ctx != c.m.contexts.end()) ctx->second["pendingSeat"] = s;
    } else {
      (*conv)["seat"] = s;
      // Moving now also settles a move that was still waiting.
      conv->erase("pendingSeat");
      if (ctx != c.m.contexts.end()) {
        ctx->second["seat"] = s;
        ctx->second.erase("pendingSeat");
        // The old account goes before the search, so a seat that is not in the list leaves the
        // context with no account instead of the previous seat's.
        ctx->second.erase("account");
        for (const auto& a : c.m.seats)
          if (a.value("seat", "") == s.get<std::string>())
            ctx->second["account"] = {{"email", a.value("email", json())}, {"name", a.value("name", json())},
                                      {"organization", a.value("organization", json())}};
      }
    }
    return Out::none({"conversations", "context"});
  };
  add(r, "POST", "/api/conversations/{id}/chat/agent", seat);
  add(r, "POST", "/api/conversations/{id}/seat", seat);
  add(r, "PATCH", "/api/conversations/{id}/chat", [](C& c, const Call& k) {
    Out o;
    json* conv = conversation(c, k, o);
    if (!conv) return o;
    (*conv)["permissionMode"] = k.body.value("permissionMode", json());
    // The check keeps a conversation without a chat history from gaining an incomplete one.
    if (c.m.chats.count(k.param("id"))) c.m.chats[k.param("id")]["permissionMode"] = (*conv)["permissionMode"];
    return Out::none({"conversations"});
  });
  add(r, "POST", "/api/conversations/{id}/mode", [](C& c, const Call& k) {
    Out o;
    json* conv = conversation(c, k, o);
    if (!conv) return o;
    // Every value other than "chat" means terminal.
    const std::string mode = text_of(k.body, "mode") == "chat" ? "chat" : "terminal";
    (*conv)["mode"] = mode;
    if (json* t = c.m.tab_of_conversation(k.param("id")))
      for (auto& p : (*t)["panes"])
        if (p.contains("conversationId") && p["conversationId"] == k.param("id")) p["mode"] = mode;
    if (auto a = c.agents.find(k.param("id")); a != c.agents.end()) {
      // The program keeps running through the switch: agent_status reads this flag for each line,
      // so the next report already follows the new mode. A history from an earlier chat period is
      // kept.
      a->second.chat = mode == "chat";
      if (a->second.chat && !c.m.chats.count(k.param("id")))
        c.m.chats[k.param("id")] = {{"messages", json::array()}, {"seq", 0}, {"pending", json::array()},
                                    {"running", false}, {"permissionMode", "default"}, {"modes", json::array()}};
    }
    return Out::none({"conversations", "tabs", "spaces"});
  });
  add(r, "POST", "/api/conversations/{id}/seen", [](C& c, const Call& k) {
    Out o;
    json* conv = conversation(c, k, o);
    if (!conv) return o;
    // A repeated call raises neither topic nor event, so the views are not told of a change that
    // did not happen.
    if (conv->value("seen", false)) return Out::none();
    (*conv)["seen"] = true;
    Out done = Out::none({"conversations"});
    done.events.push_back({"/api/events", {{"type", "conversation-seen"}, {"conversationId", k.param("id")}}});
    return done;
  });
  add(r, "POST", "/api/conversations/{id}/restart", [](C& c, const Call& k) {
    Out o;
    json* conv = conversation(c, k, o);
    if (!conv) return o;
    const std::string id = k.param("id"), space = conv->value("spaceId", "");
    const std::string folder = c.m.spaces.count(space) ? c.m.spaces[space].record.value("path", "/home/demo") : "/home/demo";
    auto a = c.agents.find(id);
    // A conversation that had no program here, such as one from the loaded data, gets its first
    // one under this tool name. Unlike interrupt, restart starts a program in that case too.
    const std::string tool = a != c.agents.end() ? a->second.tool : "claude";
    c.start_agent(id, tool, folder, conv->value("mode", "") == "chat");
    (*conv)["activity"] = "idle";
    (*conv)["pendingRequest"] = nullptr;
    (*conv)["attention"] = nullptr;
    (*conv)["ended"] = nullptr;
    (*conv)["lostAt"] = nullptr;
    (*conv)["terminalOpen"] = true;
    return Out::none({"conversations", "tabs", "spaces"});
  });
  add(r, "DELETE", "/api/conversations/{id}", [](C& c, const Call& k) {
    Out o;
    if (!conversation(c, k, o)) return o;
    const std::string id = k.param("id");
    if (auto a = c.agents.find(id); a != c.agents.end()) {
      // The session is ended first, as its key is stored in the record erased next. With the
      // record gone, agent_status drops whatever the program still reports.
      if (c.hooks.terminals) c.hooks.terminals->end(a->second.key);
      c.agents.erase(a);
    }
    // Its panes close with it; a tab left empty goes.
    for (auto& [tid, t] : std::map<std::string, json>(c.m.tabs)) {
      for (const auto& p : t["panes"]) {
        if (!p.contains("conversationId") || p["conversationId"] != id) continue;
        // The loop walks a copy of the tabs, so the live tab can be rewritten or erased while `t`
        // and `p` stay valid.
        json& tab = c.m.tabs[tid];
        if (tab["panes"].size() <= 1) {
          // Copied out because `tab` no longer exists after the erase below, while the renumbering
          // still needs the space. With tabs 1, 2 and 3, closing the second makes the third number
          // 2.
          const std::string space = tab.value("spaceId", "");
          auto& list = c.m.spaces[space].tabs;
          list.erase(std::remove(list.begin(), list.end(), tid), list.end());
          c.m.tabs.erase(tid);
          c.m.renumber_tabs(space);
        } else {
          json kept = json::array();
          for (const auto& q : tab["panes"])
            if (q.value("id", "") != p.value("id", "")) kept.push_back(q);
          tab["panes"] = kept;
          // The layout has to lose the pane before the renumbering, which follows the layout's
          // order.
          layout::remove(tab["layout"], p.value("id", ""));
          Model::renumber_panes(tab);
        }
        break;
      }
    }
    for (auto* list : {&c.m.conversations, &c.m.archived})
      list->erase(std::remove_if(list->begin(), list->end(), [&](const json& x) { return x.value("id", "") == id; }),
                  list->end());
    c.m.chats.erase(id);
    return Out::none({"conversations", "tabs", "spaces"});
  });
  add(r, "DELETE", "/api/conversations/{id}/seat/pending", [](C& c, const Call& k) {
    Out o;
    json* conv = conversation(c, k, o);
    if (!conv) return o;
    // The seat in use stays. The wait is noted in both the conversation and its context, so both
    // are cleared.
    conv->erase("pendingSeat");
    if (auto ctx = c.m.contexts.find(k.param("id")); ctx != c.m.contexts.end()) ctx->second.erase("pendingSeat");
    return Out::none({"conversations", "context"});
  });
  add(r, "POST", "/api/agents/{id}/resume", [](C& c, const Call& k) {
    // An agent is found by its conversation or its agent session.
    std::string id = k.param("id");
    json* conv = c.m.conversation(id);
    if (!conv)
      for (auto* list : {&c.m.conversations, &c.m.archived})
        for (auto& x : *list)
          if (x.value("agentSessionId", "") == id) conv = &x;
    if (!conv) return Out::error(404, "no agent " + id);
    // The caller may have given an agent session id; tabs, agents and the answer below go by the
    // conversation's own id.
    id = conv->value("id", "");
    // An archived conversation comes back among the active ones.
    for (auto it = c.m.archived.begin(); it != c.m.archived.end(); ++it) {
      if (it->value("id", "") != id) continue;
      // Copied before the erase destroys it. Erasing and appending can move the elements of both
      // arrays, so `conv` is looked up again, and the loop ends because its iterator is no longer
      // valid.
      json back = *it;
      back["archived"] = false;
      c.m.archived.erase(it);
      c.m.conversations.push_back(back);
      conv = c.m.conversation(id);
      break;
    }
    std::string space = conv->value("spaceId", "");
    if (!c.m.spaces.count(space)) return Out::error(409, "The agent's space is gone");
    std::string tab;
    // A conversation that still has a tab keeps it, and no program is started; its state is
    // refreshed and that tab's id is returned.
    if (!c.m.tab_of_conversation(id, &tab)) {
      const bool chat = conv->value("mode", "") == "chat";
      const std::string pane = c.m.fresh("p");
      json p = {{"id", pane}, {"number", 1}, {"name", nullptr}, {"label", conv->value("title", "agent")},
                {"conversationId", id}, {"mode", chat ? "chat" : "terminal"}, {"activity", "idle"}, {"tool", "claude"},
                {"title", conv->value("title", "agent")}, {"file", nullptr}, {"waiting", nullptr}};
      tab = c.m.fresh("t");
      Space& s = c.m.spaces[space];
      // The number is taken before the tab joins the list: a space with three tabs gets number 4.
      c.m.tabs[tab] = {{"id", tab}, {"spaceId", space}, {"number", s.tabs.size() + 1}, {"name", nullptr},
                       {"label", p["label"]}, {"labelSource", "agent"}, {"naming", "agent"}, {"panes", json::array({p})},
                       {"layout", layout::leaf(pane)}, {"activity", nullptr}, {"parentTabId", nullptr},
                       {"preview", false}, {"createdBy", nullptr}};
      s.tabs.push_back(tab);
      c.start_agent(id, "claude", s.record.value("path", "/home/demo"), chat);
    }
    (*conv)["activity"] = "idle";
    (*conv)["ended"] = nullptr;
    (*conv)["lostAt"] = nullptr;
    (*conv)["terminalOpen"] = true;
    // `tab` is either the tab found or the one just made, so the caller gets a tab to open in both
    // cases.
    return Out::of({{"conversationId", id}, {"tabId", tab}, {"spaceId", space}}, {"conversations", "tabs", "spaces"});
  });
}

}  // namespace demo

}  // namespace fixture_hub
