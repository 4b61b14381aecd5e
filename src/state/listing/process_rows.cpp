/*
 * Turns running processes, containers and builds into one common row type and prepares those rows
 * for display. rows makes the row values, filter picks pointers into them, sort_key supplies the
 * value to compare for a column, and group splits an already sorted pointer list under headings.
 * Since filter and group hand on pointers, the vector made by rows must outlive their results and
 * must not be resized meanwhile. The text functions at the end depend only on their arguments and
 * give an empty string where there is nothing to show.
 */
#include "state/listing/process_rows.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <unordered_set>

#include "state/sidebar/running_tree.h"
#include "base/unicode_text.h"

namespace process_rows {

std::string_view kind_word(ProcessKind kind) { return listing::process_kind_word(kind); }

std::string_view group_label(ProcessKind kind) {
  static constexpr std::string_view kLabels[] = {"Servers", "Builds", "Containers", "Other"};
  // Indexed by the enum's value, so the labels must stay in the order servers, builds, containers,
  // other. singular_label relies on the same order.
  return kLabels[static_cast<int>(kind)];
}

std::string_view singular_label(ProcessKind kind) {
  static constexpr std::string_view kLabels[] = {"Server", "Build", "Container", "Process"};
  return kLabels[static_cast<int>(kind)];
}

std::string_view kind_icon(std::string_view word) {
  if (word == "servers") return "terminal";
  if (word == "builds") return "build";
  if (word == "other") return "host";
  // Reached by "containers" and by every unrecognised word.
  return "container";
}

// Drops the directory from the program and collapses white space, leaving the arguments' paths
// alone: "/usr/bin/node  /srv/app.js" becomes "node /srv/app.js".
std::string short_command(std::string_view command) {
  auto words = unicode_text::split_white_space(command);
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i].empty()) continue;
    std::string_view w = words[i];
    if (out.empty()) {
      if (auto slash = w.rfind('/'); slash != std::string_view::npos) w = w.substr(slash + 1);
      out = std::string(w);
    } else {
      out += " ";
      out += w;
    }
  }
  return out;
}

std::string ordinal(std::uint32_t n) {
  const char* suffix = "th";
  // 11 to 13 keep "th" in every hundred, so 111 gives "111th" while 21 gives "21st" and 102 gives
  // "102nd".
  if (n % 100 < 11 || n % 100 > 13) {
    if (n % 10 == 1) suffix = "st";
    else if (n % 10 == 2) suffix = "nd";
    else if (n % 10 == 3) suffix = "rd";
  }
  return std::to_string(n) + suffix;
}

