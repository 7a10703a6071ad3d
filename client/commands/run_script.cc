#include "client/commands/run_script.h"

#include <fmt/format.h>

#include <cerrno>
#include <deque>
#include <utility>
#include <vector>

#include "client/config/path_display.h"
#include "client/link/session_attach.h"
#include "client/reach/daemon_reach.h"
#include "common/bounded_file.h"
#include "common/os_error.h"
#include "common/utf8.h"
#include "common/visible_text.h"
#include "protocol/base64.h"
#include "protocol/output_chunk_view.h"

namespace kov::client {
namespace {

// The whole file as UTF-8 text; a file that does not exist is the OS error.
std::string read_script_file(const std::filesystem::path& path) {
  std::optional<std::string> text = common::read_bounded_file(path.string());
  if (!text) throw common::os_error(ENOENT);
  if (!common::is_valid_utf8(*text)) throw common::Error("stream did not contain valid UTF-8");
  return std::move(*text);
}

std::string attach_context(const std::string& name, bool refresh) {
  return session_attach_context("kov script to session", name, refresh,
                                "rerun with `--session-refresh` or `KOV_SESSION_REFRESH=1` to "
                                "explicitly replace its scope from this process environment");
}

// The bytes of a binary output chunk, decoded into `buffer`; fails with
// binary_chunk_decode_error.
std::string_view decode_binary_chunk(std::string_view base64, protocol::DecodeBuffer& buffer) {
  char* bytes = buffer.reserve(protocol::base64_decoded_capacity(base64.size()));
  try {
    return {bytes, protocol::base64_decode_into(base64, reinterpret_cast<std::uint8_t*>(bytes))};
  } catch (common::Error& error) {
    throw binary_chunk_decode_error(std::move(error));
  }
}

// What the runner knows while it waits for its script.
struct ScriptWait {
  std::uint32_t request_id = 0;
  std::optional<std::string> script_id;
  // ScriptFinished events that were not (yet) ours, in arrival order, whether or not our script
  // id was known when they came: a later ScriptCreated may name one of them. At most
  // kMaxEarlyFinishes of them, the oldest dropped first, so that a daemon that reports other
  // scripts' ends on this connection cannot make it grow without limit.
  std::deque<std::pair<std::string, std::int32_t>> early_finishes;
  protocol::DecodeBuffer text;   // output text with escapes, decoded
  protocol::DecodeBuffer bytes;  // binary output, decoded from Base64

  // Most frames of a run are output: one in the compact form is written straight from the frame,
  // no Message built. False for any other frame.
  bool wrote_compact_chunk(std::string_view body, ScriptOutput& output) {
    const auto chunk = protocol::read_output_chunk_view(body, text);
    if (!chunk) return false;
    output.write(chunk->stream,
                 chunk->base64 ? decode_binary_chunk(chunk->data, bytes) : chunk->data);
    return true;
  }

  // Acts on the reply to RunScript; the exit code when an earlier finish was ours.
  std::optional<std::int32_t> on_reply(const protocol::ResponsePayload& payload) {
    if (const auto* error = std::get_if<protocol::ResponseError>(&payload)) {
      throw common::Error(fmt::format("kov run failed [{}]: {}", common::visible_text(error->code),
                                      common::visible_text(error->message)));
    }
    const auto* created =
        std::get_if<protocol::ok::ScriptCreated>(&std::get<protocol::OkPayload>(payload));
    if (!created) {
      throw common::Error(fmt::format("unexpected kov run response: {}",
                                      protocol::debug_response_payload(payload)));
    }
    script_id = created->script_id;
    for (const auto& [id, exit_code] : early_finishes) {
      if (id == *script_id) return exit_code;
    }
    if (const auto& failure = created->submit_error) {
      throw common::Error(fmt::format("script {} submission failed at item {} [{}]: {}",
                                      common::visible_text(*script_id), failure->index,
                                      common::visible_text(failure->code),
                                      common::visible_text(failure->message)));
    }
    return std::nullopt;
  }

  // Acts on one event; the exit code when it is our script's finish.
  std::optional<std::int32_t> on_event(protocol::EventPayload& event, ScriptOutput& output) {
    if (auto* chunk = std::get_if<protocol::event::OutputChunk>(&event)) {
      output.write(chunk->stream, chunk->data);
    } else if (auto* binary = std::get_if<protocol::event::OutputChunkBinary>(&event)) {
      output.write(binary->stream, decode_binary_chunk(binary->base64, bytes));
    } else if (auto* finished = std::get_if<protocol::event::ScriptFinished>(&event)) {
      if (script_id && *script_id == finished->script_id) return finished->exit_code;
      if (early_finishes.size() == kMaxEarlyFinishes) early_finishes.pop_front();
      early_finishes.emplace_back(std::move(finished->script_id), finished->exit_code);
    }
    return std::nullopt;
  }
};

}  // namespace

common::Error binary_chunk_decode_error(common::Error cause) {
  return std::move(cause.context("decode binary output chunk"));
}

SessionSettings read_run_session(const Environment& env, bool session_refresh_flag) {
  return choose_session(session_variable(env.get("KOV_SESSION")), session_refresh_flag,
                        env.get("KOV_SESSION_REFRESH"),
                        "session refresh requires KOV_SESSION to select a named session");
}

asio::awaitable<std::int32_t> submit_script(Connection& connection, const std::string& path_text,
                                            const std::string& input, ScriptOutput& output) {
  const protocol::RequestPayload request(protocol::request::RunScript{path_text, input});
  ScriptWait wait;
  wait.request_id = co_await send_request(connection, request);
  for (;;) {
    const std::string_view body = co_await connection.reader.next_body(*connection.stream);
    if (wait.wrote_compact_chunk(body, output)) continue;
    protocol::Message message =
        common::with_context(std::string(protocol::kDeserializeMessage),
                             [&] { return protocol::deserialize_message(body); });
    std::optional<std::int32_t> exit_code;
    if (auto* event = std::get_if<protocol::Event>(&message)) {
      exit_code = wait.on_event(event->payload, output);
    } else if (auto* response = std::get_if<protocol::Response>(&message)) {
      if (response->id != wait.request_id) continue;
      exit_code = wait.on_reply(response->payload);
    } else {
      throw common::Error("unexpected request message from kovd");
    }
    if (exit_code) co_return *exit_code;
  }
}

asio::awaitable<std::int32_t> run_script(RunOptions options, Environment env,
                                         ScriptOutput& output) {
  std::string input =
      common::with_context(fmt::format("read .kov script `{}`", display_path(options.script_path)),
                           [&] { return read_script_file(options.script_path); });
  const std::string path_text = display_path(options.script_path);
  const SessionSettings session = read_run_session(env, options.session_refresh);

  Connection connection = co_await reach_active_daemon(env);
  if (session.selector) {
    std::optional<common::Error> attach_failure;
    try {
      co_await attach_named_session(connection, *session.selector, session.refresh);
    } catch (const common::Error& error) {
      attach_failure = error;
    }
    if (attach_failure) {
      throw std::move(attach_failure->context(attach_context(*session.selector, session.refresh)));
    }
  }
  const std::int32_t exit_code = co_await submit_script(connection, path_text, input, output);
  output.flush();
  co_return exit_code;
}

}  // namespace kov::client
