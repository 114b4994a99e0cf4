// The terminal: whether standard output is one, what the process's console
// looks like, and the wait for one key press that gives a user who started
// the tool from a desktop shortcut time to read a failure before the window
// closes.
//
// Each platform provides these in a file of its own (terminal_posix.cpp, ...).
#ifndef TARVIK_PLATFORM_TERMINAL_H_
#define TARVIK_PLATFORM_TERMINAL_H_

namespace tarvik {

// The facts about the process's console that tell a console window opened
// for the tool alone (tarvik.exe double-clicked in Explorer), which closes
// as soon as the tool ends, from one that a shell or a script shares.
struct ConsoleState {
  // Processes attached to the process's console, itself included: 1 when
  // the console was made for it alone, 0 when it has none. Always 0 where a
  // terminal belongs to the shell that runs in it (POSIX).
  unsigned attachedProcesses = 0;
  bool outputIsConsole = false;  // standard output is the console
  bool inputIsConsole = false;   // standard input is the console
};

// The state of this process's console, as it is when called.
ConsoleState consoleState();

// True when standard output is a terminal, where each message is to be seen
// at once rather than buffered.
bool standardOutputIsTerminal();

// Waits for one key press on the terminal itself, never on standard input,
// so that it waits even when standard input is redirected. The key is not
// echoed and, like Ctrl+C, has no effect beyond ending the wait; a key that
// sends several bytes is consumed whole. A key typed before the call ends the
// wait at once. The terminal's mode is restored before returning. Returns at
// once when the process has no terminal.
//
// Where the terminal has job control, the wait changes the terminal's mode
// and reads keys only while the process is in the terminal's foreground:
// stopped (SIGTSTP), it first restores the mode; in the background it stops
// as a job that sets the terminal's mode does, or waits for the foreground;
// back in the foreground it takes the terminal's mode afresh as the one to
// restore and waits again.
void waitForKeyPress();

}  // namespace tarvik

#endif  // TARVIK_PLATFORM_TERMINAL_H_
