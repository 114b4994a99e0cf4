// Where run control sends its messages and how it waits for a key.
// TextConsole is the tool's own; tests of run control use it over a sink in
// memory, or a console of their own that records the calls.
#ifndef TARVIK_APP_CONSOLE_H_
#define TARVIK_APP_CONSOLE_H_

#include <functional>
#include <string_view>

#include "convert/text_writer.h"
#include "platform/byte_stream.h"

namespace tarvik {

class Console {
 public:
  virtual ~Console() = default;
  // Shows `message` as it stands.
  virtual void print(std::string_view message) = 0;
  // Shows everything printed so far, then waits for one key press.
  virtual void waitForKey() = 0;
  // Shows everything printed so far; called once at the end of the run.
  virtual void finish() = 0;
};

// Messages as a text stream (line feeds as CR LF) on a byte sink: the tool
// gives it standard output, whether that is a terminal, and the platform's
// key wait. On a terminal every message reaches the sink as soon as it is
// printed; otherwise messages are buffered, up to 4 KiB at a time, until
// waitForKey() or finish().
// Failures of the sink are ignored, as there is nowhere to report them: the
// key wait happens all the same.
class TextConsole final : public Console {
 public:
  // `output` must outlive the console. `waitForKeyPress` is called by
  // waitForKey() once everything printed has been handed to `output`.
  TextConsole(ByteSink& output, bool isTerminal, std::function<void()> waitForKeyPress);
  TextConsole(const TextConsole&) = delete;
  TextConsole& operator=(const TextConsole&) = delete;

  void print(std::string_view message) override;
  void waitForKey() override;
  void finish() override;

 private:
  TextWriter writer_;
  const bool immediate_;
  const std::function<void()> waitForKeyPress_;
};

}  // namespace tarvik

#endif  // TARVIK_APP_CONSOLE_H_
