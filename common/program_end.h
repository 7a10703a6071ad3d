#pragma once
// Children that must not outlive the program (an ssh child still connecting, say): when a signal
// ends the program, each such child is killed and reaped first, then the program ends with that
// signal's status, as it would have without the handler.
//
// The signals: every one whose default action ends the process: SIGHUP, SIGINT, SIGQUIT,
// SIGTERM, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPWR,
// SIGSTKFLT, SIGTRAP, SIGSYS, SIGIO, the real-time signals, and the faults SIGILL, SIGABRT,
// SIGBUS, SIGFPE and SIGSEGV.

#include <signal.h>
#include <sys/types.h>

namespace kov::common {

// Installs the handlers of those signals, each only over the default action: a signal the
// program was started with ignored stays ignored (under `nohup`, a hang-up must not end it), and
// one the program (or a sanitizer) already handles stays with its handler. Called once, early,
// by a program that may have such children.
void end_children_with_program();

// Whether `action` is the handler end_children_with_program() installs. It ends the program as
// the default action would, after the marked children: a handler put in front of it may pass
// the signal on to it as it would to the default action.
bool is_end_children_action(const struct sigaction& action);

// Marks a child of ours (by pid) to be ended with the program; up to 16 at a time (a child
// beyond that is not marked). Child releases it once reaped.
void end_with_program(pid_t pid);
void release_from_program_end(pid_t pid);

}  // namespace kov::common
