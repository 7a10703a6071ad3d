#include "client/live/connector.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "client/live/restart_hook.h"
#include "tests/client/link/peer.h"
#include "tests/client/live/live_support.h"

namespace kov::client {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::Runtime;
using testing::ScopedEnv;
using testing::StandIn;
using testing::TempDir;

// The gateway command is what a connection attempt runs over ssh; the start command is what the
// restart command is derived from.
ResolvedTransport ssh_target(std::string destination, std::string gateway, std::string start) {
  return ResolvedTransport{ResolvedTransport::Ssh{
      "remote", SshProfile{std::move(destination), std::move(gateway), std::move(start)}}};
}

ResolvedTransport unix_target(std::string socket_path) {
  return ResolvedTransport{ResolvedTransport::Unix{"local", std::move(socket_path)}};
}

// PATH with the fake ssh first and the stand-in as `kovd` next, as on a host that has both.
std::string fake_ssh_path() {
  // A PATH search takes the first match, so the fake ssh hides a real one in /usr/bin while the
  // system's tools can still be found.
  return std::string(KOV_FAKE_SSH_DIR) + ":" + KOV_BIN_DIR + ":/usr/bin:/bin";
}

std::vector<std::string> lines_of(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Connector, EveryCallIsANewAttemptThatOutlivesItsConnector) {
  TempDir dir;
  StandIn daemon(dir);
  daemon.start();
  Runtime runtime;
  // Held in an optional so that the connector can be destroyed while its two attempts are still
  // pending.
  std::optional<Connector> connector(connector_for_profile(unix_target(daemon.socket_path)));
  asio::awaitable<Connection> first = (*connector)();
  asio::awaitable<Connection> second = (*connector)();
  EXPECT_THAT(daemon.requests(), IsEmpty());  // nothing happens before an attempt runs
  // The attempts must own all they need: if they still referred to the connector's state, the two
  // runs below would read freed memory.
  connector.reset();
  Connection a = runtime.run(std::move(first));
  Connection b = runtime.run(std::move(second));
  // The handshake takes id 1 and the Ping takes id 2, so 3 is next. Seeing 3 on both shows two
  // separate connections; a shared one would have counted on to 5.
  EXPECT_EQ(a.next_request_id, 3u);
  EXPECT_EQ(b.next_request_id, 3u);
  EXPECT_THAT(daemon.request_names(), ElementsAre("Handshake", "Ping", "Handshake", "Ping"));
}

// A plain connect: a socket without a daemon fails with "connect to", and no daemon is started
// (the executable named by KOV_DAEMON_BIN would leave a mark).
TEST(Connector, UnixAttemptNeverStartsADaemon) {
  TempDir dir;
  const std::string mark = dir.str("started");
  const std::string bin = dir.write("kovd", "#!/bin/sh\ntouch " + mark + "\n").string();
  ::chmod(bin.c_str(), 0755);
  ScopedEnv daemon_bin("KOV_DAEMON_BIN", bin);
  Runtime runtime;
  const std::string nowhere = dir.str("nowhere.sock");
  Connector connector = connector_for_profile(unix_target(nowhere));
  // The chain lists the outermost context first and the system's error last.
  EXPECT_THAT(testing::error_chain([&] { runtime.run(connector()); }),
              ElementsAre("connect to " + nowhere, "No such file or directory (os error 2)"));
  EXPECT_FALSE(std::filesystem::exists(mark));
}

// Through ssh (a fake one that runs the gateway here): a validated connection, the version
// text dropped.
TEST(Connector, SshAttemptConnectsThroughTheGateway) {
  TempDir dir;
  StandIn daemon(dir, R"({"pong": {"version": "9.9.9"}})");
  daemon.start();
  // The gateway command names `kovd` without a directory, so this PATH has to supply the daemon
  // program as well as ssh.
  ScopedEnv path("PATH", fake_ssh_path());
  ScopedEnv log("FAKE_SSH_LOG", dir.str("ssh.log"));
  Runtime runtime;
  Connector connector = connector_for_profile(
      ssh_target("devbox", "kovd gateway --stdio --socket " + daemon.socket_path, "kovd start"));
  Connection connection = runtime.run(connector());
  EXPECT_EQ(connection.next_request_id, 3u);
  EXPECT_THAT(daemon.request_names(), ElementsAre("Handshake", "Ping"));
  // One line means ssh ran once. The whole gateway command is a single argument after the
  // destination, and the start command does not appear.
  EXPECT_THAT(
      lines_of(dir.str("ssh.log")),
      ElementsAre(R"(["devbox", "kovd gateway --stdio --socket )" + daemon.socket_path + R"("])"));
}

TEST(RestartHook, RemoteRestartCommand) {
  // A command whose first two words are `kovd start` becomes `kovd restart`: force flags go, and
  // the other words are joined by single spaces, with U+3000 counting as a space too. Other
  // commands keep their text and gain ` -F`, unless a force flag is already there. So `kovd start
  // -F` gives `kovd restart`, while `/opt/kovd start` gives `/opt/kovd start -F`, since its first
  // word is not plain `kovd`.
  const std::pair<const char*, const char*> cases[] = {
      {"kovd start", "kovd restart"},
      {"kovd start --socket /run/d.sock --force", "kovd restart --socket /run/d.sock"},
      {"kovd start -F", "kovd restart"},
      {"  kovd   start  ", "kovd restart"},
      {"kovd\u3000start\t--socket\n/s", "kovd restart --socket /s"},
      {"/opt/kovd start", "/opt/kovd start -F"},
      {"svc-up  --force", "svc-up  --force"},
      {"kovd", "kovd -F"},
      {"kovd restart", "kovd restart -F"},
  };
  for (const auto& [start, restart] : cases)
    EXPECT_EQ(remote_restart_command(start), restart) << start;
}

// The remote restart runs `ssh {destination} {restart command}`; here the fake ssh runs it on
// this host, so the stand-in is really restarted.
TEST(RestartHook, RemoteRestartRunsTheCommandOverSsh) {
  TempDir dir;
  StandIn daemon(dir);
  ScopedEnv path("PATH", fake_ssh_path());
  ScopedEnv log("FAKE_SSH_LOG", dir.str("ssh.log"));
  RestartHook hook =
      restart_hook_for_profile(ssh_target("devbox", "kovd gateway --stdio",
                                          "kovd start --socket " + daemon.socket_path + " --force"),
                               process_environment());
  EXPECT_EQ(hook(), std::nullopt);
  EXPECT_THAT(lines_of(dir.str("ssh.log")),
              ElementsAre(R"(["devbox", "kovd restart --socket )" + daemon.socket_path + R"("])"));
  // The test never calls start(), so an answer on this socket comes from the daemon that the
  // hook's command launched.
  EXPECT_TRUE(daemon.answers());
  // The StandIn destructor stops just the child it started itself; without this call the detached
  // daemon would outlive the test.
  testing::kill_detached_daemon(daemon.socket_path);
}

TEST(RestartHook, RemoteRestartFailures) {
  TempDir dir;
  const auto target = ssh_target("devbox", "kovd gateway --stdio", "kovd start");
  {
    ScopedEnv path("PATH", fake_ssh_path());
    // 255 is the status ssh itself uses when it cannot connect.
    ScopedEnv exit_status("FAKE_SSH_EXIT", "255");
    ScopedEnv err("FAKE_SSH_STDERR", "  ssh: connect to host devbox: Connection refused\n");
    auto error = restart_hook_for_profile(target, process_environment())();
    ASSERT_TRUE(error);
    // A command that ran and failed yields one message of three lines, not a chain. The spaces
    // before the stderr text and its final newline are trimmed.
    EXPECT_THAT(error->messages(),
                ElementsAre("`ssh devbox 'kovd restart'` exited with status exit status: 255\n"
                            "stderr: ssh: connect to host devbox: Connection refused\n"
                            "while restarting the remote daemon"));
  }
  {
    // The temporary directory holds no ssh, so the program cannot be started at all. That gives a
    // chain of two messages, with the system's error as the cause.
    ScopedEnv path("PATH", dir.str());
    auto error = restart_hook_for_profile(target, process_environment())();
    ASSERT_TRUE(error);
    EXPECT_THAT(error->messages(), ElementsAre("run `ssh devbox 'kovd restart'`",
                                               "No such file or directory (os error 2)"));
  }
}

// The local restart runs the daemon executable with `restart`, and `--socket` only off the
// default socket path.
TEST(RestartHook, LocalRestartArguments) {
  TempDir dir;
  const std::string log = dir.str("kovd.log");
  // The script appends its arguments as one line per run, so the log keeps both restarts in order.
  const std::string bin = dir.write("bin/kovd", "#!/bin/sh\necho \"$*\" >> " + log + "\n").string();
  ::chmod(bin.c_str(), 0755);
  // XDG_RUNTIME_DIR sets the default socket path, here `kov-shell/kovd.sock` under the temporary
  // directory. The first restart below uses just that path and so passes no `--socket`;
  // `other.sock` differs and is named.
  const Environment env =
      testing::env_of({{"KOV_DAEMON_BIN", bin}, {"XDG_RUNTIME_DIR", dir.str()}});
  EXPECT_EQ(restart_hook_for_profile(unix_target(dir.str("kov-shell/kovd.sock")), env)(),
            std::nullopt);
  EXPECT_EQ(restart_hook_for_profile(unix_target(dir.str("other.sock")), env)(), std::nullopt);
  EXPECT_THAT(lines_of(log), ElementsAre("restart", "restart --socket " + dir.str("other.sock")));

  const std::string failing = dir.write("bad/kovd", "#!/bin/sh\necho no >&2\nexit 3\n").string();
  ::chmod(failing.c_str(), 0755);
  auto error = restart_hook_for_profile(unix_target(dir.str("other.sock")),
                                        testing::env_of({{"KOV_DAEMON_BIN", failing}}))();
  ASSERT_TRUE(error);
  // The failed executable is listed inside the one message, with its full command line, exit
  // status and trimmed stderr.
  EXPECT_THAT(error->messages(),
              ElementsAre("no kovd executable was able to restart " + dir.str("other.sock") +
                          "\n`" + failing + " restart --socket " + dir.str("other.sock") +
                          "` exited with status exit status: 3\nstderr: no"));
}

}  // namespace
}  // namespace kov::client
