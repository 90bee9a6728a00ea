// The cleanup list of the POSIX host: the private directory that must not
// outlive the program, whether it ends normally or by a signal.
#pragma once

#include <signal.h>

#include <string>

namespace toollib::detail {

// Blocks the cleanup signals for as long as it lives.
class SignalBlock {
 public:
  SignalBlock();
  ~SignalBlock();
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t saved_;
};

// Puts dir on the list and makes the cleanup signals (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ, SIGBUS) empty and remove it before they take
// their default effect; the others wait while that is done, so that the
// first one taken ends the program, and only once the directory is gone. A
// signal that was ignored at start stays ignored.
// False (errno set) when the directory cannot be opened or its path does
// not fit the list's fixed buffer.
bool cleanuponsignal(const std::string& dir);

// Blocks the cleanup signals in the calling thread, or unblocks them.
void blockcleanupsignals(bool block);

// Empties and removes the directory on the list now, and clears the list.
void cleanupnow();

}  // namespace toollib::detail
