#pragma once
// An App on a test connection: what the App queues is read back here, replies and events are fed
// in as the forwarder would.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol/message.h"
#include "tui/app/app.h"

namespace kov::tui::testing {

struct SentRequest {
  std::uint32_t id = 0;
  protocol::RequestPayload payload;
};

// The writer queue of one test connection.
class TestConnection {
 public:
  TestConnection();
  client::ConnectionHandle handle() const;
  // Everything queued since the last call, oldest first.
  std::vector<SentRequest> take();
  // The next enqueue is refused as the queue being full / the writer having ended.
  void fill();
  void close_writer();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

class AppFixture {
 public:
  AppFixture();

  App app;
  TestConnection wire;

  // Installs the connection, handles Connected and answers the start-up requests (core
  // subscriptions, ":jobs", ":crons") with empty replies.
  void connect();
  void handle(AppEvent event);
  // A key from the terminal and the frame after it (which sends a foreground job its bytes);
  // `text` typed a character at a time.
  void key(term::KeyEvent event);
  void type(std::string_view text);
  void respond(std::uint32_t id, protocol::OkPayload payload);
  void respond_error(std::uint32_t id, std::string code, std::string message);
  void event(protocol::EventPayload payload);
  // Submits `text` and returns the id of the Eval it queued.
  std::uint32_t submit(std::string text);
  std::vector<SentRequest> sent() { return wire.take(); }
  const CommandRecord& last_record() const { return app.main_view.records.back(); }
};

// "Eval(:jobs)" / "Subscribe(jobs,crons,system)" / "Unsubscribe(output:J3)" / "FgResize(78x21)".
std::string describe(const protocol::RequestPayload& payload);
std::vector<std::string> describe(const std::vector<SentRequest>& requests);

protocol::JobInfo job_info(std::string id, protocol::JobStatus status, std::string pipeline);

inline const protocol::JobStatus kRunning = protocol::job_status::Running{};
inline const protocol::JobStatus kPending = protocol::job_status::Pending{};
inline const protocol::JobStatus kDone = protocol::job_status::Done{};

// A sidebar row of job `id` ("sleep {id}") as the lists hold it.
JobRow job_row(std::string id, protocol::JobStatus status,
               protocol::OpenHint hint = protocol::OpenHint::Stream);

}  // namespace kov::tui::testing
