// What the updates section says about a hub's self-update status, without drawing.
#include <gtest/gtest.h>

#include <cmath>

#include "state/settings/update_texts.h"

namespace {

// Fills three fields and leaves the rest at the type's defaults, so a test sets by hand whatever
// else its case needs. Without a mode, enabled alone decides whether the install line says
// "Installed package" or "Source checkout".
api::UpdateStatus status(bool enabled, std::optional<std::string> mode = std::nullopt) {
  api::UpdateStatus s;
  s.enabled = enabled;
  s.install_mode = std::move(mode);
  s.current = "0.1.5";
  return s;
}

api::LatestRelease latest(std::string version, std::optional<std::string> published = std::nullopt, bool pre = false) {
  api::LatestRelease l;
  l.version = std::move(version);
  l.url = "https://example.com/r";
  l.published_at = std::move(published);
  l.prerelease = pre;
  return l;
}

// The statuses form a chain of copies, each adding one fact: a check time, then a latest release,
// then an available update. The order of the statements matters, because a field set on one link
// reaches the copies taken after it and not those taken before.
TEST(InstallLine, KindAndState) {
  const std::string none_read =
      "no release could be read: checking needs the GitHub CLI (gh) signed in on the host with access to corvex";
  api::UpdateStatus checked = status(true);
  // A check time with no latest release stands for a check that ran but read nothing. With neither
  // of them the line says "not checked yet".
  checked.checked_at = 1.0;
  api::UpdateStatus with_latest = checked;
  with_latest.latest = latest("0.2.0");
  api::UpdateStatus newer = with_latest;
  newer.update_available = true;
  // The mode is compared with its case: "Checkout" is not "checkout", so this status still reads
  // as an installed package.
  api::UpdateStatus capital = newer;
  capital.install_mode = "Checkout";
  api::UpdateStatus git = newer;  // no mode and not enabled: git, whatever else it holds
  git.enabled = false;
  // An explicit "checkout" changes only the first half of the line. With enabled still true, the
  // second half goes on naming the version on offer.
  api::UpdateStatus checkout = newer;
  checkout.install_mode = "checkout";
  struct Case {
    api::UpdateStatus s;
    std::string want;
  } cases[] = {
      {status(true), "Installed package \u00b7 not checked yet"},
      {checked, "Installed package \u00b7 " + none_read},
      {with_latest, "Installed package \u00b7 up to date"},
      {newer, "Installed package \u00b7 0.2.0 is available"},
      {capital, "Installed package \u00b7 0.2.0 is available"},
      {git, "Source checkout \u00b7 update it with git"},
      {checkout, "Source checkout \u00b7 0.2.0 is available"},
  };
  for (const Case& c : cases) EXPECT_EQ(updates::install_line(c.s), c.want);
}

TEST(ProgressTitle, ByPhase) {
  // The amounts are bytes, shown in units of 1048576 with one decimal: 524288 of 1048576 reads
  // "0.5 MB of 1.0 MB". Received is capped at the total, so 90 of 80 shows 80.0 of 80.0. A total
  // of 0, -1 or NaN drops the amounts; NaN has its own case because a test such as total <= 0 is
  // false for it.
  auto progress = [](std::string phase, double received = 0, double total = 0, bool prompt = false) {
    api::SelfUpdateProgress p;
    p.version = "0.2.0";
    p.phase = std::move(phase);
    p.received = received;
    p.total = total;
    p.prompt = prompt;
    return p;
  };
  // Phases match exactly, in lower case, and an unknown one gets the failed title. "Waiting" and
  // "done" are in the table to hold that fallback.
  struct Case {
    api::SelfUpdateProgress p;
    std::string want;
  } cases[] = {
      {progress("waiting"), "Waiting for the command below"},
      {progress("verifying"), "Checking the files against the release's SHA256SUMS"},
      {progress("installing"), "Installing"},
      {progress("installing", 0, 0, true), "Installing: enter your password in the prompt"},
      {progress("restarting"), "Restarting into 0.2.0"},
      {progress("downloading", 12.5 * 1048576, 80.0 * 1048576), "Downloading 12.5 MB of 80.0 MB"},
      {progress("downloading", 524288, 1048576), "Downloading 0.5 MB of 1.0 MB"},
      {progress("downloading", 90.0 * 1048576, 80.0 * 1048576), "Downloading 80.0 MB of 80.0 MB"},
      {progress("downloading", 5, 0), "Downloading"},
      {progress("downloading", 5, -1), "Downloading"},
      {progress("downloading", 5, std::nan("")), "Downloading"},
      {progress("Waiting"), "Updating to 0.2.0 failed"},
      {progress("done"), "Updating to 0.2.0 failed"},
      {progress("failed"), "Updating to 0.2.0 failed"},
  };
  for (const Case& c : cases) EXPECT_EQ(updates::progress_title(c.p), c.want) << c.p.phase;
}

TEST(Rfc3339, ReadsTimestampsAndRefusesTheRest) {
  EXPECT_EQ(updates::rfc3339_ms("1970-01-01T00:00:00Z"), 0);
  EXPECT_EQ(updates::rfc3339_ms("2026-03-05T10:00:00.250Z"), 1772704800250);
  // The offset is taken off the local time: 12:00 at +02:00 is 10:00 UTC, the instant of the line
  // before without its 250 ms.
  EXPECT_EQ(updates::rfc3339_ms("2026-03-05T12:00:00+02:00"), 1772704800000);
  EXPECT_EQ(updates::rfc3339_ms("2024-02-29t00:00:00z"), 1709164800000);
  // Refused are a date without a time, a time without an offset, a day or month the calendar
  // lacks, and text left over after a complete timestamp.
  for (const char* bad : {"", "yesterday", "2026-03-05", "2026-03-05T10:00:00", "2026-02-30T00:00:00Z",
                          "2026-03-05T10:00:00Zjunk", "2026-13-01T00:00:00Z"})
    EXPECT_FALSE(updates::rfc3339_ms(bad)) << bad;
}

TEST(ReleaseCard, ChoosesTheCaseAndItsTexts) {
  using C = updates::ReleaseCard::Control;
  using N = updates::ReleaseCard::Notes;
  // An update available: date (when it reads) and "prerelease", then the reason.
  api::UpdateStatus s = status(true);
  s.update_available = true;
  // A date that cannot be read drops out of the description without leaving a separator, so
  // "prerelease" stands alone.
  s.latest = latest("0.2.0", "not a date", true);
  auto card = updates::release_card(s);
  ASSERT_TRUE(card);
  EXPECT_EQ(card->title, "corvex 0.2.0 is available");
  EXPECT_EQ(card->description, "prerelease");
  EXPECT_EQ(card->control, C::GetIt) << "without selfUpdate only the release page";
  EXPECT_EQ(card->notes, N::None);
  s.self_update = api::SelfUpdate{};
  s.self_update->available = true;
  s.self_update->reason = "needs sudo";
  card = updates::release_card(s);
  EXPECT_EQ(card->description, "prerelease \u00b7 needs sudo");
  EXPECT_EQ(card->control, C::ReleaseAndUpdate);

  // The first change's summary only for the very version offered.
  api::ReleaseChange first;
  first.version = "0.2.0-RC";
  first.summary = api::ChangelogSummary{std::string("Faster"), {}};
  s.latest->version = "0.2.0-rc";
  // One entry is enough for the Changes notes even when its version does not match the latest;
  // only the summary depends on the match.
  s.changes = {first};
  card = updates::release_card(s);
  EXPECT_FALSE(card->summary) << "versions differing in case";
  EXPECT_EQ(card->notes, N::Changes);
  s.latest->version = "0.2.0-RC";
  EXPECT_TRUE(updates::release_card(s)->summary);

  // Up to date, with and without running notes.
  api::UpdateStatus up = status(true);
  up.latest = latest("0.1.5");
  card = updates::release_card(up);
  ASSERT_TRUE(card);
  // Compares the whole card, so a description, summary, notes or control that turns up unasked
  // fails here as well.
  EXPECT_EQ(*card, (updates::ReleaseCard{"You're on the latest version", "", std::nullopt, N::None, C::None}));
  up.running = api::RunningRelease{"0.1.5", std::string("2026-03-05T10:00:00Z"), std::string("- fixed"), std::nullopt};
  card = updates::release_card(up);
  EXPECT_EQ(card->title, "You're on the latest version");
  EXPECT_FALSE(card->description.empty());
  EXPECT_EQ(card->notes, N::Running);
  // The running notes are still set, so a card remains, but without a latest release it can no
  // longer claim to be up to date.
  up.latest.reset();
  EXPECT_EQ(updates::release_card(up)->title, "What 0.1.5 changed");
  up.running.reset();
  EXPECT_FALSE(updates::release_card(up)) << "no latest and no running notes: no card";
}

TEST(ReleaseCard, ChangeEntriesAndRetry) {
  // The set holds the versions the user has toggled, not the open ones. Entry 0 starts open and
  // entry 1 starts closed, and being in the set inverts that: 0.3.0 at index 0 closes, 0.2.0 at
  // index 1 opens.
  const std::set<std::string> none, flipped = {"0.3.0", "0.2.0"};
  EXPECT_TRUE(updates::change_open(0, "0.3.0", none));
  EXPECT_FALSE(updates::change_open(1, "0.2.0", none));
  EXPECT_FALSE(updates::change_open(0, "0.3.0", flipped));
  EXPECT_TRUE(updates::change_open(1, "0.2.0", flipped));

  api::SelfUpdateProgress p;
  p.version = "0.2.0";
  p.phase = "installing";
  EXPECT_FALSE(updates::retry_label(p));
  // During an install the message is what brings the retry button: the same phase without one
  // offers none.
  p.message = "the password prompt was closed";
  EXPECT_EQ(updates::retry_label(p), "Ask for the password again");
  p.phase = "failed";
  EXPECT_EQ(updates::retry_label(p), "Try again");
}

}  // namespace
