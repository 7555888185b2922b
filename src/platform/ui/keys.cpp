#include "platform/ui/keys.h"

#include <QKeyEvent>
#include <array>

namespace platform::ui {

namespace {

// One row per run of keys whose Qt values and program numbers both count up
// together; single keys are runs of one. The first row of a program number
// is the Qt key its inverse gives.
struct KeyRun {
    int qtFirst;
    int qtLast;
    int codeFirst;
};

constexpr std::array kKeys{
    KeyRun{Qt::Key_A, Qt::Key_Z, 65},
    KeyRun{Qt::Key_0, Qt::Key_9, 48},
    KeyRun{Qt::Key_F1, Qt::Key_F12, key::F1},
    KeyRun{Qt::Key_Backspace, Qt::Key_Backspace, key::Back},
    KeyRun{Qt::Key_Tab, Qt::Key_Tab, key::Tab},
    KeyRun{Qt::Key_Backtab, Qt::Key_Backtab, key::Tab},  // Qt's name for Shift+Tab
    KeyRun{Qt::Key_Return, Qt::Key_Return, key::Return},
    KeyRun{Qt::Key_Enter, Qt::Key_Enter, key::Return},
    KeyRun{Qt::Key_Escape, Qt::Key_Escape, key::Escape},
    KeyRun{Qt::Key_Space, Qt::Key_Space, key::Space},
    KeyRun{Qt::Key_PageUp, Qt::Key_PageUp, key::PageUp},
    KeyRun{Qt::Key_PageDown, Qt::Key_PageDown, key::PageDown},
    KeyRun{Qt::Key_End, Qt::Key_End, key::End},
    KeyRun{Qt::Key_Home, Qt::Key_Home, key::Home},
    KeyRun{Qt::Key_Left, Qt::Key_Left, key::Left},
    KeyRun{Qt::Key_Up, Qt::Key_Up, key::Up},
    KeyRun{Qt::Key_Right, Qt::Key_Right, key::Right},
    KeyRun{Qt::Key_Down, Qt::Key_Down, key::Down},
    KeyRun{Qt::Key_Insert, Qt::Key_Insert, key::Insert},
    KeyRun{Qt::Key_Delete, Qt::Key_Delete, key::Delete},
    KeyRun{Qt::Key_Shift, Qt::Key_Shift, key::Shift},
    KeyRun{Qt::Key_Control, Qt::Key_Control, key::Control},
    KeyRun{Qt::Key_Alt, Qt::Key_Alt, key::Menu},
};

}  // namespace

int KeyCode(int qtKey) {
    for (const KeyRun& r : kKeys)
        if (qtKey >= r.qtFirst && qtKey <= r.qtLast) return r.codeFirst + (qtKey - r.qtFirst);
    return 0;
}

int KeyCode(const QKeyEvent* e) {
    if (!e) return 0;
    const int code = KeyCode(e->key());
    if (code != 0) return code;
    // With Shift held, Qt names the symbol ("!") where the program wants the
    // digit key; X's key codes 10 to 19 are the digit row 1..9, 0.
    const quint32 scan = e->nativeScanCode();
    if (scan >= 10 && scan <= 19) return scan == 19 ? '0' : int('1' + (scan - 10));
    return 0;
}

int ButtonNumber(Qt::MouseButtons b) {
    int n = 0;
    if (b & Qt::LeftButton) n |= 1;
    if (b & Qt::RightButton) n |= 2;
    if (b & Qt::MiddleButton) n |= 4;
    return n;
}

int ShiftState(Qt::KeyboardModifiers modifiers) {
    int shift = 0;
    if (modifiers & Qt::ShiftModifier) shift |= shift::Shift;
    if (modifiers & Qt::ControlModifier) shift |= shift::Ctrl;
    if (modifiers & Qt::AltModifier) shift |= shift::Alt;
    return shift;
}

int QtKey(int keyCode) {
    for (const KeyRun& r : kKeys) {
        const int last = r.codeFirst + (r.qtLast - r.qtFirst);
        if (keyCode >= r.codeFirst && keyCode <= last) return r.qtFirst + (keyCode - r.codeFirst);
    }
    return 0;
}

Qt::KeyboardModifiers Modifiers(int shift) {
    Qt::KeyboardModifiers m;
    if (shift & shift::Shift) m |= Qt::ShiftModifier;
    if (shift & shift::Ctrl) m |= Qt::ControlModifier;
    if (shift & shift::Alt) m |= Qt::AltModifier;
    return m;
}

}  // namespace platform::ui
