// Failures the user cannot act on are only logged as warnings named after the action.

#include <gtest/gtest.h>
#include <stdlib.h>

#include "app_fixture.h"
#include "common/logging.h"

namespace kov::tui::testing {
namespace {

// Submits a command and answers that same request with an output reply, which is how a case gets
// the application to act on an id of its choice.
void ok_output(AppFixture& f, std::string input, std::string id) {
  protocol::ok::Output output;
  output.id = std::move(id);
  f.respond(f.submit(std::move(input)), output);
}

TEST(Warnings, LoggedWithTheActionAndTheReason) {
  // Cleared before logging is set up, so that a value in the caller's environment cannot change
  // which lines appear.
  unsetenv("KOV_LOG");  // warnings and worse
  common::init_logging();
  struct Case {
    std::string name;
    void (*act)(AppFixture&);
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"list refresh on a full queue",
       [](AppFixture& f) {
         // The connection is put in place by hand and the queue filled before Connected is
         // handled, so the very first requests already fail.
         f.app.link.connection = f.wire.handle();
         f.wire.fill();
         f.handle(app_event::Connected{});
         // A request that was never queued must not stay pending, since no reply would ever remove
         // it.
         EXPECT_TRUE(f.app.link.pending_requests.empty());
       },
       {"failed to send core subscriptions: writer queue is full",
        "failed to send :jobs: writer queue is full"}},
      {"refused command",
       [](AppFixture& f) {
         f.connect();
         f.wire.close_writer();
         f.handle(app_event::Submit{"ls"});
       },
       {"failed to send command: writer task is closed"}},
      {"silent request refused by the daemon",
       [](AppFixture& f) {
         f.app.link.connection = f.wire.handle();
         f.handle(app_event::Connected{});
         // The second request sent is the :jobs refresh; the subscriptions go out before it.
         f.respond_error(f.sent()[1].id, "BUSY", "later");
       },
       {"silent request failed request=:jobs code=BUSY message=later"}},
      {"followed tab of no job",
       [](AppFixture& f) {
         f.connect();
         ok_output(f, ":tail J3a", "J3a");
       },
       {"invalid output subscription target: invalid job id J3a job_id=J3a"}},
      {"binary chunk that does not decode",
       [](AppFixture& f) {
         f.event(protocol::event::OutputChunkBinary{"J1", protocol::OutputStream::Stdout, "@@"});
       },
       {"invalid binary output chunk: "}},
  };
  for (const Case& c : cases) {
    // Each case gets its own fixture, built before the capture starts, so only what the action
    // logs is compared.
    AppFixture f;
    ::testing::internal::CaptureStderr();
    c.act(f);
    std::string logged = ::testing::internal::GetCapturedStderr();
    for (const std::string& text : c.expected) {
      // A substring search allows other log lines around the expected one and leaves the end of
      // the reason open, as the binary chunk case needs.
      EXPECT_NE(logged.find("WARN app: " + text), std::string::npos) << c.name << ":\n" << logged;
    }
  }
}

}  // namespace
}  // namespace kov::tui::testing
