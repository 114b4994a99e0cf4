// Signals as the POSIX files and the terminal's key wait guard against them:
// the catchable signals whose default action ends the process, a scoped
// block of every catchable signal, and handlers set for a scope. A run that
// holds something it must undo before it ends (a terminal in raw mode, a
// new file with a name) uses these, so that no signal that can be caught
// ends it before the undoing.
#ifndef TARVIK_PLATFORM_SIGNALS_POSIX_H_
#define TARVIK_PLATFORM_SIGNALS_POSIX_H_

#include <csignal>
#include <cstddef>

namespace tarvik {

// Calls `visit` with each catchable signal whose default action ends the
// process: the fixed ones and the real-time ones.
void forEachEndingSignal(void (*visit)(int signalNumber, void* context), void* context);

// Blocks every signal that can be blocked for the life of the object, and
// puts the signal mask back as it was on destruction: a signal sent
// meanwhile waits, and is delivered once the mask is back.
class BlockedSignals final {
 public:
  BlockedSignals();
  ~BlockedSignals();
  BlockedSignals(const BlockedSignals&) = delete;
  BlockedSignals& operator=(const BlockedSignals&) = delete;

 private:
  sigset_t previous_{};
  bool blocked_ = false;
};

// Signal actions set for the life of the object; the previous ones are put
// back on destruction, in reverse order.
class SignalActions final {
 public:
  SignalActions() = default;
  ~SignalActions();
  SignalActions(const SignalActions&) = delete;
  SignalActions& operator=(const SignalActions&) = delete;

  // Gives `signalNumber` the handler `handler`, run with `flags` and every
  // signal blocked, where its action is the default one or `always`: a
  // signal that was ignored stays ignored (nohup, a background job), and a
  // handler that the process was given stays. True when it was set.
  bool set(int signalNumber, void (*handler)(int), int flags, bool always = false);

  // Gives each ending signal (forEachEndingSignal) whose action is the
  // default one the handler `handler`, run once (SA_RESETHAND) with every
  // signal blocked.
  void setForEndingSignals(void (*handler)(int));

 private:
  // More than the signals of any system (Linux has 64).
  static constexpr size_t kMaxSignals = 128;

  int numbers_[kMaxSignals] = {};
  struct sigaction previous_[kMaxSignals] = {};
  size_t count_ = 0;
};

}  // namespace tarvik

#endif  // TARVIK_PLATFORM_SIGNALS_POSIX_H_
