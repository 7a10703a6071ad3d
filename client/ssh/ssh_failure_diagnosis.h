#pragma once
// Turning a failed ssh connection into one message that says what went wrong and what to do:
// the remote daemon is not running, or ssh itself failed.

#include <asio/awaitable.hpp>
#include <string>
#include <string_view>

#include "client/ssh/ssh_stderr.h"
#include "common/error.h"

namespace kov::client {

struct SshFailureSubject {
  std::string profile_name;
  std::string destination;
  std::string gateway_command;
  std::string start_command;
};

// The error to report for `failure`: built from what ssh wrote to its standard error (waiting
// 50 ms once when it has written nothing yet), or from the failure's own text when it wrote
// nothing at all. The failure is not attached as a cause.
asio::awaitable<common::Error> diagnose_ssh_failure(const SshFailureSubject& subject,
                                                    const SshStderrBuffer& buffer,
                                                    const common::Error& failure);

// The diagnosed message for the remote error text `remote_error`, its control characters shown
// escaped (common/visible_text.h).
common::Error ssh_failure_error(const SshFailureSubject& subject, std::string_view remote_error);

}  // namespace kov::client
