#include "client/link/process_session_id.h"

#include <fmt/format.h>
#include <sys/random.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <mutex>

namespace kov::client {
namespace {

std::once_flag once;
std::string session_id;

// The third component is a random 64-bit value, so that the id reveals nothing of our memory
// layout and two processes never share one by accident.
uint64_t random_component() {
  uint64_t value = 0;
  if (getrandom(&value, sizeof value, 0) != sizeof value) {
    value = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
            (static_cast<uint64_t>(getpid()) << 32);
  }
  return value == 0 ? 1 : value;
}

}  // namespace

void init_process_session_id() {
  std::call_once(once, [] {
    auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    if (nanos < 0) nanos = 0;
    session_id = fmt::format("kov-{}-{}-0x{:x}", getpid(), nanos, random_component());
  });
}

const std::string& process_session_id() {
  init_process_session_id();
  return session_id;
}

}  // namespace kov::client
