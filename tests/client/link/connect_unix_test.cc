#include "client/link/connect_unix.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>
#include <cstddef>
#include <cstring>

#include "client/daemon/daemon_lifecycle.h"
#include "client/link/unix_stream.h"
#include "common/error.h"

namespace kov::client {
namespace {

template <class T>
T run(asio::awaitable<T> task) {
  asio::io_context io;
  auto future = asio::co_spawn(io, std::move(task), asio::use_future);
  io.run();
  return future.get();
}

std::vector<std::string> connect_error(const std::string& path) {
  try {
    run(open_unix_stream(path));
  } catch (const common::Error& e) {
    return e.messages();
  }
  return {"<no error>"};
}

TEST(ConnectUnix, AddressLimits) {
  const std::string dir = "/tmp/";
  std::string p107 = dir + std::string(107 - dir.size(), 'a');
  std::string p108 = dir + std::string(108 - dir.size(), 'a');
  // 107 bytes is a valid address: the connect itself fails (nothing there).
  EXPECT_THAT(
      connect_error(p107),
      ::testing::ElementsAre("connect to " + p107, "No such file or directory (os error 2)"));
  // 108 bytes is refused before any system call.
  auto long_error = connect_error(p108);
  ASSERT_EQ(long_error.size(), 2u);
  EXPECT_EQ(long_error[0], "connect to " + p108);
  EXPECT_THAT(connect_error(std::string("/tmp/a\0b", 8)),
              ::testing::ElementsAre(::testing::StartsWith("connect to /tmp/a"), ::testing::_));
  // Non-UTF-8 bytes are shown as U+FFFD.
  EXPECT_THAT(connect_error("/tmp/kov-\xFF-missing"),
              ::testing::ElementsAre("connect to /tmp/kov-\xEF\xBF\xBD-missing", ::testing::_));
}

asio::awaitable<int> connect_and_drop(std::string path) {
  Connection connection = co_await connect_unix(path);
  co_return 0;
}

asio::awaitable<int> probe_local_daemon(std::string path) {
  const Environment env;
  std::optional<Connection> connection = co_await ensure_local_daemon(path, env);
  co_return connection ? 1 : 0;
}

// Listens on an abstract name in a child process running as `uid`; returns the child's pid.
pid_t listen_as(const std::string& abstract_name, uid_t uid, int ready_pipe) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  if (setuid(uid) != 0) _exit(2);
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, abstract_name.data(), abstract_name.size());
  socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + abstract_name.size());
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd, 4) != 0) _exit(3);
  (void)!write(ready_pipe, "r", 1);
  for (;;) {  // until the test kills it
    int client = accept(fd, nullptr, nullptr);
    if (client >= 0) close(client);
  }
}

TEST(ConnectUnix, RefusesDaemonOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
  const std::string name = std::string(1, '\0') + "kov-peer-test-" + std::to_string(getpid());
  int pipefd[2];
  ASSERT_EQ(pipe(pipefd), 0);
  pid_t child = listen_as(name, 65534, pipefd[1]);
  char c;
  ASSERT_EQ(read(pipefd[0], &c, 1), 1);
  // Both the plain connect and the local daemon's probe refuse it with the same error; the probe
  // does not take it for an absent daemon (which it would then try to start).
  using Attempt = void (*)(const std::string&);
  const Attempt attempts[] = {
      [](const std::string& p) { run(connect_and_drop(p)); },
      [](const std::string& p) { run(probe_local_daemon(p)); },
  };
  for (Attempt attempt : attempts) {
    std::vector<std::string> chain;
    try {
      attempt(name);
    } catch (const common::Error& e) {
      chain = e.messages();
    }
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_THAT(chain[0],
                ::testing::HasSubstr("runs as uid 65534, not as this user (uid 0) or root"));
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(pipefd[0]);
  close(pipefd[1]);
}

}  // namespace
}  // namespace kov::client
