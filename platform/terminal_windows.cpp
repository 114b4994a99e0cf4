#include "platform/terminal.h"

#include <windows.h>

#include "platform/key_event.h"

namespace tarvik {
namespace {

// Switches the console input to raw key events for the life of the object
// and restores the mode it found on every way out.
class RawConsoleInput final {
 public:
  explicit RawConsoleInput(HANDLE input) : input_(input) {
    if (!GetConsoleMode(input_, &saved_)) return;
    // No echo, no line editing, and Ctrl+C delivered as a key, not a signal.
    const DWORD raw = saved_ & ~static_cast<DWORD>(ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT |
                                                   ENABLE_PROCESSED_INPUT);
    active_ = SetConsoleMode(input_, raw) != 0;
  }
  ~RawConsoleInput() {
    if (active_) SetConsoleMode(input_, saved_);
  }
  RawConsoleInput(const RawConsoleInput&) = delete;
  RawConsoleInput& operator=(const RawConsoleInput&) = delete;

  bool active() const { return active_; }

 private:
  const HANDLE input_;
  DWORD saved_ = 0;
  bool active_ = false;
};

ConsoleInputEvent fieldsOf(const INPUT_RECORD& record) {
  ConsoleInputEvent event;
  event.eventType = record.EventType;
  if (record.EventType == KEY_EVENT) {
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    event.keyDown = key.bKeyDown != 0;
    event.virtualKeyCode = key.wVirtualKeyCode;
    event.character = static_cast<char16_t>(key.uChar.UnicodeChar);
    event.controlKeyState = key.dwControlKeyState;
  }
  return event;
}

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

ConsoleState consoleState() {
  ConsoleState state;
  // The count comes back whole even when the list holds only the first
  // entries; 0 means there is no console.
  DWORD processes[2];
  state.attachedProcesses = GetConsoleProcessList(processes, 2);
  state.outputIsConsole = isConsole(GetStdHandle(STD_OUTPUT_HANDLE));
  state.inputIsConsole = isConsole(GetStdHandle(STD_INPUT_HANDLE));
  return state;
}

bool standardOutputIsTerminal() {
  const HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  return GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode) != 0;
}

void waitForKeyPress() {
  // The console's own input, not standard input, which may be redirected.
  const HANDLE input =
      CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (input == INVALID_HANDLE_VALUE) return;  // no console: nobody to wait for
  {
    RawConsoleInput raw(input);
    if (raw.active()) {
      INPUT_RECORD record;
      DWORD read = 0;
      while (ReadConsoleInputW(input, &record, 1, &read) && read == 1) {
        if (endsKeyWait(fieldsOf(record))) break;
      }
    }
  }
  CloseHandle(input);
}

}  // namespace tarvik
