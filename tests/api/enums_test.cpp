// Wire strings of the client's own enumerations: exact matching, the expected lists, the alias and
// the lenient readers.
#include <gtest/gtest.h>

#include "api/records/enums.h"
#include "api/records/chat.h"
#include "api/records/chat_event.h"
#include "api/records/checks.h"
#include "api/records/conversation.h"
#include "api/records/diff.h"
#include "api/records/discovery.h"
#include "api/records/document.h"
#include "api/records/graph.h"
#include "api/records/icon.h"
#include "api/records/issue.h"
#include "api/records/job_log.h"
#include "api/records/pane.h"
#include "api/records/pane_layout.h"
#include "api/records/pipeline.h"
#include "api/records/pull_request.h"
#include "api/records/pull_request_parts.h"
#include "api/records/review.h"
#include "api/records/runners.h"
#include "api/records/tab.h"
#include "api/records/vault.h"
#include "api/records/writing_settings.h"
#include "json/json.h"
#include "state/app/tabs.h"

using namespace api;

namespace {

// Turns a reading into one comparable string: "ok" when the text was accepted, else the reader's
// whole message with its position. The value itself is dropped, so a test that cares which value
// came out has to read it separately.
template <typename T>
std::string read_error(const std::string& text) {
  auto r = json::from_text<T>(text);
  return r ? "ok" : r.error().message;
}

TEST(Enums, ExactStringsAndExpectedLists) {
  EXPECT_EQ(*json::from_text<DiffLayout>(R"("unified")"), DiffLayout::Unified);
  // Matching is case sensitive. The column is that of the closing quote: `"Unified"` is seven
  // letters and two quotes, hence 9. With exactly two expected strings the message joins them by
  // "or".
  EXPECT_EQ(read_error<DiffLayout>(R"("Unified")"),
            "unknown variant `Unified`, expected `split` or `unified` at line 1 column 9");
  // Three expected strings switch the wording to "one of" and a comma list; five letters and two
  // quotes give column 7.
  EXPECT_EQ(read_error<AlertWhen>(R"("never")"),
            "unknown variant `never`, expected one of `always`, `unfocused`, `not_on_screen` at line 1 column 7");
  // The leading space is not trimmed away. Only the refusal is checked here, not its text.
  EXPECT_NE(read_error<SpaceKind>(R"(" brain")"), "ok");

  // Every value writes the string it reads from.
  EXPECT_EQ(json::to_text(AlertWhen::NotOnScreen), R"("not_on_screen")");
  EXPECT_EQ(wire_name(SpaceKind::Worktree), "worktree");
  EXPECT_EQ(wire_name(GraphPaint::Imported), "imported");
  EXPECT_EQ(wire_name(AppMode::Studio), "studio");
  EXPECT_EQ(wire_name(SettingsScope::Computer), "computer");
  EXPECT_EQ(wire_name(AlertSound::Knock), "knock");
}

// Every enumeration of the hub's records and the program's files: each string reads back to the value that writes it,
// the one-key object form reads the same, and an unknown string fails naming the expected strings
// in declaration order, or reads as the catch-all.
template <typename E>
std::string enum_fault(const std::vector<std::string>& strings, const std::string& unknown_reads_as) {
  // Returns the first deviation as text instead of asserting, so that a call can stand inside a
  // table of cases and the caller can add the enumeration's name. The order matters: this loop has
  // shown every listed string to be readable before the checks below dereference such readings.
  for (const std::string& s : strings) {
    auto v = json::from_text<E>("\"" + s + "\"");
    if (!v) return s + ": " + v.error().message;
    // Writing the value back catches a string that is accepted but lands on another value, which a
    // successful reading alone would not show.
    if (json::to_text(*v) != "\"" + s + "\"") return s + " writes " + json::to_text(*v);
    // The object form carries the string as its only key with a null value, such as {"open":null},
    // and must give the same value as the bare string. The test for failure comes first because a
    // failed reading must not be dereferenced.
    auto o = json::from_text<E>("{\"" + s + "\":null}");
    if (!o || *o != *v) return s + ": object form";
  }
  // "zz" stands for any unknown string, so no enumeration in the table may list it. The second
  // argument picks the expected result: empty means refusal, "*" a value apart from all the listed
  // ones, and any other text the listed string that the value must write.
  auto u = json::from_text<E>(R"("zz")");
  if (unknown_reads_as.empty()) {
    std::string list;
    for (size_t i = 0; i < strings.size(); ++i) {
      // Two strings give "`old` or `new`", three or more give "one of `a`, `b`, `c`". The wording
      // depends on the size of the whole list, not on the position within it.
      if (i) list += strings.size() == 2 ? " or " : ", ";
      list += "`" + strings[i] + "`";
    }
    // Column 4 is the closing quote of "zz". Because the complete message is compared, a string
    // that is missing from the table, added to it or out of order shows up here.
    std::string want = "unknown variant `zz`, expected " + std::string(strings.size() > 2 ? "one of " : "") + list +
                       " at line 1 column 4";
    if (u) return "zz reads";
    if (u.error().message != want) return u.error().message;
  } else if (unknown_reads_as == "*") {
    if (!u) return "zz: " + u.error().message;
    // The catch-all must differ from each listed value. What it writes is not checked.
    for (const std::string& s : strings)
      if (*u == *json::from_text<E>("\"" + s + "\"")) return "zz reads as " + s;
  } else {
    if (!u) return "zz: " + u.error().message;
    // Here the unknown string folds into a listed value: "zz" read as WaitingKind has to write
    // "other", and as IconSource "default".
    if (json::to_text(*u) != "\"" + unknown_reads_as + "\"") return "zz writes " + json::to_text(*u);
  }
  return "ok";
}

// The faults are worked out while the table is being built and compared only afterwards, so one
// broken enumeration does not hide the others.
TEST(Enums, HubRecordEnumerations) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    std::string fault;
  };
  // For rows ending in "" the strings must stand in the order in which the reader names them. Rows
  // with a catch-all never compare that list, so neither their order nor a value left out of them
  // is noticed.
  const std::vector<Case> cases = {
      {"PullRequestStatus", enum_fault<PullRequestStatus>(V{"open", "draft", "merged", "closed"}, "")},
      {"ChecksState", enum_fault<ChecksState>(V{"passing", "failing", "pending"}, "")},
      {"ReviewDecision", enum_fault<ReviewDecision>(V{"approved", "changes-requested", "review-required"}, "")},
      {"ReviewVerdict", enum_fault<ReviewVerdict>(V{"approved", "changes-requested", "commented"}, "")},
      {"Forge", enum_fault<Forge>(V{"github", "gitlab"}, "")},
      {"CheckRunState",
       enum_fault<CheckRunState>(V{"passed", "failed", "cancelled", "running", "queued", "skipped"}, "")},
      {"CheckLogLineKind",
       enum_fault<CheckLogLineKind>(V{"plain", "group", "command", "error", "warning", "notice", "debug"}, "")},
      {"FileChangeStatus", enum_fault<FileChangeStatus>(V{"added", "deleted", "modified", "renamed", "copied"}, "")},
      {"DiffLineKind", enum_fault<DiffLineKind>(V{"context", "addition", "deletion"}, "")},
      {"FilePreviewKind",
       enum_fault<FilePreviewKind>(V{"code", "markdown", "image", "binary", "too-large", "missing"}, "")},
      {"ThreadSide", enum_fault<ThreadSide>(V{"old", "new"}, "")},
      {"IssueStatus", enum_fault<IssueStatus>(V{"backlog", "todo", "in_progress", "in_review", "done", "canceled"}, "")},
      {"IssuePriority", enum_fault<IssuePriority>(V{"none", "urgent", "high", "medium", "low"}, "")},
      {"DocumentKind", enum_fault<DocumentKind>(V{"document", "folder"}, "")},
      {"DocumentLinkKind", enum_fault<DocumentLinkKind>(V{"group", "space"}, "")},
      {"GraphNodeKind", enum_fault<WorkspaceGraphNodeKind>(V{"document", "folder", "group", "space", "issue"}, "*")},
      {"GraphEdgeKind", enum_fault<WorkspaceGraphEdgeKind>(V{"link", "wiki", "contains"}, "*")},
      {"WritingProvider", enum_fault<WritingProvider>(V{"agent", "anthropic", "openai", "ollama"}, "")},
      {"WritingBilling", enum_fault<WritingBilling>(V{"api", "subscription", "local"}, "")},
      {"RunnerState",
       enum_fault<RunnerState>(V{"busy", "idle", "connecting", "awaiting-token", "stopped", "failed", "offline"}, "*")},
      {"PipelineStage", enum_fault<PipelineStage>(V{"working", "ready", "batch", "main", "released"}, "*")},
      {"DiscoveryMode", enum_fault<DiscoveryMode>(V{"curated", "both", "all"}, "")},
      {"ConversationMode", enum_fault<ConversationMode>(V{"terminal", "chat"}, "")},
      {"ChatRole", enum_fault<ChatRole>(V{"user", "assistant", "system"}, "")},
      {"AgentActivity", enum_fault<AgentActivity>(V{"idle", "working", "blocked"}, "")},
      {"LabelSource", enum_fault<LabelSource>(V{"name", "agent", "number"}, "")},
      {"TabNaming", enum_fault<TabNaming>(V{"agent", "number", "both"}, "")},
      {"WaitingKind", enum_fault<WaitingKind>(V{"queued", "background", "other"}, "other")},
      {"SpaceKind", enum_fault<SpaceKind>(V{"brain", "folder", "worktree"}, "")},
      {"AttentionKind", enum_fault<AttentionKind>(V{"permission", "question"}, "")},
      {"IconSource", enum_fault<IconSource>(V{"custom", "detected", "inherited", "default"}, "default")},
      {"IconFill", enum_fault<IconFill>(V{"icon", "background"}, "")},
      {"AlertWhen", enum_fault<AlertWhen>(V{"always", "unfocused", "not_on_screen"}, "")},
      {"AlertSound", enum_fault<AlertSound>(V{"chime", "pluck", "drop", "knock", "custom"}, "")},
      {"DiffLayout", enum_fault<DiffLayout>(V{"split", "unified"}, "")},
      {"GraphMode", enum_fault<GraphMode>(V{"treemap", "dependencies", "architecture"}, "")},
      {"GraphPaint", enum_fault<GraphPaint>(V{"changes", "agents", "language", "imported"}, "")},
      {"AppMode", enum_fault<AppMode>(V{"dev", "studio"}, "")},
      {"SettingsScope", enum_fault<SettingsScope>(V{"workspace", "host", "computer"}, "")},
  };
  for (const Case& c : cases) EXPECT_EQ(c.fault, "ok") << c.name;
}