namespace {

ProcessRow process_row(const api::RunningProcess& p) {
  ProcessRow r;
  // The prefixes p, c and b keep keys apart across the three sources, where a pid and another
  // source's id could be the same text.
  r.key = "p" + std::to_string(p.pid);
  std::string brief = short_command(p.command);
  r.name = p.label ? *p.label : !brief.empty() ? brief : p.name;
  r.command = p.command.empty() ? p.name : p.command;
  // Listening on a port is what makes a process a server; its command is not looked at.
  r.kind = p.ports.empty() ? ProcessKind::Other : ProcessKind::Servers;
  r.state = "running";
  r.status = RunStatus::Running;
  r.active = true;
  // A process with corvex set is never offered for stopping, even if its record allows it.
  r.can_stop = p.can_stop && !p.corvex;
  r.time = p.started_at;
  r.cpu = p.cpu_percent;
  r.memory = p.memory_bytes;
  r.ports = p.ports;
  r.agent_id = p.agent_id;
  r.folder = p.cwd;
  r.identity = ProcessId{p.pid};
  return r;
}

ProcessRow container_row(const api::RunningContainer& c) {
  ProcessRow r;
  r.key = "c" + c.id;
  r.name = c.compose_service ? *c.compose_service : c.name;
  r.command = c.image;
  r.kind = ProcessKind::Containers;
  // Paused and restarting containers count as live, so they can be stopped and pass the running
  // filter. Every other state is inactive.
  bool live = c.state == "running" || c.state == "paused" || c.state == "restarting";
  if (live) {
    r.active = r.can_stop = true;
    r.state = c.state;
    // Only health worth noting is appended: a healthy container reads "running", a failing one
    // "running, unhealthy".
    if (c.health && *c.health != "healthy") r.state += ", " + *c.health;
    // Health is tested before the state, so a paused container that is unhealthy shows as
    // Unhealthy. The state decides only when health is neither of these two words.
    if (c.health == std::optional<std::string>("starting")) r.status = RunStatus::Transitional;
    else if (c.health == std::optional<std::string>("unhealthy")) r.status = RunStatus::Unhealthy;
    else r.status = c.state == "running" ? RunStatus::Running : RunStatus::Transitional;
  } else {
    r.state = c.state;
    r.status = RunStatus::Inactive;
  }
  // A host port can be listed more than once; each tcp one is kept once, in first-seen order, and
  // other protocols are skipped.
  std::unordered_set<std::uint16_t> seen;
  for (const auto& port : c.ports)
    if (port.protocol == "tcp" && seen.insert(port.host).second) r.ports.push_back(port.host);
  r.time = c.started_at;
  r.identity = ContainerId{c.id};
  return r;
}

ProcessRow build_row(const api::RunningBuild& b) {
  ProcessRow r;
  r.key = "b" + b.id;
  r.name = b.label ? *b.label : short_command(b.command);
  r.command = b.command;
  r.kind = ProcessKind::Builds;
  bool queued = b.state == "queued";
  if (queued) {
    // A queued build with no position is shown as first in line.
    r.state = "waiting \u00b7 " + ordinal(b.position.value_or(1));
    r.status = RunStatus::Queued;
    // While queued, the time is when waiting began, so the age shown for the row is the wait. It
    // switches to the start time once the build runs.
    r.time = b.queued_at;
  } else {
    r.state = "running";
    r.status = RunStatus::Running;
    r.active = true;
    r.time = b.started_at;
    r.cpu = b.cpu_percent;
    r.memory = b.memory_bytes;
  }
  r.can_stop = b.can_stop;
  r.agent_id = b.agent_id;
  r.folder = b.cwd;
  r.identity = BuildId{b.pid, b.processes, queued, b.id};
  return r;
}

}  // namespace

std::vector<ProcessRow> rows(const api::RunningListing& listing, bool show_own, const std::vector<RunTop>& tops) {
  std::vector<run_tree::RunEntry> entries = run_tree::flatten(listing, show_own);
  std::vector<run_tree::RunSpaceGroup> groups;
  // One group is made per top, in the same order, because the position that by_space returns is
  // used to index tops. Skipping a top here would give rows the wrong label.
  for (const auto& t : tops) {
    run_tree::RunSpaceGroup g;
    g.key = t.id;
    for (const auto& s : t.spaces) g.labels.emplace_back(s.id, s.label);
    groups.push_back(std::move(g));
  }
  std::vector<ProcessRow> out;
  for (const auto& [position, nodes] : run_tree::by_space(entries, groups)) {
    const RunTop& top = tops[position];
    for (std::size_t leaf : run_tree::leaf_ids(nodes)) {
      const run_tree::RunEntry& e = entries[leaf];
      ProcessRow r;
      // An entry is looked up in each source in turn, and one found in none of them gives no row.
      if (const auto* p = run_tree::process_of(listing, e)) r = process_row(*p);
      else if (const auto* c = run_tree::container_of(listing, e)) r = container_row(*c);
      else if (const auto* b = run_tree::build_of(listing, e)) r = build_row(*b);
      else continue;
      r.space_id = e.space;
      r.top_id = top.id;
      r.top_label = top.label;
      for (const auto& s : top.spaces)
        if (s.id == e.space) r.branch = s.branch;
      out.push_back(std::move(r));
    }
  }
  return out;
}

