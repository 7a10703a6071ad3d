#pragma once
// `kov-client run`: submits one script file to the daemon, copies the output that the daemon
// streams back, and ends with the script's exit code.

#include <asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "client/commands/run_options.h"
#include "client/commands/run_output.h"
#include "client/config/environment.h"
#include "client/config/session_settings.h"
#include "client/link/connection.h"
#include "common/error.h"

namespace kov::client {

// KOV_SESSION (empty counts as unset) and the refresh choice: on with `--session-refresh`,
// else from KOV_SESSION_REFRESH (`1`/`true` on, `0`/`false` or unset off). Refresh without a
// session name is an error.
SessionSettings read_run_session(const Environment& env, bool session_refresh_flag);

// "decode binary output chunk" over the decoder's error.
common::Error binary_chunk_decode_error(common::Error cause);

// Finishes that are not (yet) the runner's own are remembered, at most this many (the oldest are
// forgotten first): a ScriptCreated that comes later, a second one replacing the script id
// included, may name one of them.
inline constexpr std::size_t kMaxEarlyFinishes = 256;

// Sends one RunScript and reads messages until the ScriptFinished of the script it created
// (a finish that arrives before the ScriptCreated naming it is remembered and matched then),
// writing every output chunk to `output`. Returns that event's exit code.
asio::awaitable<std::int32_t> submit_script(Connection& connection, const std::string& path_text,
                                            const std::string& input, ScriptOutput& output);

// The whole run: reads the script file and the session variables, connects (starting the local
// daemon when needed), binds the named session, submits. Standard output is flushed before it
// returns.
asio::awaitable<std::int32_t> run_script(RunOptions options, Environment env, ScriptOutput& output);

}  // namespace kov::client
