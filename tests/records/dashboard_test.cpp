/*
 * Reads dashboards and mentionable items from JSON and checks when a dashboard counts as
 * refreshing. Both records accept objects, arrays in field order and lists, and a list fails as a
 * whole on its first bad element. The refresh test works with millisecond times, including the
 * ends of the signed 64-bit range.
 */
#include "api/records/dashboard.h"

#include <limits>

#include "api/records/mentionable.h"
#include "../support/records.h"

using namespace records_test;
using api::Dashboard;
using api::Mentionable;

namespace {

TEST(DashboardRead, RequiredOnly) {
  auto d = Dashboard::from_json(J("{'id':'d','workspaceId':'w','title':'T','createdAt':-1,'updatedAt':2,'x':[1]}"));
  ASSERT_TRUE(reads(d));
  EXPECT_FALSE(d->icon || d->conversation_id || d->source_path || d->refresh_requested_at);
  // Times are signed, so one before the epoch is valid.
  EXPECT_EQ(d->created_at, -1);
  // Without a request time no refresh is in progress.
  EXPECT_FALSE(d->refresh_in_progress(1000));
}

TEST(DashboardRead, RefreshTime) {
  auto none = Dashboard::from_json(J("{'id':'d','workspaceId':'w','title':'T','createdAt':1,'updatedAt':2,'refreshRequestedAt':null}"));
  ASSERT_TRUE(reads(none));
  EXPECT_FALSE(none->refresh_requested_at);
  // Zero is a real request time and must not be mistaken for a missing one, as the null above is.
  auto zero = Dashboard::from_json(J("{'id':'d','workspaceId':'w','title':'T','createdAt':1,'updatedAt':2,'refreshRequestedAt':0}"));
  ASSERT_TRUE(reads(zero));
  EXPECT_EQ(zero->refresh_requested_at, 0);
  // The window is 15 minutes, or 900000 ms, with its end excluded: at 899999 the refresh is still
  // in progress, at 900000 it is over.
  EXPECT_TRUE(zero->refresh_in_progress(15 * 60 * 1000 - 1));
  EXPECT_FALSE(zero->refresh_in_progress(15 * 60 * 1000));
  EXPECT_TRUE(zero->refresh_in_progress(-5));  // asked for ahead of the local clock

  // Times at the ends of the range give the plain answer, not an overflow.
  Dashboard far = *zero;
  far.refresh_requested_at = std::numeric_limits<std::int64_t>::min();
  // The elapsed time is 2^64 - 1 ms. A plain signed subtraction would overflow here, and in the
  // next check too, where it is 2^63 + 1.
  EXPECT_FALSE(far.refresh_in_progress(std::numeric_limits<std::int64_t>::max()));
  EXPECT_FALSE(far.refresh_in_progress(1));
  // One millisecond has passed, so the extreme start alone does not end the refresh.
  EXPECT_TRUE(far.refresh_in_progress(std::numeric_limits<std::int64_t>::min() + 1));
  far.refresh_requested_at = std::numeric_limits<std::int64_t>::max();
  // The request lies ahead of the clock by the widest possible gap and still counts as in
  // progress, like the -5 case above.
  EXPECT_TRUE(far.refresh_in_progress(std::numeric_limits<std::int64_t>::min()));
}

TEST(DashboardRead, Failures) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Three elements are reported as length 7, because the four optional fields at indexes 3 to 6
  // may be left off and the creation time at index 7 may not.
  const Case cases[] = {
      {"{'createdAt':1.5}", "invalid type: floating point `1.5`, expected i64"},
      {"{'updatedAt':9223372036854775808}", "invalid value: integer `9223372036854775808`, expected i64"},
      {"{'id':'d','workspaceId':'w','createdAt':1,'updatedAt':2}", "missing field `title`"},
      {"{'id':'d','workspaceId':'w','title':'t'}", "missing field `createdAt`"},
      {"['d','w','t']", "invalid length 7, expected struct Dashboard with 9 elements"},
      {"['d','w','t',null,null,null,null,1]", "invalid length 8, expected struct Dashboard with 9 elements"},
      {"['d']", "invalid length 1, expected struct Dashboard with 9 elements"},
      {"['d','w','t',null,null,null,null,1,2,3]", "trailing characters"},
      {"{'id':'d','id':'e'}", "duplicate field `id`"},
  };
  for (const auto& c : cases) EXPECT_TRUE(fails_with(Dashboard::from_json(J(c.text)), c.error)) << c.text;
}

TEST(DashboardRead, ArrayAndList) {
  // The request time sits between the source path and the two required times, so 5, 1 and 2 go to
  // request, creation and update.
  auto d = Dashboard::from_json(J("['d','w','t','icon','c','p',5,1,2]"));
  ASSERT_TRUE(reads(d));
  EXPECT_EQ(d->icon, "icon");
  EXPECT_EQ(d->refresh_requested_at, 5);
  EXPECT_EQ(d->updated_at, 2);
  auto empty = Dashboard::list_from_json("[]");
  ASSERT_TRUE(reads(empty));
  EXPECT_TRUE(empty->empty());
  // The first element is complete, so the error must come from the second, which lacks its title.
  EXPECT_TRUE(fails_with(Dashboard::list_from_json(J("[['d','w','t',null,null,null,null,1,2],{'id':'d','workspaceId':'w','createdAt':1,'updatedAt':2}]")),
                         "missing field `title`"));
}

TEST(MentionableRead, Forms) {
  auto m = Mentionable::from_json(J("{'kind':'document','id':'d','title':'T','workspaceId':'w','workspaceName':'W'}"));
  ASSERT_TRUE(reads(m));
  EXPECT_FALSE(m->identifier || m->path);
  EXPECT_FALSE(m->is_issue());
  auto nulls = Mentionable::from_json(
      J("{'kind':'document','id':'d','identifier':null,'title':'T','path':null,'workspaceId':'w','workspaceName':'W'}"));
  ASSERT_TRUE(reads(nulls));
  // Explicit nulls and absent members must give equal records.
  EXPECT_EQ(*nulls, *m);
  auto issue = Mentionable::from_json(J("['issue','i','CX-1','T',null,'w','W']"));
  ASSERT_TRUE(reads(issue));
  EXPECT_TRUE(issue->is_issue());
  EXPECT_EQ(issue->identifier, "CX-1");
  // The path may be null but still needs its place in the array, and the workspace name at the end
  // is required.
  EXPECT_TRUE(fails_with(Mentionable::from_json(J("['issue','i','CX-1','T',null,'w']")),
                         "invalid length 6, expected struct Mentionable with 7 elements"));
  // The kind "x" draws no error of its own; the missing member is what gets reported.
  EXPECT_TRUE(fails_with(Mentionable::list_from_json(J("[{'kind':'x','id':'d','title':'T','workspaceId':'w'}]")),
                         "missing field `workspaceName`"));
  EXPECT_EQ(Mentionable::field_index("workspaceName"), 6u);
  EXPECT_EQ(Mentionable::field_index("Kind"), std::nullopt);
}

}  // namespace
