/*
 * Drives an App without a daemon: what it queues lands in an in-memory channel that TestConnection
 * reads back, and replies and events go in through handle_app_event. A test that needs a
 * connection calls connect() first, then submits, takes the request id from the wire and answers
 * it with respond(). Reading the wire empties it, so each look shows just what was queued since
 * the previous one.
 */
#include "app_fixture.h"

#include <gtest/gtest.h>

#include "tests/tui/term/key_events.h"
#include "tui/app/foreground/foreground_input.h"

namespace kov::tui::testing {

// The writer queue of one test connection, read back by take().
struct TestConnection::State {
  // The capacity is the client's own constant, so fill() reaches refusal at the same depth as a
  // real writer queue.
  common::Chan<client::QueuedRequest> chan =
      common::bounded_chan<client::QueuedRequest>(client::kWriterQueueCapacity);
  // Optional so that close_writer() can destroy the receiving end while the sender in `handle`
  // lives on. Members are initialised in declaration order, so `chan` has to stay above this line
  // and `handle`.
  std::optional<common::Receiver<client::QueuedRequest>> receiver{std::move(chan.receiver)};
  client::ConnectionHandle handle{chan.sender, std::make_shared<std::atomic<std::uint32_t>>(1),
                                  std::make_shared<const client::CapabilitySet>()};
};

// Copies of a TestConnection share one State, and so one queue.
TestConnection::TestConnection() : state_(std::make_shared<State>()) {}

client::ConnectionHandle TestConnection::handle() const {
  return state_->handle;
}

// try_recv does not wait, so the loop ends at the first empty read. After close_writer() there is
// no receiver and the result is empty.
std::vector<SentRequest> TestConnection::take() {
  std::vector<SentRequest> out;
  if (!state_->receiver) return out;
  while (std::optional<client::QueuedRequest> queued = state_->receiver->try_recv()) {
    out.push_back({queued->id, std::move(queued->payload)});
  }
  return out;
}

// try_send gives a value that tests true on refusal, so Pings with id 0 go in until the queue is
// full. They stay there, and the next take() returns them too.
void TestConnection::fill() {
  while (!state_->handle.queue.try_send(client::QueuedRequest{protocol::request::Ping{}, 0})) {
  }
}

void TestConnection::close_writer() {
  state_->receiver.reset();
}

AppFixture::AppFixture() : app(make_app()) {}

// The connection must be in place before Connected is handled, or the start-up requests have no
// queue to go to. take() collects them all before the first reply is fed in.
void AppFixture::connect() {
  app.link.connection = wire.handle();
  handle(app_event::Connected{});
  for (SentRequest& request : wire.take()) {
    if (auto* eval = std::get_if<protocol::request::Eval>(&request.payload)) {
      if (eval->input == ":jobs") {
        respond(request.id, std::vector<protocol::JobInfo>{});
      } else {
        respond(request.id, std::vector<protocol::CronInfo>{});
      }
    } else {
      respond(request.id, protocol::ok::Ack{});
    }
  }
}

void AppFixture::handle(AppEvent event) {
  handle_app_event(app, std::move(event));
}

void AppFixture::key(term::KeyEvent event) {
  handle(app_event::Key{event});
  flush_foreground_input(app);
}

// Each byte becomes its own key, so `text` should be ASCII: a two-byte character would arrive as
// two keys. The cast keeps bytes above 0x7F from turning negative.
void AppFixture::type(std::string_view text) {
  for (char c : text) key(press(term::KeyCode::character(static_cast<unsigned char>(c))));
}

void AppFixture::respond(std::uint32_t id, protocol::OkPayload payload) {
  handle(app_event::DaemonResponse{id, protocol::ResponsePayload(std::move(payload))});
}

void AppFixture::respond_error(std::uint32_t id, std::string code, std::string message) {
  handle(app_event::DaemonResponse{
      id, protocol::ResponsePayload(protocol::ResponseError{std::move(code), std::move(message)})});
}

void AppFixture::event(protocol::EventPayload payload) {
  handle(app_event::DaemonEvent{std::move(payload)});
}

// Requests left on the wire from earlier steps would break the count of one, so drain them with
// sent() first. Returns 0 when nothing was queued.
std::uint32_t AppFixture::submit(std::string text) {
  handle(app_event::Submit{std::move(text)});
  std::vector<SentRequest> requests = wire.take();
  EXPECT_EQ(requests.size(), 1u);
  return requests.empty() ? 0 : requests.back().id;
}

namespace {
std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += ",";
    out += part;
  }
  return out;
}
}  // namespace

// Payloads without a branch here, such as the Pings from fill(), come out as "other".
std::string describe(const protocol::RequestPayload& payload) {
  if (const auto* eval = std::get_if<protocol::request::Eval>(&payload)) {
    return std::string("Eval(") + (eval->mode == protocol::EvalMode::Cron ? "cron " : "") +
           eval->input + ")";
  }
  if (const auto* subscribe = std::get_if<protocol::request::Subscribe>(&payload)) {
    return "Subscribe(" + join(subscribe->channels) + ")";
  }
  if (const auto* unsubscribe = std::get_if<protocol::request::Unsubscribe>(&payload)) {
    return "Unsubscribe(" + join(unsubscribe->channels) + ")";
  }
  if (const auto* resize = std::get_if<protocol::request::FgResize>(&payload)) {
    return "FgResize(" + std::to_string(resize->cols) + "x" + std::to_string(resize->rows) + ")";
  }
  return "other";
}

std::vector<std::string> describe(const std::vector<SentRequest>& requests) {
  std::vector<std::string> out;
  for (const SentRequest& request : requests) out.push_back(describe(request.payload));
  return out;
}

protocol::JobInfo job_info(std::string id, protocol::JobStatus status, std::string pipeline) {
  protocol::JobInfo info;
  info.id = std::move(id);
  info.status = std::move(status);
  info.pipeline = std::move(pipeline);
  return info;
}

JobRow job_row(std::string id, protocol::JobStatus status, protocol::OpenHint hint) {
  JobRow row;
  // Built before `id` is moved from on the next line.
  row.label = "sleep " + id;
  row.id = std::move(id);
  row.status = std::move(status);
  row.open_hint = hint;
  return row;
}

}  // namespace kov::tui::testing
