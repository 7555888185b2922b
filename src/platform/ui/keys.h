#pragma once
// Key codes and shift states in the program's numbers, mapped from Qt keys in
// this one place.

#include <Qt>

class QKeyEvent;

namespace platform::ui {

namespace key {
inline constexpr int Back = 8;
inline constexpr int Tab = 9;
inline constexpr int Return = 13;
inline constexpr int Shift = 16;
inline constexpr int Control = 17;
inline constexpr int Menu = 18;
inline constexpr int Escape = 27;
inline constexpr int Space = 32;
inline constexpr int PageUp = 33;
inline constexpr int PageDown = 34;
inline constexpr int End = 35;
inline constexpr int Home = 36;
inline constexpr int Left = 37;
inline constexpr int Up = 38;
inline constexpr int Right = 39;
inline constexpr int Down = 40;
inline constexpr int Insert = 45;
inline constexpr int Delete = 46;
inline constexpr int F1 = 112;
inline constexpr int F2 = 113;
inline constexpr int F3 = 114;
}  // namespace key

namespace shift {
inline constexpr int Shift = 1;
inline constexpr int Ctrl = 2;
inline constexpr int Alt = 4;
}  // namespace shift

// The program's key code of a Qt key (letters A-Z 65-90, digits 48-57,
// F1.. 112..), 0 for a key it has no number for.
int KeyCode(int qtKey);
int KeyCode(const QKeyEvent* e);
int ShiftState(Qt::KeyboardModifiers modifiers);
// Mouse buttons in the program's numbers: left 1, right 2, middle 4.
int ButtonNumber(Qt::MouseButtons buttons);
// The Qt key for a program key code (for tests that press keys by number).
int QtKey(int keyCode);
Qt::KeyboardModifiers Modifiers(int shift);

}  // namespace platform::ui
