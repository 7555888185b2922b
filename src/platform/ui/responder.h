#pragma once
// The scripted responder: while one is installed, every message box, input
// box, file dialog and modally shown window is answered from its script and
// recorded, so flows run headless. A box nobody scripted is reported through
// the failure hook (tests turn it into a failed test) and answered with
// Cancel / an empty text, so nothing ever waits for a person.

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <vector>

class QWidget;

namespace platform::ui {

class Form;

struct BoxRecord {
    enum class Kind { MsgBox, InputBox, OpenDialog, SaveDialog, ModalForm, FolderDialog };
    Kind kind;
    QString text;         // message or prompt; for a file dialog its filter; for a form its class
    QString title;        // as shown (a box without a title shows the application title)
    int buttons = 0;      // MsgBox: style & mb::ButtonsMask
    int icon = 0;         // MsgBox: style & mb::IconMask
    QString defaultText;  // InputBox default; file dialog initial folder
    int flags = 0;        // file dialog flags
    QString fileName;     // file dialog: the file name it opens with
};

class Responder {
public:
    Responder();
    ~Responder();  // uninstalls itself
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    // Answers, used in the order given, each for the next box of its kind.
    void answerMsgBox(int answer);
    void answerInputBox(const QString& text);
    void answerFileDialog(const QString& path);  // "" = Cancel; also a folder dialog's
    // What to do when a window of this class is shown modally. The action
    // runs while the caller waits and must unload the window; one still
    // loaded afterwards is reported and unloaded. The action stays for every
    // later modal show of that class.
    void onModal(const QString& className, std::function<void(Form*)> action);

    const std::vector<BoxRecord>& records() const { return m_records; }
    // Only the message boxes, for the common assertions.
    std::vector<BoxRecord> msgBoxes() const;
    void clearRecords() { m_records.clear(); }
    // Answers given but never used; a test may assert this is empty.
    QStringList unusedAnswers() const;

    // Called with a description of every problem (unscripted box, window left
    // open). Tests install one that fails the test.
    static void setFailureHook(std::function<void(const QString&)> hook);
    // Asked at every box and modal window: a non-empty answer names a state
    // in which no box may be shown, and is reported through the failure hook.
    static void setBoxCheck(std::function<QString()> check);

    static Responder* current();
    // While the action of a scripted modal window runs: the windows are not
    // to run their events behind the script's back.
    static bool answeringModal();

    // For the dialog functions.
    int takeMsgBox(const BoxRecord& record);
    QString takeInputBox(const BoxRecord& record);
    QString takeFileDialog(const BoxRecord& record);
    bool runModal(Form* form);  // false when no action is scripted for its class
    static void fail(const QString& problem);
    void check(const BoxRecord& record);

private:
    std::deque<int> m_msgAnswers;
    std::deque<QString> m_inputAnswers;
    std::deque<QString> m_fileAnswers;
    std::map<QString, std::function<void(Form*)>> m_modal;
    std::vector<BoxRecord> m_records;
    Responder* m_previous = nullptr;
};

}  // namespace platform::ui
