/*
 * Runs a tmux server under its own socket name and drives it entirely through short-lived tmux
 * commands. The constructor creates the session, the query methods parse what such commands print,
 * and the destructor kills the server. The command method puts the socket name and environment on
 * each of them.
 */
#include "bench/tmux_server.h"

#include <chrono>
#include <optional>
#include <thread>

#include "common/error.h"
#include "common/search_path.h"

namespace kov::bench {

namespace fs = std::filesystem;

fs::path find_tmux() {
  const std::optional<std::string> tmux = common::find_executable_on_path(
      "tmux", common::search_path_value().value_or(common::default_search_path()));
  if (!tmux) throw common::Error("tmux not found on PATH");
  return *tmux;
}

TmuxServer::TmuxServer(fs::path tmux, Env env, std::string name, const std::string& command,
                       unsigned short columns, unsigned short rows,
                       const std::vector<std::vector<std::string>>& options)
    : tmux_(std::move(tmux)), env_(std::move(env)), name_(std::move(name)) {
  // A ";" passed as its own argument separates tmux commands, so one invocation creates the
  // session and then sets its options.
  std::vector<std::string> args = {"new-session", "-d",
                                   "-s",          "bench",
                                   "-x",          std::to_string(columns),
                                   "-y",          std::to_string(rows),
                                   command,       ";",
                                   "set-option",  "-g",
                                   "status",      "off"};
  for (const std::vector<std::string>& option : options) {
    args.push_back(";");
    args.insert(args.end(), option.begin(), option.end());
  }
  // `this->` is needed because the parameter `command` hides the method.
  run_checked(this->command(std::move(args)), "tmux new-session");
}

TmuxServer::~TmuxServer() {
  common::run_and_wait(command({"kill-server"}));
}

common::Command TmuxServer::command(std::vector<std::string> args) const {
  // These are options of tmux itself and must precede the subcommand in `args`.
  args.insert(args.begin(), {"-L", name_, "-f", "/dev/null"});
  common::Command command{.program = tmux_.string(), .args = std::move(args)};
  command.env_overrides = env_;
  return command;
}

std::vector<std::string> TmuxServer::attach_argv() const {
  // Returns arguments only, so env_ is not included. "bench" must match the session name given in
  // the constructor.
  return {tmux_.string(), "-L", name_, "-f", "/dev/null", "attach", "-t", "bench"};
}

pid_t TmuxServer::server_pid() const {
  // stoi stops at the line feed after the digits.
  return std::stoi(output_of(command({"display-message", "-p", "#{pid}"}), "tmux display-message"));
}

void TmuxServer::wait_for_client() const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // list-clients prints a line per attached client, so empty output means none has attached yet.
  while (output_of(command({"list-clients"}), "tmux list-clients").empty()) {
    if (std::chrono::steady_clock::now() > deadline) {
      throw common::Error("the tmux client did not attach in 30 s");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace kov::bench
