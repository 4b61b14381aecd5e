// One full example per record family, with every key spelled as the hub writes it: each key of
// the example must survive a read and a write with its value. A key renamed in a reader's table
// is then no longer read, and the test names it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "api/records/agent_context.h"
#include "api/records/agent_options.h"
#include "api/records/chat.h"
#include "api/records/codebase.h"
#include "api/records/conversation.h"
#include "api/records/dashboard.h"
#include "api/records/heavy.h"
#include "api/records/import.h"
#include "api/records/issue_comment.h"
#include "api/records/job_log.h"
#include "api/records/optimization.h"
#include "api/records/pipeline.h"
#include "api/records/preferences.h"
#include "api/records/provider.h"
#include "api/records/release.h"
#include "api/records/runners.h"
#include "api/records/running.h"
#include "api/records/setup.h"
#include "api/records/update.h"
#include "api/records/writing_settings.h"
#include "json/json.h"
#include "json/value.h"

namespace {

// Every member of `want` stands in `got` with an equal value (objects recursively; arrays element
// by element); `where` names the first one that does not.
bool contains(const json::Value& want, const json::Value& got, std::string where, std::string& missing) {
  // The walk follows the members of want alone, so keys that the writer adds, such as defaults the
  // example leaves out, are no failure.
  if (want.is_object()) {
    if (!got.is_object()) {
      missing = where + " is not an object";
      return false;
    }
    for (const auto& m : want.as_object()) {
      // A key that is absent from got is told apart from one written with another value, since the
      // two point to different faults.
      const json::Value* g = got.find(m.key);
      if (!g) {
        missing = where + "." + m.key + " is not written";
        return false;
      }
      // Stops at the first difference and leaves the message of the innermost call in place. The
      // path grows on the way down, for example to "ConversationSummary.steps[0].done".
      if (!contains(m.value, *g, where + "." + m.key, missing)) return false;
    }
    return true;
  }
  if (want.is_array()) {
    // Arrays must match in length, so an extra element fails where an extra key would not. The
    // check also has to come before the loop, which uses the same index for both arrays.
    if (!got.is_array() || got.as_array().size() != want.as_array().size()) {
      missing = where + " has another length";
      return false;
    }
    for (std::size_t i = 0; i < want.as_array().size(); ++i)
      if (!contains(want.as_array()[i], got.as_array()[i], where + "[" + std::to_string(i) + "]", missing))
        return false;
    return true;
  }
  // Strings, numbers, booleans and null end up here and are compared as parsed values, not as
  // text.
  if (!(want == got)) {
    missing = where + " is written as " + json::to_text(got);
    return false;
  }
  return true;
}

// Hides the record type behind a function, so that examples of unrelated types fit in one vector.
// The family is a plain pointer that is not copied, which suits the string literals used below; it
// also starts the path in failure messages.
struct Example {
  const char* family;
  // The first argument is the example's text and the second receives the error. A caller has to
  // look at the error and not at the returned text to know whether it worked.
  std::function<std::string(const std::string&, std::string&)> written;  // "" with an error
  std::string text;
};

// Builds the row for one record type. T needs a from_json and has to work with json::from_value
// and json::to_text, so a new family takes its header and one more row in the test.
template <typename T>
Example example(const char* family, std::string text) {
  return Example{family,
                 [](const std::string& in, std::string& error) -> std::string {
                   // The first road reads the record straight from the text; the second, below,
                   // parses the text into a value and reads the record from that.
                   auto a = T::from_json(in);
                   if (!a) {
                     error = a.error().message;
                     return {};
                   }
                   // The parse result is dereferenced without a check. This relies on from_json
                   // having just accepted the same text.
                   auto v = json::parse(in);
                   auto b = json::from_value<T>(*v);
                   if (!b) {
                     error = "from the parsed value: " + b.error().message;
                     return {};
                   }
                   // Compares what the two records write and not the records themselves, so T
                   // needs no equality operator. A difference in a member that is not written
                   // would not show here.
                   if (!(json::to_text(*a) == json::to_text(*b))) {
                     error = "the two roads read differently";
                     return {};
                   }
                   return json::to_text(*a);
                 },
                 std::move(text)};
}

}  // namespace

