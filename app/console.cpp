#include "app/console.h"

#include "platform/file.h"
#include "platform/terminal.h"

namespace tarvik {

namespace {
constexpr size_t kMessageBufferSize = 4096;
}  // namespace

StandardConsole::StandardConsole()
    : writer_(standardOutput(), kMessageBufferSize), immediate_(standardOutputIsTerminal()) {}

void StandardConsole::print(std::string_view message) {
  writer_.write(message);
  if (immediate_) writer_.flush();
}

void StandardConsole::waitForKey() {
  writer_.flush();
  waitForKeyPress();
}

void StandardConsole::finish() {
  writer_.flush();
}

}  // namespace tarvik
