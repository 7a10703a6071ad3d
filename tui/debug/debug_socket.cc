/*
 * Sets up the listening debug socket and decides which peers may use it. For a path in the file
 * system the order matters: a leftover socket is removed first, then missing directories are made,
 * then the socket is bound, listened on and given its mode. Each stage adds its own error context,
 * and a failure in one stops the rest. Abstract names go straight to binding.
 */
#include "tui/debug/debug_socket.h"

#include <fmt/format.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "client/config/path_display.h"
#include "client/link/unix_stream.h"
#include "common/error.h"
#include "common/os_error.h"
#include "common/owned_fd.h"

namespace kov::tui::debug {
namespace {

int unix_socket() {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) throw common::os_error(errno);
  return fd;
}

// True when a process accepts connections on the socket at `path`.
bool socket_answers(const std::string& path) {
  common::OwnedFd fd(unix_socket());
  const auto endpoint = client::unix_endpoint(path);
  // The descriptor is non-blocking, so this probe returns at once even when the listener's backlog
  // is full.
  if (::connect(fd.get(), endpoint.data(), static_cast<socklen_t>(endpoint.size())) == 0) {
    return true;
  }
  // A socket file without a listener refuses the connection, which marks it as stale.
  if (errno == ECONNREFUSED) return false;
  if (errno == EAGAIN || errno == EINPROGRESS) return true;  // a full backlog: still served
  throw common::os_error(errno);
}

void remove_stale_socket(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a symbolic link at the path is refused as not a socket, even
  // if it leads to one.
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return;  // nothing there (yet)
    throw common::os_error(errno);
  }
  if (!S_ISSOCK(st.st_mode)) throw common::Error("the path exists and is not a socket");
  if (socket_answers(path)) throw common::Error("the socket is in use by a running process");
  // Another process may have removed the file since the check; that gives the same result.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw common::os_error(errno);
}

// Creates the missing directories of `parent`, each with mode 0700.
void create_parents(const std::filesystem::path& parent) {
  std::filesystem::path prefix;
  for (const auto& part : parent) {
    prefix /= part;
    // Every prefix is tried from the top, so existing ones, "/" included, answer EEXIST and keep
    // their mode.
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) throw common::os_error(errno);
  }
}

common::OwnedFd bind_and_listen(const std::string& path) {
  const auto endpoint = client::unix_endpoint(path);
  common::OwnedFd fd(unix_socket());
  // The file is created without any access for others, so there is no moment in which another
  // user could connect before the mode is set.
  const mode_t old_mask = ::umask(0177);
  // Mask 0177 leaves 0600 of 0777. The mask belongs to the whole process, so it is held for this
  // one call only.
  const int bound = ::bind(fd.get(), endpoint.data(), static_cast<socklen_t>(endpoint.size()));
  // Saved at once, before a later call can change errno.
  const int bind_errno = errno;
  ::umask(old_mask);
  if (bound != 0) throw common::os_error(bind_errno);
  if (::listen(fd.get(), SOMAXCONN) != 0) throw common::os_error(errno);
  return fd;
}

}  // namespace

asio::local::stream_protocol::acceptor listen_debug_socket(const asio::any_io_executor& executor,
                                                           const std::string& path) {
  const std::string shown = client::display_path(path);
  // A leading NUL byte names a Linux abstract socket, which has no file: nothing to remove, no
  // parent to create, no mode to set.
  const bool abstract = !path.empty() && path[0] == '\0';
  if (!abstract) {
    common::with_context(fmt::format("remove stale debug socket {}", shown),
                         [&] { remove_stale_socket(path); });
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) {
      common::with_context(
          fmt::format("create debug socket parent {}", client::display_path(parent)),
          [&] { create_parents(parent); });
    }
  }
  asio::local::stream_protocol::acceptor acceptor(executor);
  common::with_context(fmt::format("bind debug socket {}", shown), [&] {
    common::OwnedFd fd = bind_and_listen(path);
    std::error_code ec;
    // Until this succeeds `fd` still owns the descriptor and closes it on a throw; releasing it
    // afterwards avoids a second close.
    acceptor.assign(asio::local::stream_protocol(), fd.get(), ec);
    if (ec) throw common::os_error(ec.value());
    fd.release();  // the acceptor owns it now
  });
  if (!abstract) {
    common::with_context(fmt::format("chmod debug socket {}", shown), [&] {
      if (::chmod(path.c_str(), 0600) != 0) throw common::os_error(errno);
    });
  }
  return acceptor;
}

bool debug_peer_allowed(const asio::local::stream_protocol::socket& socket) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(const_cast<asio::local::stream_protocol::socket&>(socket).native_handle(),
                   SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
    return false;
  }
  // The kernel supplies the peer's user id, not the client. The same effective user and root pass;
  // a failed lookup refuses.
  return cred.uid == ::geteuid() || cred.uid == 0;
}

}  // namespace kov::tui::debug