// Sends each example from text to record and back to text, then looks for the example's keys and
// values in what was written.
TEST(FullExamples, EveryKeyIsReadAndWrittenBack) {
  // An example shows a lost key best when its value differs from the default. If a flag defaults
  // to false and its key is no longer read, an example with true comes back as false and fails,
  // while one with false would pass unnoticed. Keep this in mind when adding keys or changing
  // values.
  const std::vector<Example> examples = {
      example<api::Account>("Account", R"({"email": "a@b.c", "name": "Ann", "organization": "Acme"})"),
      example<api::SeatAccount>("SeatAccount", R"({"tool": "claude", "seat": "work", "email": "a@b.c",
          "name": "Ann", "organization": "Acme", "plan": "max"})"),
      example<api::ChatUsage>("ChatUsage", R"({"inputTokens": 10, "outputTokens": 20, "cacheReadTokens": 30,
          "cacheWriteTokens": 40})"),
      example<api::CodebaseFiles>("CodebaseFiles", R"({"files": [{"path": "src/a.rs", "language": "rust",
          "lines": 12, "written": true, "changed": true, "importers": 3, "imports": 4}]})"),
      example<api::ConversationSummary>("ConversationSummary", R"({"id": "c1", "seat": "s",
          "agentSessionId": "a", "mode": "chat", "permissionMode": "plan", "spaceId": "sp", "title": "T",
          "summary": "S", "summaryParagraphs": ["p"], "activity": "working", "attention": "question",
          "steps": [{"text": "plan", "done": true}], "lastAction": "Read a.rs",
          "lastCommand": "make", "writtenPaths": ["a.rs"], "writing": ["b.rs"], "contextPercent": 42.5,
          "pullRequests": [{"url": "u", "number": 9}], "terminalOpen": true, "lastActivityAt": 1700000000000,
          "seen": true, "lostAt": 7, "finishedAt": 8, "archived": true})"),
      example<api::Dashboard>("Dashboard", R"({"id": "d", "workspaceId": "w", "title": "Ops", "icon": "chart",
          "conversationId": "c", "sourcePath": "dash/ops.md", "refreshRequestedAt": 5, "createdAt": 1,
          "updatedAt": 2})"),
      example<api::ShellAgent>("ShellAgent", R"({"spaceId": "s", "tabId": "t", "paneId": "p", "location": "tab",
          "tool": "claude", "activity": "idle", "title": "T", "tabNumber": 3, "pane": 2, "tabName": "Fix",
          "numbered": true})"),
      example<api::ImportableProject>("ImportableProject", R"({"sources": ["herdr"], "name": "api",
          "path": "/src/api", "kind": "repo", "branch": "main", "repoPath": "/src", "added": true, "tabs": 2,
          "agents": 1})"),
      example<api::ImportOutcome>("ImportOutcome", R"({"path": "/src/api", "name": "api", "status": "imported",
          "spaceId": "s", "error": "e", "tabs": 2, "agents": 1, "notes": ["kept the old tab"]})"),
      example<api::IssueComment>("IssueComment", R"({"id": "m", "issueId": "i", "author": "ann",
          "content": "ok", "createdAt": 1, "editedAt": 2})"),
      example<api::CheckLogSpan>("CheckLogSpan", R"({"text": "x", "fg": "red", "bg": "blue", "bold": true,
          "dim": true, "italic": true, "underline": true})"),
      example<api::CavemanSource>("CavemanSource", R"({"project": "caveman", "version": "1.2",
          "license": "MIT", "url": "https://example.org"})"),
      example<api::IntegrationBatch>("IntegrationBatch", R"({"id": "b", "spaceId": "s", "version": "v",
          "branch": "r", "prNumbers": [1, 2], "agentConversationId": "c", "state": "s"})"),
      example<api::Preferences>("Preferences", R"({"tabNaming": "agent", "storageDir": "/a",
          "defaultStorageDir": "/b", "customStorageDir": true, "agentLimit": 6, "defaultAgentLimit": 4,
          "customAgentLimit": true, "agentLauncher": "tmux", "homeDir": "/home/a", "agentMemory": true,
          "agentRtk": {"git": true}, "agentCorvexFirst": true, "corvexFirstGuidance": "g", "agentStopJobs": true,
          "agentDefault": "claude", "customAgentDefault": true, "hostAgentDefault": "codex"})"),
      example<api::ProviderStatus>("ProviderStatus", R"({"tool": "claude", "name": "Claude", "path": "/bin/c",
          "version": "1", "signIn": "signed-in", "hooks": true, "resume": true, "seats": true,
          "modelInput": "list", "models": [{"id": "m", "label": "M"}], "efforts": ["high"],
          "install": "npm i c", "login": "c login", "docs": "https://example.org/docs", "custom": true})"),
      example<api::LatestRelease>("LatestRelease", R"({"version": "2.0", "url": "u", "publishedAt": "2026-01-01",
          "prerelease": true, "notesExcerpt": "Faster."})"),
      example<api::RunnerHostStatus>("RunnerHostStatus", R"({"version": "1", "arch": "x86_64", "user": "ci",
          "runnerVersion": "2.3", "docker": {"rootless": true, "running": true}})"),
      example<api::RunningListing>("RunningListing", R"({"spaces": [{"spaceId": "s",
          "processes": [{"pid": 7, "name": "node", "command": "npm run dev", "cwd": "/a", "ports": [3000],
            "startedAt": 5, "canStop": true, "label": "dev", "cpuPercent": 1.5, "memoryBytes": 100,
            "agentId": "ag", "corvex": "server"}],
          "containers": [{"id": "k", "name": "db", "image": "pg", "state": "running", "health": "ok",
            "composeProject": "app", "composeService": "db", "ports": [], "startedAt": 6}],
          "builds": [{"id": "b", "pid": 8, "command": "make", "cwd": "/a", "state": "running",
            "processes": 2, "memoryBytes": 3, "canStop": true, "agentId": "ag", "label": "build"}]}],
          "processError": "p", "containerError": "c", "buildError": "b"})"),
      example<api::SetupStatus>("SetupStatus", R"({"serverName": "box", "agentLauncher": "tmux",
          "seats": "ready", "agentCli": "installed", "defaultTool": "claude", "accounts": []})"),
      example<api::MachineCapacity>("MachineCapacity", R"({"cores": 8, "totalMemory": 16, "availableMemory": 9,
          "suggestedLimit": 6, "limitedBy": "cpu", "warningAbove": 8, "dangerAbove": 12, "maxLimit": 32,
          "tightMemory": true})"),
      example<api::UpdateStatus>("UpdateStatus", R"({"enabled": true, "current": "1.0", "installed": "1.1",
          "restartRequired": true, "latest": {"version": "1.2", "url": "u"}, "updateAvailable": true,
          "checkedAt": 5.5, "installMode": "package"})"),
      example<api::WritingSettings>("WritingSettings", R"({"provider": "anthropic", "agentSeat": "claude:work",
          "agentModel": "a", "anthropicModel": "b", "openaiModel": "c", "ollamaModel": "d",
          "ollamaUrl": "http://127.0.0.1:11434", "monthlyCapUsd": 5.5})"),
  };
  for (const Example& e : examples) {
    // Declared inside the loop so that it starts empty for each example: an empty error is the
    // sign of success, and a message left from an earlier family would count as a failure of this
    // one.
    std::string error;
    std::string written = e.written(e.text, error);
    if (!error.empty()) {
      // Records the failure and goes on, so that one broken family does not hide the others. The
      // ASSERT further down is different: it leaves the test at once.
      ADD_FAILURE() << e.family << ": " << error;
      continue;
    }
    // Both texts are parsed again so that they are compared as values. Line breaks and spaces in
    // the example, and the order in which the writer puts its keys, then make no difference.
    auto want = json::parse(e.text);
    auto got = json::parse(written);
    ASSERT_TRUE(want && got) << e.family;
    std::string missing;
    // The check runs before the message is put together, so missing is already filled in when it
    // is streamed. For a lost key it reads like "Account.email is not written", followed by the
    // whole written text.
    EXPECT_TRUE(contains(*want, *got, e.family, missing)) << missing << "\n  written: " << written;
  }
}
