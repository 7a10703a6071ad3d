#pragma once
// Gives the terminal back when the process stops on a fault: an unhandled exception
// (std::terminate) or a fatal signal.
//
// The code that changes the terminal pushes a layer saying how to undo it: bytes to write to `fd`
// first, terminal attributes to set again on `attributes_fd` (optional), bytes to write after. On a
// fault the layers run once, newest first, and then the handler that was installed before ours
// runs: the previous terminate handler (which reports the exception and aborts), or the previous
// disposition of the signal (a handler is called; the default one is installed again and the signal
// re-raised, so the process ends as it would have). Running the layers uses only async-signal-safe
// calls (write, tcsetattr) on bytes prepared when the layer was pushed.
//
// The signals: SIGILL, SIGABRT, SIGBUS, SIGFPE, SIGSEGV always; every other signal whose default
// action ends the process (SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM,
// SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPWR, SIGSTKFLT, SIGTRAP, SIGSYS, SIGIO and the
// real-time signals) only when its disposition ends the program: the default one, or the handler
// that ends the program's children first (common/program_end.h), which then runs after the layers
// (a program that handles or ignores it otherwise keeps doing so). The thread that pushes the
// first layer gets an alternate signal stack, so a stack overflow there is handled too. The
// handlers are installed with the first layer and stay installed; with no layer left they only
// pass the fault on.

#include <termios.h>

#include <string_view>
#include <utility>

namespace kov::tui::term {

inline constexpr size_t kFaultLayerBytes = 128;

// Adds a layer; `before` and `after` are cut to kFaultLayerBytes each. Returns its id, or -1
// when all layer slots are taken.
int push_fault_layer(int fd, std::string_view before, int attributes_fd, const termios* attributes,
                     std::string_view after);
// Removes the layer (nothing for -1).
void pop_fault_layer(int id);

// A layer held for a scope: pushed when made, removed by `remove` or when destroyed.
class FaultLayer {
 public:
  FaultLayer() = default;
  FaultLayer(int fd, std::string_view before, int attributes_fd, const termios* attributes,
             std::string_view after)
      : id_(push_fault_layer(fd, before, attributes_fd, attributes, after)) {}
  ~FaultLayer() { remove(); }
  FaultLayer(FaultLayer&& other) noexcept : id_(std::exchange(other.id_, -1)) {}
  FaultLayer& operator=(FaultLayer&& other) noexcept {
    if (this != &other) {
      remove();
      id_ = std::exchange(other.id_, -1);
    }
    return *this;
  }

  void remove() { pop_fault_layer(std::exchange(id_, -1)); }
  bool active() const { return id_ >= 0; }

 private:
  int id_ = -1;
};

}  // namespace kov::tui::term