bool filter_active(const listing::ProcessFilter& f) {
  // A query of white space alone does not count as a filter, matching filter, which drops empty
  // words.
  return !unicode_text::split_white_space(unicode_text::trim(f.query)).empty() || f.kind || f.top_id || f.only_running;
}

std::vector<const ProcessRow*> filter(const std::vector<ProcessRow>& rows, const listing::ProcessFilter& f) {
  // A chosen top that no row belongs to is ignored, so a stale choice does not empty the list.
  bool top_known = false;
  if (f.top_id)
    for (const auto& r : rows) top_known = top_known || r.top_id == *f.top_id;
  std::vector<std::string> words;
  for (auto w : unicode_text::split_white_space(unicode_text::to_lower(f.query)))
    if (!w.empty()) words.emplace_back(w);
  std::vector<const ProcessRow*> out;
  for (const auto& r : rows) {
    if (f.kind && r.kind != *f.kind) continue;
    if (top_known && r.top_id != *f.top_id) continue;
    if (f.only_running && !r.active) continue;
    if (!words.empty()) {
      // All searchable fields are joined into one text, so words may match in different fields and
      // in any order: "node 3000" finds a process named node on port 3000. Ports match by part
      // too, so "300" also finds it.
      std::string text = r.name + " " + r.command + " " + r.top_label + " " + r.branch.value_or("") + " " + r.state + " " +
                         std::string(group_label(r.kind));
      for (auto port : r.ports) text += " " + std::to_string(port);
      text = unicode_text::to_lower(text);
      bool all = true;
      for (const auto& w : words) all = all && text.find(w) != std::string::npos;
      if (!all) continue;
    }
    out.push_back(&r);
  }
  return out;
}

listing::SortValue sort_key(const ProcessRow& r, std::size_t column, std::int64_t now_ms, const std::optional<std::string>& started_by) {
  using listing::SortEmpty;
  using listing::SortValue;
  // Ranks indexed by the value of RunStatus: the status with value 2 sorts first. Reordering that
  // enum requires reordering this table.
  static constexpr double kStatus[] = {2, 1, 0, 3, 4};
  switch (column) {
    case 0: return kStatus[static_cast<int>(r.status)];
    case 1: return listing::text_value(r.name);
    case 2: return static_cast<double>(static_cast<int>(r.kind));
    case 3: return listing::text_value(r.top_label);
    case 4: return r.branch ? listing::text_value(*r.branch) : SortValue(SortEmpty{});
    case 5: return started_by ? listing::text_value(*started_by) : SortValue(SortEmpty{});
    case 6: return listing::text_value(r.state);
    // Only the first port is compared, however many the row has.
    case 7: return r.ports.empty() ? SortValue(SortEmpty{}) : SortValue(static_cast<double>(r.ports.front()));
    case 8: return r.cpu ? SortValue(*r.cpu) : SortValue(SortEmpty{});
    case 9: return r.memory ? SortValue(static_cast<double>(*r.memory)) : SortValue(SortEmpty{});
    // The key is the age, not the start time, so ascending order puts the most recently started
    // row first.
    case 10: return r.time ? SortValue(static_cast<double>(now_ms - *r.time)) : SortValue(SortEmpty{});
    default: return SortEmpty{};
  }
}

