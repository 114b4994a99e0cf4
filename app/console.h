// Where run control sends its messages and how it waits for a key. The real
// console writes to standard output as a text stream (line feeds as CR LF);
// tests substitute their own.
#ifndef TARVIK_APP_CONSOLE_H_
#define TARVIK_APP_CONSOLE_H_

#include <string_view>

#include "convert/text_writer.h"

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

// The process's standard output. On a terminal every message is shown at
// once; redirected to a file or pipe, messages are buffered until finish().
// Failures to write standard output are ignored: there is nowhere to report
// them.
class StandardConsole final : public Console {
 public:
  StandardConsole();
  void print(std::string_view message) override;
  void waitForKey() override;
  void finish() override;

 private:
  TextWriter writer_;
  const bool immediate_;
};

}  // namespace tarvik

#endif  // TARVIK_APP_CONSOLE_H_
