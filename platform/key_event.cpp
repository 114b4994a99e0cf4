#include "platform/key_event.h"

namespace tarvik {
namespace {

bool isModifierOrSystemKey(uint16_t key) {
  switch (key) {
    case vk::kShift:
    case vk::kControl:
    case vk::kMenu:
    case vk::kCapital:
    case vk::kNumLock:
    case vk::kScroll:
    case vk::kLWin:
    case vk::kRWin:
    case vk::kApps:
    case vk::kPause:
    case vk::kSnapshot:
      return true;
    default:
      return key >= vk::kLShift && key <= vk::kRMenu;  // left and right Shift, Ctrl, Alt
  }
}

bool isNavigationKey(uint16_t key) {
  return (key >= vk::kPrior && key <= vk::kDown) || key == vk::kInsert || key == vk::kDelete;
}

// A key of the numeric keypad that types a digit: the digit keys with Num
// Lock on, and with it off the same keys, which then report navigation codes
// but are not "enhanced" like the separate cursor block.
bool isKeypadDigit(const ConsoleInputEvent& event) {
  const uint16_t key = event.virtualKeyCode;
  if (key >= vk::kNumpad0 && key <= vk::kNumpad9) return true;
  const bool enhanced = (event.controlKeyState & keystate::kEnhancedKey) != 0;
  return !enhanced && (isNavigationKey(key) || key == vk::kClear) && key != vk::kDelete;
}

}  // namespace

bool endsKeyWait(const ConsoleInputEvent& event) {
  if (event.eventType != ConsoleInputEvent::kKeyEvent || !event.keyDown) return false;
  const uint16_t key = event.virtualKeyCode;
  if (isModifierOrSystemKey(key)) return false;
  const bool alt = (event.controlKeyState & (keystate::kLeftAlt | keystate::kRightAlt)) != 0;
  if (alt && isKeypadDigit(event)) return false;
  if (key == vk::kClear) return false;  // keypad 5 with Num Lock off
  if (key >= vk::kF1 && key <= vk::kF12) return true;
  if (isNavigationKey(key)) return true;
  if (key >= vk::kNumpad0 && key <= vk::kDivide) return true;  // digits and operators
  return event.character != 0;
}

}  // namespace tarvik