std::vector<ProcessGroup> group(const std::vector<const ProcessRow*>& sorted, bool by_kind) {
  std::vector<ProcessGroup> out;
  if (by_kind) {
    // Kinds come in this fixed order whatever the sort; rows keep their sorted order inside each
    // group, and a kind without rows gets no heading.
    for (ProcessKind k : {ProcessKind::Servers, ProcessKind::Builds, ProcessKind::Containers, ProcessKind::Other}) {
      ProcessGroup g;
      g.key = "kind." + std::string(kind_word(k));
      g.label = std::string(group_label(k));
      g.kind = k;
      for (const auto* r : sorted)
        if (r->kind == k) g.rows.push_back(r);
      if (!g.rows.empty()) out.push_back(std::move(g));
    }
    return out;
  }
  // Groups appear in the order of their first row, so here the sort also decides the order of the
  // headings. The map holds indexes because push_back may move the groups.
  std::unordered_map<std::string, std::size_t> at;
  for (const auto* r : sorted) {
    std::string key = "space." + r->top_id;
    auto it = at.find(key);
    if (it == at.end()) {
      it = at.emplace(key, out.size()).first;
      out.push_back(ProcessGroup{key, r->top_label, {}, std::nullopt});
    }
    out[it->second].rows.push_back(r);
  }
  return out;
}

std::string uptime_text(std::optional<std::int64_t> start_ms, std::int64_t now_ms) {
  if (!start_ms) return {};
  // A start later than now, as with clocks that disagree, counts as zero and reads "0s".
  std::int64_t e = std::max<std::int64_t>(0, now_ms - *start_ms);
  if (e < 60'000) return std::to_string(e / 1000) + "s";
  if (e < 3'600'000) return std::to_string(e / 60'000) + "m";
  if (e < 86'400'000) {
    // Both parts are cut, not rounded, and a zero second part is left out: 3,660,000 ms gives "1h
    // 1m", 3,600,000 gives "1h".
    std::int64_t h = e / 3'600'000, m = (e / 60'000) % 60;
    return m == 0 ? std::to_string(h) + "h" : std::to_string(h) + "h " + std::to_string(m) + "m";
  }
  // Minutes are dropped from a day on: 90,000,000 ms is 25 hours and gives "1d 1h".
  std::int64_t d = e / 86'400'000, h = (e / 3'600'000) % 24;
  return h == 0 ? std::to_string(d) + "d" : std::to_string(d) + "d " + std::to_string(h) + "h";
}

std::string cpu_text(std::optional<double> cpu) {
  if (!cpu || std::isnan(*cpu)) return {};
  double r = std::round(*cpu);
  // Values that round to zero show nothing: 0.4 is empty, 0.5 gives "1%".
  if (r < 1) return {};
  // Converting a double beyond the integer's range is undefined, so the value is capped just below
  // 2^63; infinity takes this branch too.
  std::int64_t whole = r >= 9.2e18 ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(r);
  return std::to_string(whole) + "%";
}

std::string memory_text(std::optional<std::uint64_t> bytes) {
  if (!bytes || *bytes == 0) return {};
  std::uint64_t b = *bytes;
  // Kilobytes are cut, megabytes rounded and gigabytes given one decimal: 1,572,864 bytes gives "2
  // MB" and 1,610,612,736 gives "1.5 GB".
  if (b < 1'048'576) return std::to_string(b / 1024) + " KB";
  if (b < 1'073'741'824) return std::to_string(static_cast<std::uint64_t>(std::round(double(b) / 1'048'576.0))) + " MB";
  char text[48];
  std::snprintf(text, sizeof text, "%.1f GB", double(b) / 1'073'741'824.0);
  return text;
}

std::string shorten(std::string_view text, std::size_t max) {
  std::string collapsed;
  for (auto w : unicode_text::split_white_space(text)) {
    if (w.empty()) continue;
    if (!collapsed.empty()) collapsed += " ";
    collapsed += w;
  }
  // The limit counts code points, not bytes, so a cut never splits a UTF-8 sequence.
  std::u32string chars = unicode_text::to_u32(collapsed);
  // A max of 0 means no limit, and testing it here keeps max - 1 below from wrapping. The ellipsis
  // counts towards the limit: "abcdef" with max 4 gives three letters and the ellipsis.
  if (chars.size() <= max || max == 0) return collapsed;
  return unicode_text::to_utf8(std::u32string_view(chars).substr(0, max - 1)) + "\u2026";
}

}  // namespace process_rows
