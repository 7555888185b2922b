#pragma once
// The calling convention of the program. A procedure with a handler states
// its location name once:
//
//     bool ok = false;
//     WithHandler("OpenDbFile", [&] { ...; ok = true; });
//     return ok;
//
// A failure anywhere in the body skips the rest of it and is reported through
// ReportError under that name; the procedure then returns whatever result it
// had set. A procedure without a handler simply lets the failure pass.

#include <QAbstractButton>
#include <QAction>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>

#include "platform/failure.h"
#include "platform/ui/command.h"

// Runs the body; a failure is reported under the location name. Returns true
// when the body completed. Inside an open transaction the failure is not
// reported here but passed on, so that the command rolls back before the
// one report (under this location name) is shown.
bool WithHandler(const QString& location, const std::function<void()>& body);

// As WithHandler, but shows the short failure message with the given title
// instead of the full report.
bool WithShortHandler(const QString& title, const std::function<void()>& body);

// Runs the body and ignores any failure (steps the program skips on failure);
// inside an open transaction the failure is passed on, as WithHandler does.
void IgnoringFailures(const std::function<void()>& body);

// Wraps an event handler of owner's window so that nothing it lets through
// reaches Qt's event loop: the failure is reported under the handler's name
// and the program keeps running. The handler is a command: one that comes
// in while another command waits runs once that one has ended
// (platform/ui/command.h), with the arguments it came with. For connect():
//     connect(mnuFileNew, &QAction::triggered, this,
//             Guard(this, "mnuFileNew_Click", [this] { ... }));
template <class F>
auto Guard(const QObject* owner, QString location, F body) {
    return [owner = QPointer<const QObject>(owner), location = std::move(location),
            body = std::move(body)](auto... args) {
        platform::ui::RunCommand(
            owner, [location, body, args...] { WithHandler(location, [&] { body(args...); }); });
    };
}

// A menu item's or a button's handler, guarded under its name: runs
// owner->*handler when the item is chosen or the button clicked.
template <class Owner, class Base, class R>
void ConnectClick(QAction* action, const char* name, Owner* owner, R (Base::*handler)()) {
    QObject::connect(
        action, &QAction::triggered, owner,
        Guard(owner, QString::fromLatin1(name), [owner, handler](bool) { (owner->*handler)(); }));
}
template <class Owner, class Base, class R>
void ConnectClick(QAbstractButton* button, const char* name, Owner* owner, R (Base::*handler)()) {
    QObject::connect(
        button, &QAbstractButton::clicked, owner,
        Guard(owner, QString::fromLatin1(name), [owner, handler](bool) { (owner->*handler)(); }));
}
