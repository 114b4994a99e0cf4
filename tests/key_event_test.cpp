/*
 * Checks, one console input record at a time, whether endsKeyWait takes the record as a key press
 * that ends a wait for a key. One table pairs hand-built records with the expected answer and a
 * single loop runs through it, so a new case needs only a new row. Several rows lie close together
 * on purpose, such as the press and the release of the same letter, to show which field decides.
 */
#include "platform/key_event.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

struct KeyCase {
  const char* name;
  ConsoleInputEvent event;
  bool ends;
};

// Types of records that are no key events, with the values the Windows console uses. Their rows
// still set the pressed flag to true, so that flag alone must not end the wait.
constexpr uint16_t kMouse = 0x0002, kWindowSize = 0x0004, kMenuEvent = 0x0008, kFocus = 0x0010;
// Builds a press: the flag after the event type is fixed to true, which is why the rows for
// releases spell out the whole record. A character of 0 stands for a key that types nothing.
constexpr ConsoleInputEvent key(uint16_t code, char16_t character = 0, uint32_t state = 0) {
  return {ConsoleInputEvent::kKeyEvent, true, code, character, state};
}

TEST(KeyEventTest, OnlyKeyPressesThatMeanSomethingEndTheWait) {
  using namespace keystate;
  // With Alt held, keypad keys compose a character by its code, so they must not end the wait
  // whether Num Lock is on or off. The cursor block sends the same cursor codes as the keypad
  // without Num Lock; kEnhancedKey tells them apart, so Alt with kUp and that flag does end it.
  const KeyCase cases[] = {
      {"a letter", key('A', u'a'), true},
      {"a capital with Shift", key('A', u'A', kShift), true},
      {"Enter", key(vk::kReturn, u'\r'), true},
      {"Escape", key(vk::kEscape, 0x1B), true},
      {"Space", key(vk::kSpace, u' '), true},
      {"Ctrl+C, read as input", key('C', 0x03, kLeftCtrl), true},
      {"a non-ASCII character", key(0xDE, u'\u00e9'), true},
      {"F1", key(vk::kF1), true},
      {"F12", key(vk::kF12), true},
      {"cursor up", key(vk::kUp, 0, kEnhancedKey), true},
      {"Delete", key(vk::kDelete, 0, kEnhancedKey), true},
      {"Home", key(vk::kHome, 0, kEnhancedKey), true},
      {"Page Down", key(vk::kNext, 0, kEnhancedKey), true},
      {"keypad 7 with Num Lock on", key(vk::kNumpad0 + 7, u'7', kNumLock), true},
      {"keypad 8 with Num Lock off (up)", key(vk::kUp), true},
      {"keypad *", key(vk::kMultiply, u'*'), true},
      {"Alt+cursor up of the cursor block", key(vk::kUp, 0, kLeftAlt | kEnhancedKey), true},
      {"Alt+keypad 6 with Num Lock on", key(vk::kNumpad0 + 6, 0, kLeftAlt | kNumLock), false},
      {"Alt+keypad 6 with Num Lock off", key(vk::kRight, 0, kRightAlt), false},
      {"keypad 5 with Num Lock off", key(vk::kClear), false},
      {"Shift alone", key(vk::kShift, 0, kShift), false},
      {"left Ctrl alone", key(vk::kControl, 0, kLeftCtrl), false},
      {"Alt alone", key(vk::kMenu, 0, kLeftAlt), false},
      {"right Alt as its own code", key(vk::kRMenu, 0, kRightAlt), false},
      {"Caps Lock", key(vk::kCapital), false},
      {"Num Lock", key(vk::kNumLock), false},
      {"Scroll Lock", key(vk::kScroll), false},
      {"the Windows key", key(vk::kLWin), false},
      {"the menu key", key(vk::kApps), false},
      {"Pause", key(vk::kPause), false},
      {"Print Screen", key(vk::kSnapshot), false},
      {"F13 types nothing", key(vk::kF13), false},
      {"a media key types nothing", key(vk::kVolumeUp), false},
      {"a key release", {ConsoleInputEvent::kKeyEvent, false, 'A', u'a', 0}, false},
      {"the character of an Alt code arrives on Alt's release",
       {ConsoleInputEvent::kKeyEvent, false, vk::kMenu, u'\u00e9', 0},
       false},
      {"a mouse event", {kMouse, true, 0, 0, 0}, false},
      {"a window size event", {kWindowSize, true, 0, 0, 0}, false},
      {"a menu event", {kMenuEvent, true, 0, 0, 0}, false},
      {"a focus event", {kFocus, true, 0, 0, 0}, false},
  };
  for (const KeyCase& c : cases) EXPECT_EQ(endsKeyWait(c.event), c.ends) << c.name;
}

}  // namespace
}  // namespace tarvik
