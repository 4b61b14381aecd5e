// Optional and defaulted keys of the host records (hubs, pairing, connection reports), the
// runners, the running builds and workers, and the releases and updates.

#include "api/records/host.h"
#include "api/records/release.h"
#include "api/records/runners.h"
#include "api/records/running.h"
#include "api/records/update.h"
#include "key_rows.h"

namespace {

using namespace records_keys;

// Sample for both keys that hold a connection failure, `failure` in a path report and `warning` in
// a connection report.
const char* const kFailure = R"({"summary":"No answer on the LAN","action":"Check the firewall"})";

// A row gives the key, its field, the value that stands for a missing key, a valid sample, a
// sample of the wrong type and the error for it. The wrong sample must not fit the field, so 5
// serves for texts and records, and a quoted 7 for lists and numbers. The appearance sample is
// written from a default record, which keeps it in step with that type's own writer.
TEST(HostKeys, HubHost) {
  expect_keys<api::HubHost>({
      {"local", KEY_FIELD(local), "false", "true", R"("yes")", kNotBool},
      {"defaultName", KEY_FIELD(default_name), "null", R"("demo-box")", "5", kNotString},
      {"icon", KEY_FIELD(icon), "null", R"("/api/server/icon")", "5", kNotString},
      {"appearance", KEY_FIELD(appearance), "null", json::to_text(api::IconAppearance{}), "5",
       not_record("IconAppearance")},
      {"urls", KEY_FIELD(urls), "[]", R"(["http://192.168.1.20:8130"])", R"("7")", kNotList},
      {"publicKey", KEY_FIELD(public_key), "null", R"("ed25519:4f2a")", "5", kNotString},
      {"relayUrl", KEY_FIELD(relay_url), "null", R"("wss://relay.example.com")", "5", kNotString},
      {"lastUrl", KEY_FIELD(last_url), "null", R"("http://192.168.1.20:8130")", "5", kNotString},
  });
}

// The key is optional and starts as null, not as an empty text.
TEST(HostKeys, ClaimedServer) {
  expect_keys<api::ClaimedServer>({{"publicKey", KEY_FIELD(public_key), "null", R"("ed25519:4f2a")", "5", kNotString}});
}

// A missing list of addresses is an empty list, so readers of the offer need no separate null
// case.
TEST(HostKeys, PairingOffer) {
  expect_keys<api::PairingOffer>({{"urls", KEY_FIELD(urls), "[]", R"(["http://192.168.1.20:8130"])", R"("7")", kNotList}});
}

// `ms` is a u64 and its quoted form is refused, so digits inside a string are not converted. It
// starts as null, which keeps an unmeasured time apart from 0.
TEST(HostKeys, HostPathReport) {
  expect_keys<api::HostPathReport>({
      {"target", KEY_FIELD(target), "null", R"("192.168.1.20:8130")", "5", kNotString},
      {"ms", KEY_FIELD(ms), "null", "12", R"("7")", not_number("u64")},
      {"failure", KEY_FIELD(failure), "null", kFailure, "5", not_record("HostConnectionFailure")},
  });
}

// A plain number is refused with an error naming the failure record, the type the warning shares
// with a path report.
TEST(HostKeys, HostConnectionReport) {
  expect_keys<api::HostConnectionReport>(
      {{"warning", KEY_FIELD(warning), "null", kFailure, "5", not_record("HostConnectionFailure")}});
}

// 50.5 has a fraction, so the sample would fail if the limit were read as a whole number.
TEST(HostKeys, RunnerLimits) {
  expect_keys<api::RunnerLimits>(
      {{"memoryMaxPercent", KEY_FIELD(memory_max_percent), "null", "50.5", R"("7")", not_number("f64")}});
}

TEST(HostKeys, RunnerSummary) {
  expect_keys<api::RunnerSummary>({{"managedBy", KEY_FIELD(managed_by), "null", R"("corvex")", "5", kNotString}});
}

// Both keys are independent texts that start as null.
TEST(HostKeys, RunnerHostRef) {
  expect_keys<api::RunnerHostRef>({
      {"ssh", KEY_FIELD(ssh), "null", R"("ci@build-1")", "5", kNotString},
      {"runAs", KEY_FIELD(run_as), "null", R"("runner")", "5", kNotString},
  });
}

TEST(HostKeys, RunnerHostSummary) {
  expect_keys<api::RunnerHostSummary>({{"error", KEY_FIELD(error), "null", R"("ssh: timed out")", "5", kNotString}});
}

TEST(HostKeys, RunnersGh) {
  expect_keys<api::RunnersGh>({{"reason", KEY_FIELD(reason), "null", R"("not logged in")", "5", kNotString}});
}

// The three texts start empty and the process count at 0, while the processor share starts as
// null. A worker without a reading can thus be told from one at 0 percent.
TEST(HostKeys, RunningWorker) {
  expect_keys<api::RunningWorker>({
      {"name", KEY_FIELD(name), R"("")", R"("rust-analyzer")", "5", kNotString},
      {"command", KEY_FIELD(command), R"("")", R"("rust-analyzer --stdio")", "5", kNotString},
      {"label", KEY_FIELD(label), R"("")", R"("Language server")", "5", kNotString},
      {"processes", KEY_FIELD(processes), "0", "3", R"("7")", not_number("u32")},
      {"cpuPercent", KEY_FIELD(cpu_percent), "null", "12.5", R"("7")", not_number("f64")},
  });
}

// The times are i64: 1700000000000 lies far above 4294967295 and would not fit the u32 used for
// `position`. All four keys are optional and start as null.
TEST(HostKeys, RunningBuild) {
  expect_keys<api::RunningBuild>({
      {"position", KEY_FIELD(position), "null", "2", R"("7")", not_number("u32")},
      {"queuedAt", KEY_FIELD(queued_at), "null", "1700000000000", R"("7")", not_number("i64")},
      {"startedAt", KEY_FIELD(started_at), "null", "1700000005000", R"("7")", not_number("i64")},
      {"cpuPercent", KEY_FIELD(cpu_percent), "null", "87.5", R"("7")", not_number("f64")},
  });
}

// The version starts as an empty text, the other keys as null. In the raw literal the changelog's
// `\n` stays a backslash and an n, which JSON reads as a line break; a real line break inside the
// string would be invalid JSON.
TEST(HostKeys, RunningRelease) {
  expect_keys<api::RunningRelease>({
      {"version", KEY_FIELD(version), R"("")", R"("0.3.0")", "5", kNotString},
      {"publishedAt", KEY_FIELD(published_at), "null", R"("2026-11-02T10:00:00Z")", "5", kNotString},
      {"changelog", KEY_FIELD(changelog), "null", R"("## 0.3.0\n- Faster lists")", "5", kNotString},
      {"summary", KEY_FIELD(summary), "null", R"({"headline":"Faster lists","sections":[]})", "5",
       not_record("ChangelogSummary")},
  });
}

// `url` starts empty but `publishedAt` starts as null, so a check for a missing value differs
// between the two.
TEST(HostKeys, ReleaseChange) {
  expect_keys<api::ReleaseChange>({
      {"url", KEY_FIELD(url), R"("")", R"("https://example.com/releases/0.3.0")", "5", kNotString},
      {"publishedAt", KEY_FIELD(published_at), "null", R"("2026-11-02T10:00:00Z")", "5", kNotString},
      {"prerelease", KEY_FIELD(prerelease), "false", "true", R"("yes")", kNotBool},
      {"changelog", KEY_FIELD(changelog), "null", R"("- Faster lists")", "5", kNotString},
  });
}

// `prompt` is a plain boolean that starts false, and the text `yes` is not taken as true.
TEST(HostKeys, SelfUpdateProgress) {
  expect_keys<api::SelfUpdateProgress>({
      {"version", KEY_FIELD(version), R"("")", R"("0.3.0")", "5", kNotString},
      {"prompt", KEY_FIELD(prompt), "false", "true", R"("yes")", kNotBool},
      {"message", KEY_FIELD(message), "null", R"("Downloading")", "5", kNotString},
  });
}

// Both keys are optional texts; a number is refused, not turned into text.
TEST(HostKeys, SelfUpdate) {
  expect_keys<api::SelfUpdate>({
      {"method", KEY_FIELD(method), "null", R"("package")", "5", kNotString},
      {"reason", KEY_FIELD(reason), "null", R"("installed by the system")", "5", kNotString},
  });
}

// The sample holds a version alone, which is enough for a nested release because its remaining
// listed keys have starting values.
TEST(HostKeys, UpdateStatus) {
  expect_keys<api::UpdateStatus>(
      {{"running", KEY_FIELD(running), "null", R"({"version":"0.3.0"})", "5", not_record("RunningRelease")}});
}

}  // namespace
