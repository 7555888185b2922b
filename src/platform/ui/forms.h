#pragma once
// The windows of the program and the registry of loaded windows.
//
// Every window derives from Form. A loaded window is registered in load order
// under its class name; Unload runs the cancellable Form_Unload handler and
// then destroys the window. ShowModal makes the caller wait until the window
// is unloaded (under a Responder the scripted action runs instead).

#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

class QPushButton;

namespace platform::ui {

class Form : public QWidget {
    Q_OBJECT
public:
    // className is the window's name in the program ("frmMainMenu"); it also
    // becomes the Qt object name.
    explicit Form(const QString& className, QWidget* parent = nullptr);
    ~Form() override;

    const QString& className() const { return m_className; }

    // Shows without waiting.
    void Show();
    // Shows modally; returns once the window is unloaded.
    void ShowModal();
    // Runs Form_Unload; when it does not cancel, hides and destroys the
    // window (deferred) and removes it from the registry. Returns true when
    // the window was unloaded.
    bool Unload();
    bool isLoaded() const { return m_loaded; }
    // Unloads without asking Form_Unload (the program's End, a scripted
    // modal window left open, test teardown).
    void UnloadWithoutHandler();

    // The caption is also the name assistive technology reads for the window,
    // and it follows each new caption.
    void SetCaption(const QString& caption);
    QString Caption() const { return windowTitle(); }
    // While ShowModal waits for the window (also under a Responder).
    bool ShownModally() const { return m_shownModally || windowModality() != Qt::NonModal; }

    // Key preview: the window sees key presses before its controls do
    // (Form_KeyDown receives them first, with the program's key numbers).
    void SetKeyPreview(bool on);
    bool KeyPreview() const { return m_keyPreview; }

    // The default button: Enter anywhere in the window presses it, once; a
    // focused push button takes Enter itself, as in a dialog. Form_KeyDown
    // sees the key first when key preview is on. Qt's own default button
    // works only inside a QDialog.
    void SetDefaultButton(QPushButton* button);

Q_SIGNALS:
    void unloaded();

protected:
    // Called once by Forms::Load after construction.
    virtual void Form_Load() {}
    // Set cancel to non-zero to keep the window.
    virtual void Form_Unload(int& cancel) {}
    // Key preview handler; return true to consume the key.
    virtual bool Form_KeyDown(int keyCode, int shift) { return false; }

    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class Forms;
    void discard();
    void watchKeys();
    bool pressDefaultButton(int keyCode);
    QString m_className;
    bool m_loaded = false;
    bool m_keyPreview = false;
    QPointer<QPushButton> m_defaultButton;
    bool m_watchingKeys = false;
    bool m_unloading = false;
    bool m_discarded = false;
    bool m_shownModally = false;
};

class Forms {
public:
    // Loads a window: constructs it, registers it and runs Form_Load.
    template <class T, class... Args>
    static T* Load(Args&&... args) {
        auto* form = new T(std::forward<Args>(args)...);
        Register(form);
        return form;
    }
    // The single instance of a window class, loaded on first use.
    template <class T>
    static T* Instance() {
        // The exact class: a window class derived from T is another window.
        for (Form* f : All())
            if (f->metaObject() == &T::staticMetaObject) return static_cast<T*>(f);
        return Load<T>();
    }
    // The loaded windows in load order.
    static std::vector<Form*> All();
    static Form* Find(const QString& className);
    static int Count();

    // Ends the whole program at once: every window goes without any further
    // question and no Form_Unload runs. Tests observe it through the hook
    // instead of the program exiting.
    static void EndProgram();
    static void SetEndHook(std::function<void()> hook);
    static bool Ending();

    // Unloads and deletes every window at once without running Form_Unload,
    // and leaves the ending state (test teardown).
    static void DestroyAll();

    // What a handler called from an event (Form_Unload from the close box,
    // Form_KeyDown from key preview) lets through goes here rather than into
    // Qt's event loop; without one it is logged.
    static void SetUnhandledFailureHook(
        std::function<void(const QString& handler, const std::exception&)> hook);
    static void ReportUnhandled(const QString& handler, const std::exception& e);

private:
    friend class Form;
    static void Register(Form* form);
    static void Unregister(Form* form);
};

}  // namespace platform::ui
