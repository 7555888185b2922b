#include "platform/ui/forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <memory>

#include "platform/ui/accessibility.h"
#include "platform/ui/command.h"
#include "platform/ui/keys.h"
#include "platform/ui/responder.h"
#include "platform/ui/twips.h"

namespace platform::ui {

namespace {

std::vector<Form*> s_forms;             // load order
std::vector<QEventLoop*> s_modalLoops;  // innermost last
bool s_ending = false;
std::function<void()> s_endHook;
std::function<void(const QString&, const std::exception&)> s_unhandled;
// The key press a previewing window is delivering itself; it passes the
// filters untouched.
QEvent* s_delivering = nullptr;

}  // namespace

Form::Form(const QString& className, QWidget* parent)
    : QWidget(parent, Qt::Window), m_className(className) {
    setObjectName(className);
    InstallAccessibility();
}

// Also reached when a window is deleted without Unload (by its parent).
Form::~Form() {
    Forms::Unregister(this);
}

// Showing a window that was made without Forms::Load loads it first, as
// referring to a window did; an unloaded one stays gone.
void Form::Show() {
    if (!m_loaded && !m_discarded && !Forms::Ending()) Forms::Register(this);
    if (!m_loaded || Forms::Ending()) return;
    const bool hidden = !isVisible();
    show();
    if (hidden) KeepOnScreen(this);
    raise();
    activateWindow();
}

void Form::SetCaption(const QString& caption) {
    setWindowTitle(caption);
    // Qt names a window by its title but tells no one when the title
    // changes; a name set here is announced.
    setAccessibleName(caption);
}

void Form::ShowModal() {
    if (!m_loaded && !m_discarded && !Forms::Ending()) Forms::Register(this);
    if (!m_loaded || Forms::Ending()) return;
    QPointer<Form> self(this);
    m_shownModally = true;
    struct Reset {
        QPointer<Form>& form;
        ~Reset() {
            if (form) form->m_shownModally = false;
        }
    } reset{self};
    // The window's handlers are the command's while it waits for them.
    const CommandWait wait(this);
    if (Responder* r = Responder::current()) {
        r->runModal(this);
        return;
    }
    // Qt takes a new modality only when a window is shown, so a window that
    // is already on screen modeless is shown afresh.
    if (isVisible() && windowModality() != Qt::ApplicationModal) hide();
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    connect(this, &Form::unloaded, &loop, &QEventLoop::quit);
    s_modalLoops.push_back(&loop);
    Show();
    if (m_loaded) loop.exec(QEventLoop::DialogExec);
    // The window may be gone by now; only the loop is ours to touch.
    s_modalLoops.erase(std::find(s_modalLoops.begin(), s_modalLoops.end(), &loop));
}

bool Form::Unload() {
    if (!m_loaded) return true;
    if (m_unloading) return false;  // Unload from inside Form_Unload
    if (Forms::Ending()) {
        discard();
        return true;
    }
    m_unloading = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_unloading};
    int cancel = 0;
    Form_Unload(cancel);
    if (!m_loaded) return true;  // the handler ended the program
    if (cancel != 0) return false;
    discard();
    return true;
}

void Form::UnloadWithoutHandler() {
    if (m_loaded) discard();
}

void Form::discard() {
    m_loaded = false;
    m_discarded = true;
    Forms::Unregister(this);
    // close() rather than hide(), so that Qt ends the application when the
    // last window goes; closeEvent lets an unloaded window close.
    close();
    Q_EMIT unloaded();
    deleteLater();
}

void Form::SetKeyPreview(bool on) {
    m_keyPreview = on;
    watchKeys();
}

void Form::SetDefaultButton(QPushButton* button) {
    m_defaultButton = button;
    if (button) button->setDefault(true);
    watchKeys();
}

