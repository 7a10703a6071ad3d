// The jobs and crons lists at real sizes: rows found, changed and removed by id in a list of
// twenty thousand, the running count kept with them, and the sidebar built only as far as it
// shows.

#include "tui/app/lists/job_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "tests/tui/term/key_events.h"

namespace kov::tui {
namespace {

using testing::AppFixture;
using testing::job_row;
using testing::press;
namespace ev = protocol::event;
namespace js = protocol::job_status;

constexpr int kJobs = 20'000;

std::string job_id(int n) {
  return "J" + std::to_string(n);
}

// The ids of the list, oldest first.
std::vector<std::string> ids(const JobList& jobs) {
  std::vector<std::string> out;
  for (const JobRow& row : jobs) out.push_back(row.id);
  return out;
}

TEST(JobList, FindsChangesAndRemovesRowsByIdInAListOfTwentyThousand) {
  JobList jobs;
  for (int n = 1; n <= kJobs; ++n) jobs.push_back(job_row(job_id(n), js::Running{}));
  EXPECT_EQ(jobs.size(), size_t(kJobs));
  EXPECT_EQ(jobs.running(), std::uint32_t(kJobs));
  EXPECT_EQ(jobs.position("J1"), 0u);
  EXPECT_EQ(jobs.position("J12345"), 12344u);
  EXPECT_EQ(jobs.find("J20000"), &jobs[kJobs - 1]);
  EXPECT_EQ(jobs.find("J20001"), nullptr);

  for (int n = 2; n <= kJobs; n += 2) {
    jobs.update(*jobs.position(job_id(n)), [](JobRow& row) { row.status = js::Done{}; });
  }
  EXPECT_EQ(jobs.running(), std::uint32_t(kJobs / 2));

  // Removed from the front, the back and the middle: the others keep their order and are found
  // where they now stand.
  struct Case {
    std::string id;
    std::uint32_t running_after;
  };
  const Case cases[] = {{"J1", kJobs / 2 - 1},
                        {"J20000", kJobs / 2 - 1},
                        {"J10001", kJobs / 2 - 2},
                        {"J2", kJobs / 2 - 2},
                        {"missing", kJobs / 2 - 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    jobs.erase(c.id);
    EXPECT_FALSE(jobs.find(c.id));
    EXPECT_EQ(jobs.running(), c.running_after);
  }
  ASSERT_EQ(jobs.size(), size_t(kJobs - 4));
  EXPECT_EQ(jobs[0].id, "J3");
  EXPECT_EQ(jobs.position("J3"), 0u);
  EXPECT_EQ(jobs.position("J10000"), 9997u);
  EXPECT_EQ(jobs.position("J10002"), 9998u);
  EXPECT_EQ(jobs.position("J19999"), size_t(kJobs - 5));

  // Oldest first, one by one, as a daemon that drops finished jobs removes them.
  while (!jobs.empty()) jobs.erase(jobs[0].id);
  EXPECT_EQ(jobs.running(), 0u);
  EXPECT_FALSE(jobs.find("J19999"));
}

TEST(JobList, AListWithAnIdTwiceFindsTheFirstAndRemovesBoth) {
  JobList jobs;
  jobs.assign({job_row("J1", js::Running{}), job_row("J2", js::Done{}),
               job_row("J1", js::Running{}), job_row("J3", js::Running{})});
  EXPECT_EQ(jobs.running(), 3u);
  EXPECT_EQ(jobs.position("J1"), 0u);
  jobs.erase("J1");
  EXPECT_EQ(ids(jobs), (std::vector<std::string>{"J2", "J3"}));
  EXPECT_EQ(jobs.running(), 1u);
  EXPECT_EQ(jobs.position("J3"), 1u);
  // A copy is a list of its own.
  JobList copy = jobs;
  copy.erase("J2");
  EXPECT_EQ(ids(copy), std::vector<std::string>{"J3"});
  EXPECT_EQ(ids(jobs), (std::vector<std::string>{"J2", "J3"}));
}

class SidebarOverManyJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    f.connect();
    f.handle(app_event::Resize{120, 40});
    for (int n = 1; n <= kJobs; ++n) f.event(ev::JobCreated{job_id(n), "sleep " + job_id(n)});
  }

  // The sidebar row that shows list row `shown` (0 is the newest job).
  const SidebarRow& shown(size_t row) const {
    const Sidebar& sidebar = f.app.sidebar;
    EXPECT_GE(row, sidebar.first_row);
    EXPECT_LT(row, sidebar.first_row + sidebar.rows.size());
    return sidebar.rows.at(row - sidebar.first_row);
  }

  AppFixture f;
};

TEST_F(SidebarOverManyJobs, OnlyTheRowsThatShowAreBuiltAndEachEventUpdatesThem) {
  const Sidebar& sidebar = f.app.sidebar;
  EXPECT_EQ(sidebar.row_count, size_t(kJobs));
  EXPECT_EQ(sidebar.first_row, 0u);
  EXPECT_LE(sidebar.rows.size(), size_t(41));  // a terminal's height, not the list
  EXPECT_EQ(shown(0), (SidebarRow{"J20000", "sleep J20000", "\U0001F504"}));
  EXPECT_EQ(f.app.status_bar.jobs, std::uint32_t(kJobs));
  EXPECT_EQ(f.app.status_bar.running, std::uint32_t(kJobs));

  for (int n = 1; n <= kJobs; ++n)
    f.event(ev::JobStateChanged{job_id(n), js::Running{}, js::Done{}});
  EXPECT_EQ(f.app.status_bar.running, 0u);
  EXPECT_EQ(sidebar.job_count, std::uint32_t(kJobs));
  EXPECT_EQ(shown(0).icon, "\u2705");
  EXPECT_LE(sidebar.rows.size(), size_t(41));

  // A job nobody listed before is added by its state change, at the top.
  f.event(ev::JobStateChanged{"J99999", js::Pending{}, js::Running{}});
  EXPECT_EQ(shown(0), (SidebarRow{"J99999", "J99999", "\U0001F504"}));
  EXPECT_EQ(f.app.status_bar.running, 1u);
}

TEST_F(SidebarOverManyJobs, TheRowsFollowTheSelectionToTheEndAndBack) {
  f.app.focus = Focus::Sidebar;
  const Sidebar& sidebar = f.app.sidebar;
  f.key(press(term::Key::Up));  // from no selection: the last row, the oldest job
  EXPECT_EQ(sidebar.selected, size_t(kJobs - 1));
  EXPECT_EQ(shown(kJobs - 1).id, "J1");
  EXPECT_EQ(shown(sidebar.offset).id, job_id(kJobs - int(sidebar.offset)));
  EXPECT_LE(sidebar.rows.size(), size_t(41));

  // The oldest jobs go: the selection stays in range and its rows are built.
  for (int n = 1; n <= 100; ++n) f.event(ev::JobRemoved{job_id(n)});
  EXPECT_EQ(sidebar.row_count, size_t(kJobs - 100));
  EXPECT_EQ(sidebar.selected, size_t(kJobs - 101));
  EXPECT_EQ(shown(*sidebar.selected).id, "J101");

  f.key(press(term::Key::Down));
  EXPECT_EQ(sidebar.selected, size_t(kJobs - 101));  // the last row stays selected
  for (int i = 0; i < 60; ++i) f.key(press(term::Key::Up));
  EXPECT_EQ(shown(*sidebar.selected).id, "J161");
  EXPECT_GE(*sidebar.selected, sidebar.offset);
}

}  // namespace
}  // namespace kov::tui
