/*
 * Keeps a fixed table of steps that undo terminal changes, ready for signal and terminate handlers
 * to replay without allocating. The first push installs the handlers; each push claims a free
 * slot, copies its data in and marks it active, and a pop frees the slot. On a fault the active
 * layers run, and control then passes to whatever was installed before. The slot's state is the
 * handshake between the two sides: the handlers read the other fields only after seeing 2.
 */
#include "tui/term/fault_restore.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <mutex>

#include "common/program_end.h"
#include "common/signal_action.h"

namespace kov::tui::term {
namespace {

struct Layer {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 active
  uint64_t order = 0;
  int fd = -1;
  char before[kFaultLayerBytes];
  size_t before_len = 0;
  int attributes_fd = -1;
  bool has_attributes = false;
  termios attributes{};
  char after[kFaultLayerBytes];
  size_t after_len = 0;
};

constexpr int kLayers = 8;
Layer g_layers[kLayers];
std::atomic<uint64_t> g_order{0};
std::atomic<bool> g_ran{false};

constexpr int kAlwaysSignals[] = {SIGILL, SIGABRT, SIGBUS, SIGFPE, SIGSEGV};
// The other signals whose default action ends the process (the real-time ones as well).
constexpr int kDefaultOnlySignals[] = {SIGHUP,  SIGINT,    SIGQUIT,   SIGTERM, SIGPIPE, SIGUSR1,
                                       SIGUSR2, SIGALRM,   SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
                                       SIGPWR,  SIGSTKFLT, SIGTRAP,   SIGSYS,  SIGIO};
struct sigaction g_previous[NSIG];
std::terminate_handler g_previous_terminate = nullptr;
std::once_flag g_install_once;

void write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    // A short write continues with the rest and an interrupted one is retried; any other error
    // drops what is left, as a handler has nobody to report it to.
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
}

void run_layers_once() {
  // When terminate ends in abort, SIGABRT leads here again through on_signal; the exchange turns
  // that second pass away.
  if (g_ran.exchange(true)) return;
  // A previous handler may return to the interrupted code, which may be about to read errno.
  int saved_errno = errno;
  bool done[kLayers] = {};
  for (;;) {
    int pick = -1;
    uint64_t newest = 0;
    // Slots are reused, so age comes from order and not from the index: orders 5, 2 and 7 in slots
    // 0, 1 and 2 run as slots 2, 0, 1.
    for (int i = 0; i < kLayers; ++i) {
      if (done[i] || g_layers[i].state.load(std::memory_order_acquire) != 2) continue;
      if (pick < 0 || g_layers[i].order > newest) {
        pick = i;
        newest = g_layers[i].order;
      }
    }
    if (pick < 0) break;
    done[pick] = true;
    const Layer& l = g_layers[pick];
    write_all(l.fd, l.before, l.before_len);
    if (l.has_attributes) tcsetattr(l.attributes_fd, TCSANOW, &l.attributes);
    write_all(l.fd, l.after, l.after_len);
  }
  errno = saved_errno;
}

void on_signal(int sig, siginfo_t* info, void* context) {
  run_layers_once();
  struct sigaction& prev = g_previous[sig];
  // SA_SIGINFO tells which of the two handler members was set, and so which signature to call.
  if (prev.sa_flags & SA_SIGINFO) {
    if (prev.sa_sigaction != nullptr) {
      prev.sa_sigaction(sig, info, context);
      return;
    }
  } else if (prev.sa_handler == SIG_IGN) {
    return;
  } else if (prev.sa_handler != SIG_DFL) {
    prev.sa_handler(sig);
    return;
  }
  // The default disposition: install it again and re-raise; the signal is blocked while this
  // handler runs, so it arrives with the default action as soon as the handler returns.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);
}

void on_terminate() {
  run_layers_once();
  if (g_previous_terminate != nullptr) g_previous_terminate();
  // Reached when there was no previous handler or it returned; a terminate handler must not
  // return.
  std::abort();
}

// The default action, or the handler that ends the program's children and then the program.
bool ends_the_program(const struct sigaction& action) {
  return common::is_default_action(action) || common::is_end_children_action(action);
}

void install(int sig, bool only_over_default) {
  struct sigaction prev {};
  if (sigaction(sig, nullptr, &prev) != 0) return;
  if (only_over_default && !ends_the_program(prev)) return;
  struct sigaction act {};
  act.sa_sigaction = on_signal;
  act.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&act.sa_mask);
  // Saved before the handler goes in, because a signal that arrives right after the second
  // sigaction already reads this entry.
  g_previous[sig] = prev;
  sigaction(sig, &act, nullptr);
}

alignas(16) char g_alternate_stack[64 * 1024];

void install_handlers() {
  stack_t current{};
  // A thread that already has an alternate stack keeps it.
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
    stack_t alt{};
    alt.ss_sp = g_alternate_stack;
    alt.ss_size = sizeof g_alternate_stack;
    sigaltstack(&alt, nullptr);
  }
  for (int sig : kAlwaysSignals) install(sig, false);
  for (int sig : kDefaultOnlySignals) install(sig, true);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) install(sig, true);
  g_previous_terminate = std::set_terminate(on_terminate);
}

}  // namespace

int push_fault_layer(int fd, std::string_view before, int attributes_fd, const termios* attributes,
                     std::string_view after) {
  std::call_once(g_install_once, install_handlers);
  for (int i = 0; i < kLayers; ++i) {
    int expected = 0;
    // Moving from 0 to 1 claims the slot against other threads; a fault during the filling passes
    // it over, since only state 2 is run.
    if (!g_layers[i].state.compare_exchange_strong(expected, 1)) continue;
    Layer& l = g_layers[i];
    l.fd = fd;
    l.before_len = std::min(before.size(), kFaultLayerBytes);
    if (l.before_len > 0) std::memcpy(l.before, before.data(), l.before_len);
    l.attributes_fd = attributes_fd;
    l.has_attributes = attributes != nullptr;
    if (attributes != nullptr) l.attributes = *attributes;
    l.after_len = std::min(after.size(), kFaultLayerBytes);
    if (l.after_len > 0) std::memcpy(l.after, after.data(), l.after_len);
    l.order = ++g_order;
    // The release pairs with the acquire load in run_layers_once, so a handler that sees 2 also
    // sees the filled fields.
    l.state.store(2, std::memory_order_release);
    return i;
  }
  return -1;
}

void pop_fault_layer(int id) {
  if (id < 0 || id >= kLayers) return;
  g_layers[id].state.store(0, std::memory_order_release);
}

}  // namespace kov::tui::term
