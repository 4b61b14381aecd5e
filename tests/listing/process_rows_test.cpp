// The processes kind's rows: what each running item becomes, the filter, the groups and the
// texts of the cells.
#include <gtest/gtest.h>

#include "state/listing/process_rows.h"

namespace {

using namespace process_rows;

// Three spaces that cover the cases rows() must tell apart: a server with a port, the program's
// own process, a process with only a name, containers up and exited, and a waiting build. The last
// space, "s-unknown", has no entry in tops().
api::RunningListing listing() {
  api::RunningListing l;
  api::SpaceRunning web;
  web.space_id = "s-web";
  api::RunningProcess vite;
  vite.pid = 41;
  vite.name = "node";
  vite.command = "/usr/bin/node  vite.js --port 5173";
  vite.ports = {5173};
  vite.can_stop = true;
  // Copied from vite, so can_stop stays true here; that is what lets the test see rows() turn it
  // off for the program's own process.
  api::RunningProcess own = vite;
  own.pid = 42;
  own.ports = {};
  own.corvex = "hub";
  api::RunningProcess bare;
  bare.pid = 43;
  bare.name = "sleep";
  web.processes = {vite, own, bare};
  api::RunningContainer db;
  db.id = "abc";
  db.name = "web-db-1";
  db.compose_service = "db";
  db.image = "postgres:16";
  db.state = "running";
  db.health = "unhealthy";
  // A repeated tcp mapping and a udp one: the row keeps the single port 8080.
  db.ports = {{8080, 80, "tcp"}, {8080, 80, "tcp"}, {53, 53, "udp"}};
  web.containers = {db};
  api::RunningBuild queued;
  queued.id = "b1";
  queued.pid = 7;
  queued.command = "/usr/bin/make -j4 all";
  queued.state = "queued";
  queued.position = 2;
  queued.can_stop = true;
  web.builds = {queued};
  api::SpaceRunning api_space;
  api_space.space_id = "s-api";
  api::RunningContainer exited;
  exited.id = "def";
  exited.name = "api-cache";
  exited.image = "redis";
  exited.state = "exited";
  api_space.containers = {exited};
  api::SpaceRunning elsewhere;
  elsewhere.space_id = "s-unknown";
  elsewhere.processes = {bare};
  l.spaces = {web, api_space, elsewhere};
  return l;
}

std::vector<RunTop> tops() {
  return {RunTop{"s-web", "web", {{"s-web", "web", std::string("main")}}}, RunTop{"s-api", "api", {{"s-api", "api", std::nullopt}}}};
}

// Returns a pointer into the given vector, so the vector must outlive it; null when no row has the
// key. A key is a letter for the item's type followed by its pid or id: "p41", "cabc", and "bb1"
// for build "b1".
const ProcessRow* find(const std::vector<ProcessRow>& rows, const std::string& key) {
  for (const auto& r : rows)
    if (r.key == key) return &r;
  return nullptr;
}

TEST(ProcessRows, WhatEachItemBecomes) {
  // The five rows are p41, p43, cabc, bb1 and cdef. The unknown space repeats pid 43, so listing
  // it would give a sixth row with a key already in use.
  auto rs = rows(listing(), false, tops());
  EXPECT_FALSE(find(rs, "p42"));  // the program's own, hidden
  EXPECT_EQ(rs.size(), 5u);        // the unknown space's process is not listed
  const auto* vite = find(rs, "p41");
  ASSERT_TRUE(vite);
  EXPECT_EQ(vite->name, "node vite.js --port 5173");
  EXPECT_EQ(vite->kind, ProcessKind::Servers);
  EXPECT_EQ(vite->branch, std::optional<std::string>("main"));
  EXPECT_TRUE(vite->can_stop);
  const auto* bare = find(rs, "p43");
  EXPECT_EQ(bare->name, "sleep");
  EXPECT_EQ(bare->command, "sleep");
  EXPECT_EQ(bare->kind, ProcessKind::Other);
  const auto* db = find(rs, "cabc");
  EXPECT_EQ(db->name, "db");
  EXPECT_EQ(db->state, "running, unhealthy");
  EXPECT_EQ(db->status, RunStatus::Unhealthy);
  EXPECT_EQ(db->ports, (std::vector<std::uint16_t>{8080}));
  const auto* build = find(rs, "bb1");
  EXPECT_EQ(build->name, "make -j4 all");
  EXPECT_EQ(build->state, "waiting \u00b7 2nd");
  EXPECT_FALSE(build->active);
  EXPECT_EQ(build->identity, RunIdentity(BuildId{7, 0, true, "b1"}));
  const auto* cache = find(rs, "cdef");
  EXPECT_EQ(cache->status, RunStatus::Inactive);
  EXPECT_FALSE(cache->can_stop);
  EXPECT_EQ(cache->top_label, "api");
  auto own = rows(listing(), true, tops());
  ASSERT_TRUE(find(own, "p42"));
  EXPECT_FALSE(find(own, "p42")->can_stop);  // never stoppable
}

TEST(ProcessRows, FilterGroupsAndSortKeys) {
  auto rs = rows(listing(), false, tops());
  listing::ProcessFilter f;
  f.only_running = true;
  // The three left are p41, p43 and cabc: an unhealthy container still counts as running.
  EXPECT_EQ(filter(rs, f).size(), 3u);  // the queued build and the exited container are not running
  f = {};
  f.top_id = "s-gone";  // names no top: not applied
  EXPECT_EQ(filter(rs, f).size(), rs.size());
  f.top_id = "s-api";
  EXPECT_EQ(filter(rs, f).size(), 1u);
  f = {};
  f.query = "5173";
  ASSERT_EQ(filter(rs, f).size(), 1u);
  // Case is ignored and the words need not stand together in one text: both containers match the
  // first word, but only cdef matches "api" too.
  f.query = "CONTAINERS api";
  EXPECT_EQ(filter(rs, f).size(), 1u);
  // The groups are made from pointers into rs, which has to stay alive and unchanged meanwhile.
  std::vector<const ProcessRow*> all;
  for (const auto& r : rs) all.push_back(&r);
  auto by_kind = group(all, true);
  std::vector<std::string> keys;
  for (const auto& g : by_kind) keys.push_back(g.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"kind.servers", "kind.builds", "kind.containers", "kind.other"}));
  auto by_space = group(all, false);
  ASSERT_EQ(by_space.size(), 2u);
  EXPECT_EQ(by_space[1].key, "space.s-api");
  // A missing value has its own sort key, SortEmpty, distinct from a real 0.0.
  EXPECT_EQ(sort_key(*find(rs, "p43"), 7, 0, std::nullopt), listing::SortValue(listing::SortEmpty{}));
  EXPECT_EQ(sort_key(*find(rs, "cabc"), 0, 0, std::nullopt), listing::SortValue(0.0));
}

