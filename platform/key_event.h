// Which console input events end the wait for a key press. A pure function
// of the fields of a Windows console input record, kept apart from the
// console code so that its table of cases is tested on every platform.
//
// A key press ends the wait when it types a character (Ctrl+C included, since
// the wait reads it as input), or when it is F1 to F12 or a cursor, editing
// or keypad key. Modifier and lock keys alone, the Windows and menu keys,
// Pause and Print Screen do not, nor do key releases and mouse, focus, menu
// or window events. Nor does a keypad digit typed with Alt held (it composes
// a character code, which arrives when Alt is released), nor keypad 5 with
// Num Lock off. Other keys that type nothing (F13 and up, media keys) are
// ignored too.
#ifndef TARVIK_PLATFORM_KEY_EVENT_H_
#define TARVIK_PLATFORM_KEY_EVENT_H_

#include <cstdint>

namespace tarvik {

// The fields of an INPUT_RECORD that the decision reads, with the values
// the Windows API gives them.
struct ConsoleInputEvent {
  static constexpr uint16_t kKeyEvent = 0x0001;  // KEY_EVENT; others are mouse, focus...

  uint16_t eventType = kKeyEvent;
  bool keyDown = true;
  uint16_t virtualKeyCode = 0;
  char16_t character = 0;        // uChar.UnicodeChar
  uint32_t controlKeyState = 0;  // dwControlKeyState
};

bool endsKeyWait(const ConsoleInputEvent& event);

// Virtual-key codes and control-key state flags used by the decision and
// its tests (the values of the Windows API).
namespace vk {
inline constexpr uint16_t kClear = 0x0C, kReturn = 0x0D, kShift = 0x10, kControl = 0x11,
                          kMenu = 0x12, kPause = 0x13, kCapital = 0x14, kEscape = 0x1B,
                          kSpace = 0x20, kPrior = 0x21, kNext = 0x22, kEnd = 0x23, kHome = 0x24,
                          kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28, kSnapshot = 0x2C,
                          kInsert = 0x2D, kDelete = 0x2E, kLWin = 0x5B, kRWin = 0x5C, kApps = 0x5D,
                          kNumpad0 = 0x60, kNumpad9 = 0x69, kMultiply = 0x6A, kDivide = 0x6F,
                          kF1 = 0x70, kF12 = 0x7B, kF13 = 0x7C, kNumLock = 0x90, kScroll = 0x91,
                          kLShift = 0xA0, kRMenu = 0xA5, kVolumeUp = 0xAF;
}  // namespace vk

namespace keystate {
inline constexpr uint32_t kRightAlt = 0x0001, kLeftAlt = 0x0002, kRightCtrl = 0x0004,
                          kLeftCtrl = 0x0008, kShift = 0x0010, kNumLock = 0x0020,
                          kEnhancedKey = 0x0100;
}  // namespace keystate

}  // namespace tarvik

#endif  // TARVIK_PLATFORM_KEY_EVENT_H_