// The tag of each internally tagged union: an unknown value names the expected tags in order, a
// tag that is no string asks for a variant identifier, and a missing or repeated tag is named.
template <typename U>
std::vector<std::string> tag_errors(const std::string& key, const std::string& tag) {
  // The tag passed in has to be one the union knows, so that the doubled member fails for its
  // repetition and not for an unknown value.
  const std::string member = "\"" + key + "\":\"" + tag + "\"";
  std::vector<std::string> out;
  // For key "kind" and tag "folder" the texts are {"kind":"zz"}, {"kind":5}, {} and
  // {"kind":"folder","kind":"folder"}. The plain "{}" is wrapped in std::string because all
  // elements of the braced list need one type for the loop to deduce it.
  for (const std::string& text : {"{\"" + key + "\":\"zz\"}", "{\"" + key + "\":5}", std::string("{}"),
                                  "{" + member + "," + member + "}"}) {
    auto r = json::from_text<U>(text);
    // The position is cut off, since it shifts with the length of key and tag. A message without "
    // at line" stays whole, because substr then runs to the end.
    out.push_back(r ? "ok" : r.error().message.substr(0, r.error().message.find(" at line")));
  }
  return out;
}

TEST(Enums, UnionTags) {
  struct Case {
    const char* name;
    std::vector<std::string> errors;
    std::string key;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"VaultEntry", tag_errors<VaultEntry>("kind", "folder"), "kind", "`folder` or `file`"},
      {"ChatLiveEvent", tag_errors<ChatLiveEvent>("type", "delta"), "type", "one of `message`, `delta`, `error`"},
      {"PaneLayout", tag_errors<PaneLayout>("kind", "pane"), "kind", "`pane` or `split`"},
      {"ClosedEntry", tag_errors<state::ClosedEntry>("kind", "tab"), "kind", "`tab` or `terminal`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stops here on a wrong count, as the lines below index the four errors in the order in which
    // tag_errors tried its texts.
    ASSERT_EQ(c.errors.size(), 4u);
    EXPECT_EQ(c.errors[0], "unknown variant `zz`, expected " + c.expected);
    EXPECT_EQ(c.errors[1], "invalid type: integer `5`, expected variant identifier");
    EXPECT_EQ(c.errors[2], "missing field `" + c.key + "`");
    EXPECT_EQ(c.errors[3], "duplicate field `" + c.key + "`");
  }
}

}  // namespace