void Form::watchKeys() {
    const bool watch = m_keyPreview || m_defaultButton;
    if (watch == m_watchingKeys) return;
    m_watchingKeys = watch;
    // Filtering at the application sees a key before any child of the
    // window does, whichever child has the focus.
    if (watch)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool Form::pressDefaultButton(int keyCode) {
    if (keyCode != key::Return || !m_defaultButton) return false;
    auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
    QPushButton* button = focused && focused->window() == this ? focused : m_defaultButton.data();
    if (!button->isEnabled()) return false;
    button->click();
    return true;
}

void Form::closeEvent(QCloseEvent* event) {
    if (!m_loaded || Forms::Ending()) {
        event->accept();
        return;
    }
    // Asked for during another command's wait: the window stays, and is
    // closed once that command has ended.
    if (!MayRunNow(this)) {
        event->ignore();
        RunCommand(this, [self = QPointer<Form>(this)] {
            if (self) self->close();
        });
        return;
    }
    bool unloaded = false;
    try {
        unloaded = Unload();
    } catch (const std::exception& e) {
        Forms::ReportUnhandled(QStringLiteral("Form_Unload"), e);
    }
    // Unload has closed the window already when it went.
    event->setAccepted(unloaded);
}

bool Form::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || event == s_delivering)
        return QWidget::eventFilter(watched, event);
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || target->window() != this) return QWidget::eventFilter(watched, event);

    auto* key = static_cast<QKeyEvent*>(event);
    // A key that comes in during another command's wait is previewed once
    // that command has ended, as if pressed then.
    if (!MayRunNow(this)) {
        std::shared_ptr<QEvent> later(key->clone());
        RunCommand(this, [target = QPointer<QWidget>(target), later] {
            if (target) QCoreApplication::sendEvent(target, later.get());
        });
        event->accept();
        return true;
    }
    bool consumed = false;
    try {
        const int code = KeyCode(key);
        if (m_keyPreview) consumed = Form_KeyDown(code, ShiftState(key->modifiers()));
        if (!consumed) consumed = pressDefaultButton(code);
    } catch (const std::exception& e) {
        Forms::ReportUnhandled(QStringLiteral("Form_KeyDown"), e);
        consumed = true;
    }
    if (!consumed) {
        // Deliver the key now, with its propagation to the parents; left to
        // Qt, each parent a child passes an ignored key to would come
        // through this filter and preview the same key again.
        QEvent* outer = s_delivering;
        s_delivering = event;
        QApplication::instance()->notify(target, event);
        s_delivering = outer;
    }
    event->accept();
    return true;
}

std::vector<Form*> Forms::All() {
    return s_forms;
}

Form* Forms::Find(const QString& className) {
    for (Form* f : s_forms)
        if (f->className() == className) return f;
    return nullptr;
}

int Forms::Count() {
    return static_cast<int>(s_forms.size());
}

void Forms::Register(Form* form) {
    if (s_ending) {
        form->m_discarded = true;
        form->deleteLater();
        return;
    }
    s_forms.push_back(form);
    form->m_loaded = true;
    form->Form_Load();
}

void Forms::Unregister(Form* form) {
    form->m_loaded = false;
    s_forms.erase(std::remove(s_forms.begin(), s_forms.end(), form), s_forms.end());
}

void Forms::EndProgram() {
    if (s_ending) return;
    s_ending = true;
    DiscardDeferredCommands();
    for (QEventLoop* loop : s_modalLoops) loop->quit();
    for (Form* f : All()) f->discard();
    if (s_endHook)
        s_endHook();
    else
        QCoreApplication::exit(0);
}

void Forms::SetEndHook(std::function<void()> hook) {
    s_endHook = std::move(hook);
}

bool Forms::Ending() {
    return s_ending;
}

void Forms::DestroyAll() {
    DiscardDeferredCommands();
    for (QEventLoop* loop : s_modalLoops) loop->quit();
    // Guarded: deleting a window deletes the windows it owns as well.
    std::vector<QPointer<Form>> forms(s_forms.begin(), s_forms.end());
    for (const QPointer<Form>& f : forms)
        if (f) f->discard();
    for (const QPointer<Form>& f : forms) delete f.data();
    s_ending = false;
}

void Forms::SetUnhandledFailureHook(
    std::function<void(const QString& handler, const std::exception&)> hook) {
    s_unhandled = std::move(hook);
}

void Forms::ReportUnhandled(const QString& handler, const std::exception& e) {
    if (s_unhandled)
        s_unhandled(handler, e);
    else
        qCritical().noquote() << "unhandled failure in an event handler:" << e.what();
}

}  // namespace platform::ui
