#include "app/console.h"

#include <utility>

namespace tarvik {

namespace {
constexpr size_t kMessageBufferSize = 4096;
}  // namespace

TextConsole::TextConsole(ByteSink& output, bool isTerminal, std::function<void()> waitForKeyPress)
    : writer_(output, kMessageBufferSize),
      immediate_(isTerminal),
      waitForKeyPress_(std::move(waitForKeyPress)) {}

void TextConsole::print(std::string_view message) {
  writer_.write(message);
  if (immediate_) writer_.flush();
}

void TextConsole::waitForKey() {
  // The message that explains the wait must be on screen before it starts.
  writer_.flush();
  waitForKeyPress_();
}

void TextConsole::finish() {
  writer_.flush();
}

}  // namespace tarvik
