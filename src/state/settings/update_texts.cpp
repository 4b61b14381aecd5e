#include "state/settings/update_texts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "state/relative_time.h"

namespace updates {

namespace {

constexpr std::string_view kDot = " \u00b7 ";

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) {
    if (p.empty()) continue;
    if (!out.empty()) out += kDot;
    out += p;
  }
  return out;
}

std::string megabytes(double bytes) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f MB", bytes / 1024.0 / 1024.0);
  return buf;
}

bool digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
  if (at + n > s.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

// Days from 1970-01-01 to a proleptic Gregorian date.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

std::string install_line(const api::UpdateStatus& s) {
  std::string kind;
  if (s.install_mode) kind = *s.install_mode == "checkout" ? "Source checkout" : "Installed package";
  else kind = s.enabled ? "Installed package" : "Source checkout";
  std::string state;
  if (!s.enabled) state = "update it with git";
  else if (!s.checked_at) state = "not checked yet";
  else if (!s.latest)
    state = "no release could be read: checking needs the GitHub CLI (gh) signed in on the host with access to corvex";
  else if (!s.update_available) state = "up to date";
  else state = s.latest->version + " is available";
  return kind + std::string(kDot) + state;
}

std::string progress_title(const api::SelfUpdateProgress& p) {
  if (p.phase == "waiting") return "Waiting for the command below";
  if (p.phase == "verifying") return "Checking the files against the release's SHA256SUMS";
  if (p.phase == "installing") return p.prompt ? "Installing: enter your password in the prompt" : "Installing";
  if (p.phase == "restarting") return "Restarting into " + p.version;
  if (p.phase == "downloading") {
    // A total that is zero, negative or not a number says nothing about the size.
    if (!p.has_total()) return "Downloading";
    const double received = std::isnan(p.received) ? 0.0 : std::min(p.received, p.total);
    return "Downloading " + megabytes(received) + " of " + megabytes(p.total);
  }
  return "Updating to " + p.version + " failed";
}

std::optional<std::int64_t> rfc3339_ms(std::string_view s) {
  int y, mo, d, h, mi, sec;
  if (!digits(s, 0, 4, y) || s.size() < 20 || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' || !digits(s, 8, 2, d))
    return std::nullopt;
  if (s[10] != 'T' && s[10] != 't' && s[10] != ' ') return std::nullopt;
  if (!digits(s, 11, 2, h) || s[13] != ':' || !digits(s, 14, 2, mi) || s[16] != ':' || !digits(s, 17, 2, sec))
    return std::nullopt;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] + (mo == 2 && leap(y)) || h > 23 || mi > 59 || sec > 60)
    return std::nullopt;
  std::size_t i = 19;
  std::int64_t ms = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    std::size_t start = i, scale = 100;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      ms += (s[i] - '0') * static_cast<std::int64_t>(scale);
      scale /= 10;
      ++i;
    }
    if (i == start) return std::nullopt;
  }
  std::int64_t offset_min = 0;
  if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) {
    ++i;
  } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    int oh, om;
    if (!digits(s, i + 1, 2, oh) || i + 3 >= s.size() || s[i + 3] != ':' || !digits(s, i + 4, 2, om) || oh > 23 || om > 59)
      return std::nullopt;
    offset_min = (oh * 60 + om) * (s[i] == '-' ? -1 : 1);
    i += 6;
  } else {
    return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  const std::int64_t secs = days_from_civil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 + h * 3600 +
                            mi * 60 + std::min(sec, 59) - offset_min * 60;
  return secs * 1000 + ms;
}

std::optional<std::string> date_text(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::optional<std::int64_t> ms = rfc3339_ms(*text);
  if (!ms) return std::nullopt;
  return relative_time::month_day(*ms);
}

bool install_failed(const api::UpdateStatus& s) {
  return s.self_update && s.self_update->progress && s.self_update->progress->phase == "failed";
}

bool install_running(const api::UpdateStatus& s) {
  return s.self_update && s.self_update->progress && s.self_update->progress->phase != "failed";
}

std::optional<ReleaseCard> release_card(const api::UpdateStatus& s) {
  const bool latest_here = s.enabled && !s.update_available && s.latest;
  if (s.enabled && s.update_available && s.latest) {
    ReleaseCard c;
    c.title = "corvex " + s.latest->version + " is available";
    std::string first = joined({date_text(s.latest->published_at).value_or(""), s.latest->prerelease ? "prerelease" : ""});
    c.description = joined({first, s.self_update && s.self_update->reason ? *s.self_update->reason : ""});
    if (!s.changes.empty() && s.changes.front().version == s.latest->version) c.summary = s.changes.front().summary;
    if (!s.changes.empty()) c.notes = ReleaseCard::Notes::Changes;
    c.control = s.self_update && s.self_update->available ? ReleaseCard::Control::ReleaseAndUpdate : ReleaseCard::Control::GetIt;
    return c;
  }
  if (s.running && s.running->has_notes()) {
    ReleaseCard c;
    c.title = latest_here ? "You're on the latest version" : "What " + s.running->version + " changed";
    c.description = date_text(s.running->published_at).value_or("");
    c.summary = s.running->summary;
    if (s.running->changelog) c.notes = ReleaseCard::Notes::Running;
    return c;
  }
  if (latest_here) {
    ReleaseCard c;
    c.title = "You're on the latest version";
    return c;
  }
  return std::nullopt;
}

bool change_open(std::size_t index, const std::string& version, const std::set<std::string>& flipped) {
  return (index == 0) != flipped.contains(version);
}

std::optional<std::string> retry_label(const api::SelfUpdateProgress& p) {
  if (p.phase == "failed") return "Try again";
  if (p.prompt_was_closed()) return "Ask for the password again";
  return std::nullopt;
}

}  // namespace updates
