/*
 * Answers message boxes, input boxes, file dialogs and modal windows from a script, and reports
 * what the script does not cover. Each take function first records the box through check(), then
 * removes the front answer of its own queue, or reports the box and returns a cancelling value
 * when that queue is empty. runModal() looks up an action by class name instead and keeps it for
 * later shows. Constructing a responder makes it the current one and destroying it brings back its
 * predecessor, so responders nest like a stack. That pointer, the modal depth and both hooks are
 * shared by the whole process.
 */
#include "platform/ui/responder.h"

#include <QDebug>
#include <QPointer>

#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"

namespace platform::ui {

namespace {

Responder* s_current = nullptr;
// A count rather than a flag, because an action may itself open a modal window: the depth goes 1,
// 2, 1, and answeringModal() stays true until the outer action has ended.
int s_modalDepth = 0;

// Built at the first call, so the hook can be set even while other static objects are being
// initialized.
std::function<void(const QString&)>& FailureHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

std::function<QString()>& BoxCheck() {
    static std::function<QString()> check;
    return check;
}

bool IsButtonOf(int answer, int buttons) {
    switch (buttons) {
        case mb::OKOnly:
            return answer == mb::OK;
        case mb::OKCancel:
            return answer == mb::OK || answer == mb::Cancel;
        case mb::YesNoCancel:
            return answer == mb::Yes || answer == mb::No || answer == mb::Cancel;
        case mb::YesNo:
            return answer == mb::Yes || answer == mb::No;
        default:
            return true;  // styles the program does not use are not checked
    }
}

}  // namespace

Responder::Responder() : m_previous(s_current) {
    s_current = this;
}

Responder::~Responder() {
    // Responders are expected to go in the reverse order of their construction: only the innermost
    // one moves the current pointer back.
    if (s_current == this) s_current = m_previous;
}

void Responder::answerMsgBox(int answer) {
    m_msgAnswers.push_back(answer);
}
void Responder::answerInputBox(const QString& text) {
    m_inputAnswers.push_back(text);
}
void Responder::answerFileDialog(const QString& path) {
    m_fileAnswers.push_back(path);
}

void Responder::onModal(const QString& className, std::function<void(Form*)> action) {
    // A second action for the same class replaces the first.
    m_modal[className] = std::move(action);
}

std::vector<BoxRecord> Responder::msgBoxes() const {
    std::vector<BoxRecord> boxes;
    for (const BoxRecord& r : m_records)
        if (r.kind == BoxRecord::Kind::MsgBox) boxes.push_back(r);
    return boxes;
}

QStringList Responder::unusedAnswers() const {
    QStringList unused;
    for (int a : m_msgAnswers) unused << QStringLiteral("MsgBox %1").arg(a);
    for (const QString& t : m_inputAnswers) unused << QStringLiteral("InputBox \"%1\"").arg(t);
    for (const QString& p : m_fileAnswers) unused << QStringLiteral("FileDialog \"%1\"").arg(p);
    return unused;
}

void Responder::setFailureHook(std::function<void(const QString&)> hook) {
    FailureHook() = std::move(hook);
}

void Responder::setBoxCheck(std::function<QString()> check) {
    BoxCheck() = std::move(check);
}

void Responder::check(const BoxRecord& record) {
    // Recorded before the check runs, so a box that is reported still appears in records(). A
    // report does not stop the caller, which goes on to answer the box.
    m_records.push_back(record);
    if (!BoxCheck()) return;
    if (const QString problem = BoxCheck()(); !problem.isEmpty())
        fail(QStringLiteral("%1: %2 / %3").arg(problem, record.text, record.title));
}

bool Responder::answeringModal() {
    return s_modalDepth > 0;
}

Responder* Responder::current() {
    return s_current;
}

void Responder::fail(const QString& problem) {
    if (FailureHook())
        FailureHook()(problem);
    else
        qWarning().noquote() << problem;
}

int Responder::takeMsgBox(const BoxRecord& record) {
    check(record);
    if (m_msgAnswers.empty()) {
        fail(QStringLiteral("unscripted message box: %1 / %2").arg(record.text, record.title));
        // The cancelling answer depends on which buttons the box has, so the caller gets a value
        // it can handle.
        return mb::CancelAnswer(record.buttons);
    }
    const int answer = m_msgAnswers.front();
    m_msgAnswers.pop_front();
    // A scripted answer the box has no button for is a mistake in the script
    // or a box of the wrong kind.
    if (!IsButtonOf(answer, record.buttons))
        fail(QStringLiteral("answer %1 is not a button of message box: %2 / %3")
                 .arg(answer)
                 .arg(record.text, record.title));
    // An answer reported as a mismatch is still returned, and it is used up like any other.
    return answer;
}

QString Responder::takeInputBox(const BoxRecord& record) {
    check(record);
    if (m_inputAnswers.empty()) {
        fail(QStringLiteral("unscripted input box: %1 / %2").arg(record.text, record.title));
        return {};
    }
    QString text = m_inputAnswers.front();
    m_inputAnswers.pop_front();
    return text;
}

QString Responder::takeFileDialog(const BoxRecord& record) {
    check(record);
    if (m_fileAnswers.empty()) {
        fail(QStringLiteral("unscripted file dialog: %1 / %2").arg(record.text, record.title));
        return {};
    }
    QString path = m_fileAnswers.front();
    m_fileAnswers.pop_front();
    return path;
}

bool Responder::runModal(Form* form) {
    const BoxRecord rec{
        BoxRecord::Kind::ModalForm, form->className(), form->Caption(), 0, 0, {}, 0, {}};
    check(rec);
    const auto it = m_modal.find(form->className());
    if (it == m_modal.end()) {
        fail(QStringLiteral("unscripted modal window: %1").arg(form->className()));
        // Without an action nothing would ever close the window, so it is unloaded here before it
        // is shown.
        form->UnloadWithoutHandler();
        return false;
    }
    // The action may delete the form. The guard then turns null, and the class name is copied now
    // because the report below may not ask the form for it.
    QPointer<Form> guard(form);
    const QString className = form->className();
    form->Show();
    // A copy: the action may script further windows, which changes the map.
    const std::function<void(Form*)> action = it->second;
    // Lowered by the destructor, so the depth is right again even when the action throws.
    struct Depth {
        Depth() { ++s_modalDepth; }
        ~Depth() { --s_modalDepth; }
    } depth;
    action(form);
    if (guard && guard->isLoaded()) {
        fail(QStringLiteral("modal window left open: %1").arg(className));
        guard->UnloadWithoutHandler();
    }
    // True says that an action was found and run, also when the window had to be closed for it.
    return true;
}

}  // namespace platform::ui
