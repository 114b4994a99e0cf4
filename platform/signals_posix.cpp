#include "platform/signals_posix.h"

namespace tarvik {
namespace {

// Sent by another program, by the terminal (SIGHUP when it goes away, the
// keys of SIGINT and SIGQUIT) or by the system for a fault or a limit. The
// real-time signals, which end a process too, are added at run time (their
// numbers are not constants).
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#if defined(SIGPOLL)
    SIGPOLL,
#endif
#if defined(SIGSTKFLT)
    SIGSTKFLT,
#endif
#if defined(SIGPWR)
    SIGPWR,
#endif
};

}  // namespace

void forEachEndingSignal(void (*visit)(int signalNumber, void* context), void* context) {
  for (const int signalNumber : kEndingSignals) visit(signalNumber, context);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) {
    visit(signalNumber, context);
  }
#endif
}

BlockedSignals::BlockedSignals() {
  sigset_t all;
  sigfillset(&all);
  blocked_ = ::sigprocmask(SIG_BLOCK, &all, &previous_) == 0;
}

BlockedSignals::~BlockedSignals() {
  if (blocked_) ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

SignalActions::~SignalActions() {
  for (size_t i = count_; i > 0; --i) ::sigaction(numbers_[i - 1], &previous_[i - 1], nullptr);
}

bool SignalActions::set(int signalNumber, void (*handler)(int), int flags, bool always) {
  if (count_ == kMaxSignals) return false;
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigfillset(&action.sa_mask);
  struct sigaction& previous = previous_[count_];
  if (::sigaction(signalNumber, nullptr, &previous) != 0) return false;
  const bool byDefault = (previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_DFL;
  if ((!byDefault && !always) || ::sigaction(signalNumber, &action, nullptr) != 0) return false;
  numbers_[count_++] = signalNumber;
  return true;
}

void SignalActions::setForEndingSignals(void (*handler)(int)) {
  struct Setting {
    SignalActions* actions;
    void (*handler)(int);
  } setting{this, handler};
  forEachEndingSignal(
      [](int signalNumber, void* context) {
        const auto* s = static_cast<Setting*>(context);
        s->actions->set(signalNumber, s->handler, SA_RESETHAND);
      },
      &setting);
}

}  // namespace tarvik