TEST(ProcessRows, CellTexts) {
  struct Case {
    std::uint32_t n;
    const char* want;
  };
  // Numbers ending in 11, 12 or 13 take "th" whatever their last digit, so 111 is "111th" while
  // 101 is "101st".
  for (const Case& c : std::initializer_list<Case>{{1, "1st"}, {2, "2nd"}, {3, "3rd"}, {4, "4th"}, {11, "11th"}, {12, "12th"},
                                                   {13, "13th"}, {21, "21st"}, {101, "101st"}, {111, "111th"}})
    EXPECT_EQ(ordinal(c.n), c.want);
  // Kilobytes are cut, not rounded, so one byte short of a megabyte reads 1023 KB and never 1024
  // KB. Megabytes are rounded: 1.5 MB reads "2 MB".
  EXPECT_EQ(memory_text(1'048'575), "1023 KB");
  EXPECT_EQ(memory_text(1'048'576), "1 MB");
  EXPECT_EQ(memory_text(1'572'864), "2 MB");
  EXPECT_EQ(memory_text(1'073'741'824), "1.0 GB");
  EXPECT_EQ(memory_text(0), "");
  // The share is rounded to a whole percent, and one that rounds to zero leaves the cell blank.
  EXPECT_EQ(cpu_text(0.4), "");
  EXPECT_EQ(cpu_text(0.5), "1%");
  // Start and now are in milliseconds. Partial units are cut, and a zero second unit is left out:
  // 90,000,000 ms is 25 hours, "1d 1h", but exactly 24 hours is "1d".
  EXPECT_EQ(uptime_text(0, 59'999), "59s");
  EXPECT_EQ(uptime_text(0, 60'000), "1m");
  EXPECT_EQ(uptime_text(0, 5'400'000), "1h 30m");
  EXPECT_EQ(uptime_text(0, 86'400'000), "1d");
  EXPECT_EQ(uptime_text(0, 90'000'000), "1d 1h");
  // A start later than now, as when two clocks differ, counts as zero; an unknown start gives an
  // empty text.
  EXPECT_EQ(uptime_text(10, 0), "0s");
  EXPECT_EQ(uptime_text(std::nullopt, 0), "");
  EXPECT_EQ(shorten("a  b\tc", 80), "a b c");
  // The limit includes the ellipsis: of four characters, three are letters.
  EXPECT_EQ(shorten("abcdef", 4), "abc\u2026");
  EXPECT_EQ(short_command(""), "");
  EXPECT_EQ(kind_icon("builds"), "build");
  // An unknown kind falls back to the container icon.
  EXPECT_EQ(kind_icon("nonsense"), "container");
}

}  // namespace
