// The demo at scale: more spaces in more groups, each with its agents, issues, pull requests,
// documents and chat messages, named as a team's real work would be.
#include <algorithm>
#include <array>

#include "demo_core.h"

namespace fixture_hub::demo {

namespace {

// Groups of four repositories, as teams split their work.
struct Team {
  // Shown as the group's name; from the second round of teams on, scale_up adds a number to it, as
  // in "Platform 2".
  const char* name;
  std::array<const char*, 4> repos;
};
// Twelve teams of four give 48 spaces before names repeat with a number. The repository names must
// differ across teams as well as within one, because scale_up builds space and tab ids from them
// and uses those ids as map keys; a repeated name would overwrite the earlier space.
constexpr std::array<Team, 12> kTeams = {{
    {"Platform", {"gateway", "auth-service", "rate-limiter", "feature-flags"}},
    {"Payments", {"billing", "invoices", "refunds", "tax-engine"}},
    {"Mobile", {"ios-app", "android-app", "push-service", "offline-sync"}},
    {"Data", {"etl-jobs", "warehouse", "metrics", "ml-features"}},
    {"Growth", {"onboarding", "marketing-site", "experiments", "referrals"}},
    {"Infrastructure", {"terraform", "k8s-manifests", "dns", "backups"}},
    {"Developer tools", {"cli", "sdk-js", "sdk-python", "codegen"}},
    {"Security", {"audit-log", "secrets-broker", "sso", "key-rotation"}},
    {"Search", {"search", "indexer", "query-parser", "synonyms"}},
    {"Commerce", {"checkout", "ledger", "pricing-page", "catalog"}},
    {"Operations", {"status-page", "ci-runners", "anomaly-alerts", "on-call"}},
    {"Docs", {"docs-site", "design-system", "changelog", "api-reference"}},
}};

// The size must match the number of strings: a larger one leaves null pointers at the end, and a
// std::string cannot be built from those. Conversations read this list from index 0, issues from 7
// and pull requests from 13, so that the same position does not show the same title in each.
constexpr std::array<const char*, 76> kTasks = {
    "Retry failed webhook deliveries with backoff",
    "Move session tokens to the new key store",
    "Cache the pricing table per region",
    "Split the invoice PDF renderer into a worker",
    "Add dark mode to the account screen",
    "Fix the crash when the camera permission is denied",
    "Backfill the orders table into the warehouse",
    "Deduplicate events in the nightly export",
    "Shorten the signup form to three fields",
    "Lazy-load the hero images on the landing page",
    "Upgrade the cluster to the next minor version",
    "Rotate the database credentials every 30 days",
    "Add a --json flag to every list command",
    "Type the public client against the OpenAPI spec",
    "Record who changed a role and when",
    "Revoke leaked tokens within a minute",
    "Rank exact title matches above fuzzy ones",
    "Batch push notifications per user and hour",
    "Keep the cart when the payment fails",
    "Reconcile ledger entries against the bank file",
    "Collapse duplicate device tokens",
    "Publish the button and input components",
    "Alert when p99 latency doubles",
    "Compute the weekly active features per account",
    "Ship the checkout experiment to 10% of traffic",
    "Credit both sides of a referral once",
    "Show scheduled maintenance a day ahead",
    "Run the integration tests on our own runners",
    "Generate the Python client from the same spec",
    "Document the rate limits per plan",
    "Support SAML sign-in for enterprise accounts",
    "Count requests per token in a sliding window",
    "Evaluate flags locally with streaming updates",
    "Sign webhook payloads with a rotating secret",
    "Refund partial orders line by line",
    "Round tax per line instead of per order",
    "Merge offline edits without losing either side",
    "Open shared links straight in the app",
    "Chart revenue per plan by week",
    "Page on-call when the error rate spikes",
    "Drop the unused columns from the users table",
    "Stream large exports instead of buffering them",
    "Translate the checkout into German and French",
    "Show the build queue position in the status bar",
    "Retry the flaky upload test with a fixed seed",
    "Move the cron jobs to the job scheduler",
    "Add an index for the orders-by-customer query",
    "Render the PDF receipts on the worker pool",
    "Limit password resets to five an hour",
    "Make the onboarding checklist resumable",
    "Cache the avatar images at the edge",
    "Fix the timezone of the weekly digest",
    "Archive projects that saw no activity for a year",
    "Replace the hand-written SQL in the reports",
    "Show a diff before applying a config change",
    "Add a health check for the queue consumers",
    "Warn before deleting a workspace with members",
    "Encrypt the backups with the new key",
    "Deduplicate contacts imported from CSV",
    "Speed up the cold start of the mobile app",
    "Paginate the audit log API",
    "Support keyboard navigation in the date picker",
    "Explain failed payments in plain words",
    "Profile the memory of the search indexer",
    "Split the monolith's tests into shards",
    "Expose usage metrics per API key",
    "Let admins transfer ownership of a project",
    "Sync calendar invites both ways",
    "Trim the Docker image below 200 MB",
    "Write the runbook for a failed migration",
    "Add SBOMs to the release artifacts",
    "Block sign-ins from disposable email domains",
    "Show a preview of shared links",
    "Bump the TLS minimum to 1.2 everywhere",
    "Make the dark theme follow the system setting",
    "Batch writes to the analytics store"};

// Written without a closing full stop, since the summaries and chat replies built from them add
// their own.
constexpr std::array<const char*, 12> kSteps = {
    "Read the request pipeline", "Wrote the failing test first", "Changed the handler", "Ran the unit tests",
    "Updated the migration", "Checked the logs of the last deploy", "Added the retry with jitter",
    "Removed the dead code path", "Measured before and after", "Updated the README", "Asked for the staging keys",
    "Opened a draft pull request"};

// "demo" stands for the user of the demo: a pull request that draws this author is marked as mine.
constexpr std::array<const char*, 6> kAuthors = {"demo", "lin", "ada", "sam", "noor", "kai"};
constexpr std::array<const char*, 6> kStatuses = {"backlog", "todo", "in_progress", "in_review", "done", "todo"};
constexpr std::array<const char*, 5> kPriorities = {"none", "urgent", "high", "medium", "low"};
// Groups pick by team number and spaces by their running number, so neighbours differ and a colour
// comes back after eight.
constexpr std::array<const char*, 8> kColors = {"#f59e0b", "#10b981", "#3b82f6", "#8b5cf6",
                                                "#ef4444", "#06b6d4", "#ec4899", "#84cc16"};
// Read by the running number modulo ten. With five places to a folder, the first team's documents
// take entries 1 to 4, the second's 6 to 9, and the third starts at 1 again.
constexpr std::array<const char*, 10> kDocuments = {
    "Release checklist", "On-call handbook", "How we review code", "Incident: the 14 June outage", "Q3 roadmap",
    "Service ownership", "Naming conventions", "Database migrations", "Local setup", "API style guide"};

// A small fixed sequence, so the same scale always shows the same demo.
struct Dice {
  // The seed is a constant and scale_up makes a new Dice per call, so a run does not depend on an
  // earlier one.
  std::uint32_t state = 20261219;
  // Gives a number from 0 to n - 1; n must not be zero, as it divides. Every draw advances the one
  // shared state, so a call added, removed or moved in scale_up changes the picks that come after
  // it.
  std::uint32_t next(std::uint32_t n) {
    // A linear congruential step. Unsigned arithmetic wraps at 2^32 by the language's rules, so
    // the overflow is part of the sequence and is the same on every platform.
    state = state * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so the lowest eight are dropped
    // before the remainder is taken.
    return (state >> 8) % n;
  }
};

// Makes a branch name of a title: letters and digits in lower case, any run of other characters as
// one dash, no dash at either end. "Add a --json flag to every list command" becomes
// "add-a-json-flag-to-every-list". Text without a letter or digit gives an empty string.
std::string slug(const std::string& text) {
  std::string out;
  for (char ch : text) {
    // The casts to unsigned char matter: the character functions are undefined for negative
    // values, which a plain char can hold for bytes outside ASCII.
    if (std::isalnum(static_cast<unsigned char>(ch))) out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
    else if (!out.empty() && out.back() != '-') out.push_back('-');
    // Checked after the append, so the result has at most 29 characters and may end in the middle
    // of a word.
    if (out.size() > 28) break;
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  // The cut or the title's last characters may have left a dash at the end, which is gone by now.
  return out;
}

// An appearance nobody has chosen: "custom" is null and the source is "default". The icon routes
// look at the source to tell it from a user's choice.
json glyph(const char* name, const char* color) {
  return {{"custom", nullptr}, {"source", "default"}, {"draw", {{"type", "glyph"}, {"glyph", name}}}, {"color", color}};
}

// Builds a pane record. Mode, activity and tool may be null pointers, as for a shell, and then
// become JSON null; the conversation is passed as JSON so that it can be null too.
json pane_of(const std::string& id, const std::string& label, const json& conversation, const char* mode,
             const char* activity, const char* tool) {
  // The number is fixed at 1 because the tabs built here hold a single pane.
  return {{"id", id}, {"number", 1}, {"name", nullptr}, {"label", label}, {"conversationId", conversation},
          {"mode", mode ? json(mode) : json()}, {"activity", activity ? json(activity) : json()},
          {"tool", tool ? json(tool) : json()}, {"title", label}, {"file", nullptr}, {"waiting", nullptr}};
}

// Wraps one pane in a tab. The number is the caller's to work out, counted from 1, and must agree
// with the tab's place in its space's list.
json tab_of(const std::string& id, const std::string& space, std::size_t number, const std::string& label,
            const char* source, json pane) {
  // Read before the pane is moved into the list below: a braced list is evaluated from left to
  // right, so the layout comes after the move and would find no id in the emptied pane.
  const std::string pane_id = pane.value("id", "");
  return {{"id", id}, {"spaceId", space}, {"number", number}, {"name", nullptr}, {"label", label},
          {"labelSource", source}, {"naming", "agent"}, {"panes", json::array({std::move(pane)})},
          {"layout", layout::leaf(pane_id)}, {"activity", nullptr}, {"parentTabId", nullptr}, {"preview", false},
          {"createdBy", nullptr}};
}

}  // namespace

// Multiplies what the model holds when called: with 6 spaces and scale 3 it adds 12 and leaves 18.
// New content goes to the first workspace. The sections depend on their order: agents and pull
// requests need the new spaces, and documents link to spaces, groups and issues.
void scale_up(Model& m, int scale) {
  // A scale of 1 means the demo as it is. Returning for less also keeps scale - 1 from going
  // negative, which would turn into a huge count in the casts below.
  if (scale <= 1 || m.workspaces.empty()) return;
  Dice dice;
  const std::string ws = m.workspaces[0].value("id", "");
  Listing& listing = m.listings[ws];
  // One reading of the clock serves the whole run, so ages that are compared with one another,
  // such as a message and its reply, keep their exact distance.
  const std::int64_t now = now_ms();
  // Lengths in milliseconds, the unit of the timestamps.
  const std::int64_t minute = 60'000, hour = 60 * minute, day = 24 * hour;

  // As many spaces again, (scale - 1) times over, in groups of four or so.
  std::size_t spaces_before = 0;
  // Spaces of other workspaces are left out, as the new ones go to this workspace alone.
  for (const auto& [id, s] : m.spaces) spaces_before += s.workspace == ws ? 1 : 0;
  // These totals cover the whole model, unlike the count of spaces. They are taken before anything
  // is added, since the loops below grow the same lists and would otherwise chase their own end.
  std::size_t conversations_before = m.conversations.size();
  // The count of issues has a second use: it is the index of the first added issue, which the
  // documents need for their mentions.
  std::size_t issues_before = m.issues.size(), documents_before = m.documents.size();
  const std::size_t new_spaces = spaces_before * static_cast<std::size_t>(scale - 1);
  const std::size_t new_conversations = conversations_before * static_cast<std::size_t>(scale - 1);

  // The first pull request found in the workspace becomes the mould for the new ones, so fields
  // not set below keep a valid shape. Without one it stays null and the section on pull requests
  // is skipped.
  json pr_template;
  for (const auto& g : m.pulls[ws])
    for (const auto& pr : g.value("pullRequests", json::array()))
      if (pr_template.is_null()) pr_template = pr;
  std::size_t prs_before = 0;
  for (const auto& g : m.pulls[ws]) prs_before += g.value("pullRequests", json::array()).size();
  const std::size_t new_prs = prs_before * static_cast<std::size_t>(scale - 1);

  // The new space ids in order of creation. Later sections pick from it by remainder, and
  // documents also rely on four neighbours belonging to one team.
  std::vector<std::string> made;
  // Points at the group being filled. It is set in the first pass, as 0 is a multiple of four, and
  // again whenever a new group is stored.
  Group* group = nullptr;
  for (std::size_t i = 0; i < new_spaces; ++i) {
    // Example: i = 50 gives team 12 and round 1, so the name list starts over with "Platform 2",
    // and the space is "rate-limiter-2".
    const std::size_t team = i / 4, round = team / kTeams.size();
    if (i % 4 == 0) {
      // The documents section builds this id again from its own team number to link a folder's
      // first document to the group, so both places must use the same form.
      const std::string gid = "g-scale-" + std::to_string(team + 1);
      Group g;
      std::string name = kTeams[team % kTeams.size()].name;
      if (round > 0) name += " " + std::to_string(round + 1);
      g.record = {{"id", gid}, {"name", name}, {"appearance", glyph("box", kColors[team % kColors.size()])}};
      // The group's record and its place are kept apart: the listing needs the group itself in one
      // list and its id in the order.
      listing.groups.push_back(std::move(g));
      listing.order.push_back(gid);
      // Taken after the push, so that spaces are added to the stored group and not to the local
      // one, which has been moved from.
      group = &listing.groups.back();
    }
    std::string repo = kTeams[team % kTeams.size()].repos[i % 4];
    if (round > 0) repo += "-" + std::to_string(round + 1);
    // The "s-" in front is cut off again by the agents' loop when it names its tabs, so its two
    // characters are relied on there.
    const std::string id = "s-" + repo;
    Space s;
    s.workspace = ws;
    // The git part must be an object here, because the branch badge is written into it once the
    // pull requests exist.
    s.record = {{"id", id}, {"kind", "folder"}, {"name", repo}, {"path", "/home/demo/src/" + repo},
                {"git", {{"branch", "main"}, {"repoName", repo}, {"isRoot", true}, {"linkedWorktree", false}, {"pullRequest", nullptr}}},
                {"icon", nullptr}, {"customIcon", false}, {"appearance", glyph("folder", kColors[i % kColors.size()])}};
    // Its shell.
    const std::string shell_tab = "t-" + repo + "-1";
    // The shell tab takes number 1, so that the agents' tabs, which count from the size of the
    // list, begin at 2.
    m.tabs[shell_tab] = tab_of(shell_tab, id, 1, "shell", "agent", pane_of("p-" + repo + "-shell", "shell", nullptr, nullptr, nullptr, nullptr));
    s.tabs.push_back(shell_tab);
    // Moved into the model last, after its tab is listed; the local space must not be used from
    // here on.
    m.spaces[id] = std::move(s);
    group->spaces.push_back(id);
    made.push_back(id);
  }
  // With no space to copy there is nothing to hang agents or documents on, and the remainders by
  // made.size() below would divide by zero.
  if (made.empty()) return;

  // Agents, spread over the new spaces.
  constexpr std::array<const char*, 5> kActivities = {"working", "idle", "blocked", "working", "idle"};
  constexpr std::array<const char*, 3> kTools = {"claude", "codex", "claude"};
  for (std::size_t i = 0; i < new_conversations; ++i) {
    // Deals the agents out in turn: with 8 new spaces, agents 0 and 8 share the first one.
    const std::string space = made[i % made.size()];
    Space& s = m.spaces[space];
    const std::string task = kTasks[i % kTasks.size()];
    const std::string cid = "c-scale-" + std::to_string(i + 1);
    const char* activity = kActivities[dice.next(kActivities.size())];
    // One agent in three is a chat; the others run in a terminal.
    const bool chat = dice.next(3) == 0;
    // The second draw happens only for an idle agent, because of the short circuit. An agent that
    // is working or blocked cannot have finished.
    const bool finished = std::string(activity) == "idle" && dice.next(2) == 0;
    // For "s-gateway", which holds its shell so far, this gives "t-gateway-2".
    const std::string tab = "t-" + space.substr(2) + "-" + std::to_string(s.tabs.size() + 1);
    const char* tool = kTools[i % kTools.size()];
    json pane = pane_of("p-scale-" + std::to_string(i + 1), task, cid, chat ? "chat" : "terminal", activity, tool);
    json t = tab_of(tab, space, s.tabs.size() + 1, task, "agent", pane);
    // tab_of leaves the activity null, which suits the shells; an agent's tab shows the activity
    // of its pane.
    t["activity"] = activity;
    m.tabs[tab] = t;
    s.tabs.push_back(tab);
    const std::string step = kSteps[dice.next(kSteps.size())];
    // Three neighbouring steps, two done and the third current. The remainder wraps at the end of
    // the list: i = 11 takes steps 11, 0 and 1.
    json steps = json::array();
    for (std::size_t k = 0; k < 3; ++k)
      steps.push_back({{"text", kSteps[(i + k) % kSteps.size()]}, {"done", k < 2}, {"current", k == 2}});
    // Drives both the attention and the pending request, so a blocked agent has a question to
    // answer and no other one does.
    const bool blocked = std::string(activity) == "blocked";
    // The fields must agree: a finished agent is unseen and has an end time 20 minutes back, the
    // others are seen and have none. The context lies between 10 and 89 percent, and the last
    // activity at most 179 minutes back.
    m.conversations.push_back(
        {{"id", cid}, {"seat", "default"}, {"agentSessionId", "session-" + cid}, {"mode", chat ? "chat" : "terminal"},
         {"permissionMode", "default"}, {"spaceId", space}, {"title", task}, {"summary", step + "."},
         {"summaryParagraphs", json::array({step + "."})}, {"activity", activity},
         {"attention", blocked ? json("permission") : json()}, {"steps", steps}, {"lastAction", step},
         {"lastCommand", "npm test"}, {"writtenPaths", json::array()}, {"writing", json::array()},
         {"contextPercent", 10 + dice.next(80)}, {"pullRequests", json::array()}, {"terminalOpen", true},
         {"tab", nullptr}, {"lastActivityAt", now - static_cast<std::int64_t>(dice.next(180)) * minute}, {"seen", !finished},
         {"ended", nullptr}, {"lostAt", nullptr}, {"finishedAt", finished ? json(now - 20 * minute) : json()},
         {"archived", false}, {"waiting", nullptr},
         {"pendingRequest", blocked ? json{{"id", "req-" + cid}, {"kind", "permission"}, {"summary", "Run npm install?"}} : json()}});
    if (chat) {
      // A chat of a few turns: the messages of the scale.
      json messages = json::array();
      // Numbers the messages of both roles in one row, from 1 to 6. Each entry raises it before it
      // is stored.
      std::uint64_t seq = 0;
      // Turn 1 lies 30 minutes back and turn 3 ten; the reply follows its question by one minute.
      for (int turn = 1; turn <= 3; ++turn) {
        messages.push_back({{"id", cid + "-u" + std::to_string(turn)}, {"conversationId", cid}, {"seq", ++seq}, {"role", "user"},
                            {"parts", json::array({{{"kind", "text"}, {"text", turn == 1 ? task : "Looks good, go on with the next step."}}})},
                            {"createdAt", now - (4 - turn) * 10 * minute}, {"turn", turn}, {"done", true}});
        messages.push_back({{"id", cid + "-a" + std::to_string(turn)}, {"conversationId", cid}, {"seq", ++seq}, {"role", "assistant"},
                            {"parts", json::array({{{"kind", "text"}, {"text", std::string(kSteps[(i + turn) % kSteps.size()]) +
                                                                           ". Next I will " + kSteps[(i + turn + 1) % kSteps.size()] + "."}}})},
                            {"createdAt", now - (4 - turn) * 10 * minute + minute}, {"turn", turn}, {"done", true}});
      }
      // The chat keeps the last number given out, 6, next to its messages. It counts as running
      // exactly when the agent is working.
      m.chats[cid] = {{"messages", messages}, {"seq", seq}, {"pending", json::array()}, {"running", std::string(activity) == "working"},
                      {"permissionMode", "default"}, {"modes", json::array()}};
    }
  }

  // Issues.
  json labels = m.labels[ws];
  // Kept as a plain list so that a label can be drawn by index.
  std::vector<std::string> label_ids;
  for (const auto& l : labels) label_ids.push_back(l.value("id", ""));
  // The highest number and position so far, so that the new issues continue after them and no
  // identifier comes twice under one prefix.
  std::uint64_t number = 0;
  double position = 0;
  std::string prefix = "DEMO";
  for (const auto& i : m.issues) {
    number = std::max(number, i.value("number", std::uint64_t{0}));
    position = std::max(position, i.value("position", 0.0));
    const std::string ident = i.value("identifier", "");
    // Cuts at the last dash, so a prefix may hold dashes itself: "WEB-APP-7" gives "WEB-APP". The
    // last issue with a dash decides.
    if (auto dash = ident.rfind('-'); dash != std::string::npos) prefix = ident.substr(0, dash);
  }
  for (std::size_t i = 0; i < issues_before * static_cast<std::size_t>(scale - 1); ++i) {
    const std::string id = "i-scale-" + std::to_string(i + 1);
    // Between 2 and 41 days back. The two days at least keep later times in the past: an update
    // comes up to 47 hours after this, and completion one day after.
    const std::int64_t created = now - static_cast<std::int64_t>(2 + dice.next(40)) * day;
    const std::string status = kStatuses[dice.next(kStatuses.size())];
    // Without labels the draw is skipped, since next(0) would divide by zero.
    json label = label_ids.empty() ? json::array() : json::array({label_ids[dice.next(label_ids.size())]});
    // The identifier raises the number and the field after it reads the raised value; the fixed
    // left to right order of a braced list makes the two agree.
    m.issues.push_back({{"id", id}, {"identifier", prefix + "-" + std::to_string(++number)}, {"workspaceId", ws},
                        {"number", number}, {"title", kTasks[(i + 7) % kTasks.size()]}, {"status", status},
                        {"priority", kPriorities[dice.next(kPriorities.size())]}, {"labelIds", label}, {"parentId", nullptr},
                        {"links", json::array()}, {"position", ++position}, {"dueDate", nullptr}, {"estimate", nullptr},
                        {"createdBy", dice.next(4) == 0 ? "agent:claude" : "owner"}, {"reviewedAt", nullptr},
                        {"createdAt", created}, {"updatedAt", created + static_cast<std::int64_t>(dice.next(48)) * hour},
                        {"completedAt", status == "done" ? json(created + day) : json()}, {"archivedAt", nullptr},
                        {"content", "What is left:\n\n- [ ] Find where it happens\n- [ ] Cover it with a test\n- [ ] Ship it behind a flag"},
                        {"comments", json::array()},
                        {"activity", json::array({{{"id", id + "-a1"}, {"issueId", id}, {"actor", "owner"}, {"type", "created"},
                                                   {"from", nullptr}, {"to", nullptr}, {"at", created}}})}});
  }

  // Pull requests, in groups by space.
  if (!pr_template.is_null()) {
    // Collected by space first, because the model wants one record per space holding its pull
    // requests. A null entry turns into an array at the first push.
    std::map<std::string, json> by_space;
    for (std::size_t i = 0; i < new_prs; ++i) {
      const std::string space = made[i % made.size()];
      const std::string repo = m.spaces[space].record.value("name", "repo");
      json pr = pr_template;
      const std::string title = kTasks[(i + 13) % kTasks.size()];
      // Counts on across the repositories, so a generated number is not used twice even between
      // two spaces.
      const std::uint32_t n = 100 + static_cast<std::uint32_t>(i);
      static constexpr std::array<const char*, 4> kPrStatus = {"open", "open", "draft", "merged"};
      static constexpr std::array<const char*, 3> kChecks = {"passing", "failing", "pending"};
      const std::string status = kPrStatus[dice.next(kPrStatus.size())];
      const std::string checks = kChecks[dice.next(kChecks.size())];
      pr["number"] = n;
      pr["title"] = title;
      pr["url"] = "https://example.com/demo/" + repo + "/pull/" + std::to_string(n);
      pr["status"] = status;
      pr["branch"] = slug(title);
      pr["author"] = kAuthors[dice.next(kAuthors.size())];
      // Reads the author drawn just before, so it has to come after it.
      pr["mine"] = pr["author"] == "demo";
      pr["updatedAt"] = now - static_cast<std::int64_t>(dice.next(72)) * hour;
      // The mould may belong to an agent's conversation; its copies must not all point to that
      // one.
      pr["conversationId"] = nullptr;
      pr["checks"] = status == "draft" ? json() : json(checks);
      // The counts follow the drawn state: one failed for "failing", two pending for "pending",
      // and 3 to 6 passed in any case.
      pr["checkCounts"] = {{"passed", 3 + dice.next(4)}, {"failed", checks == "failing" ? 1 : 0}, {"pending", checks == "pending" ? 2 : 0}};
      // Builds on the address set above, so that must already be the copy's own and not the
      // mould's.
      pr["failingChecks"] = checks == "failing" ? json::array({{{"name", "unit tests"}, {"url", pr["url"].get<std::string>() + "/checks"}}}) : json::array();
      pr["reviewDecision"] = status == "merged" ? json("approved") : json("review-required");
      by_space[space].push_back(pr);
    }
    // Goes through the spaces in order of creation, where the map would give them sorted by id.
    // Spaces that got no pull request are passed over.
    for (const auto& id : made) {
      if (!by_space.count(id)) continue;
      json group = {{"spaceId", id}, {"pullRequests", by_space[id]}, {"error", nullptr}, {"refreshedAt", now}, {"forge", "github"}};
      m.pulls[ws].push_back(group);
      m.pulls[""].push_back(group);
      // The space's branch badge shows its newest open one.
      for (const auto& pr : by_space[id])
        if (pr.value("status", "") == "open") {
          // The loop stops at the first entry with status "open"; a space with only drafts and
          // merged ones keeps its null badge.
          m.spaces[id].record["git"]["pullRequest"] = {{"number", pr["number"]}, {"url", pr["url"]}, {"state", "open"}, {"isDraft", false}};
          break;
        }
    }
    m.serve_pulls = true;
  }

  // Documents: a folder of notes for each team, its documents linked to the team's spaces and to
  // one another by wiki links, a few mentioning an issue or a document of another team.
  double doc_position = 0;
  // Titles from before the scaling, gathered now because the loop below adds documents to the same
  // list.
  std::vector<std::string> original_titles;
  for (const auto& d : m.documents) {
    // Only documents at the top level count, since the new folders are placed there; positions
    // inside a folder are a row of their own.
    if (d.value("parentId", json()).is_null()) doc_position = std::max(doc_position, d.value("position", 0.0));
    if (d.value("workspaceId", "") == ws && d.value("kind", "") == "document") original_titles.push_back(d.value("title", ""));
  }
  // Lives outside the loop: place 0 sets it and the four documents that follow use it as their
  // parent.
  std::string folder;
  std::vector<std::pair<std::string, std::string>> firsts;  // each folder's first document: id, title
  for (std::size_t i = 0; i < documents_before * static_cast<std::size_t>(scale - 1); ++i) {
    const std::int64_t at = now - static_cast<std::int64_t>(dice.next(30)) * day;
    // Five entries make a folder and its four documents: i = 7 is team 1, place 2. Folders count
    // toward the total, so 10 entries give 2 folders and 8 documents.
    const std::size_t team = i / 5, place = i % 5;
    if (place == 0) {
      folder = "d-scale-folder-" + std::to_string(team + 1);
      m.documents.push_back({{"id", folder}, {"workspaceId", ws}, {"parentId", nullptr}, {"kind", "folder"},
                             {"title", std::string(kTeams[team % kTeams.size()].name) + " notes"}, {"links", json::array()},
                             {"position", ++doc_position}, {"createdAt", at}, {"updatedAt", at}});
      continue;
    }
    const std::string id = "d-scale-" + std::to_string(i + 1);
    const std::string title = kDocuments[i % kDocuments.size()];
    // Pairs a folder's documents with its team's four spaces: team 1, place 2 gives index 5, the
    // second space of the second group. The remainder covers the case of more documents than
    // spaces.
    json links = json::array({{{"kind", "space"}, {"id", made[(team * 4 + place - 1) % made.size()]}}});
    const std::string gid = "g-scale-" + std::to_string(team + 1);
    // There can be more folders than groups, so the group is looked up before it is linked.
    if (place == 1 && m.group(gid)) links.push_back({{"kind", "group"}, {"id", gid}});
    std::string content = "# " + title + "\n\nWhat we agreed on, kept short.\n\n1. Write it down\n2. Link it from the space\n3. Keep it current\n";
    // Names the document made just before in the same folder: i = 7 links to entry 6, "Naming
    // conventions". Place 1 is left out, as what comes before it is the folder.
    if (place > 1) content += "\nRead [[" + std::string(kDocuments[(i - 1) % kDocuments.size()]) + "]] first.\n";
    if (place == 1 && !original_titles.empty()) content += "\nThe big picture: [[" + original_titles[team % original_titles.size()] + "]].\n";
    // Picks among the added issues only, by index from the old count on; the test keeps the
    // remainder from dividing by zero.
    if (place == 3 && m.issues.size() > issues_before) {
      const json& issue = m.issues[issues_before + (i % (m.issues.size() - issues_before))];
      content += "\nTracked in @[" + issue.value("identifier", "") + "](issue:" + issue.value("id", "") + ").\n";
    }
    if (place == 4 && firsts.size() > 1) {
      // The last entry is this team's own, added at place 1, so the one before it is the previous
      // team's. The first folder therefore gets no such mention.
      const auto& [other, other_title] = firsts[firsts.size() - 2];
      content += "\nAs the other team does it: @[" + other_title + "](document:" + other + ").\n";
    }
    if (place == 1) firsts.emplace_back(id, title);
    // The place, 1 to 4, serves as the position within the folder. The text is not part of this
    // record; it is stored apart under the same id.
    m.documents.push_back({{"id", id}, {"workspaceId", ws}, {"parentId", folder}, {"kind", "document"}, {"title", title},
                           {"links", links}, {"position", static_cast<double>(place)}, {"createdAt", at}, {"updatedAt", at}});
    m.contents[id] = content;
  }
}

}  // namespace fixture_hub::demo
