/*
 * Passes every event delivery through WithHandler, labelled with the receiver and event type.
 */
#include "app/application.h"

#include <QMetaEnum>

#include "app/handler.h"

LorivexApplication::LorivexApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("LORIVEX"));
}

bool LorivexApplication::notify(QObject* receiver, QEvent* event) {
    bool result = false;
    // The location is built before delivery, since a handler may delete the receiver; result stays
    // false unless delivery returns.
    WithHandler(LocationOf(receiver, event),
                [&] { result = QApplication::notify(receiver, event); });
    return result;
}

QString LorivexApplication::LocationOf(const QObject* receiver, const QEvent* event) {
    QString name = receiver ? receiver->objectName() : QString();
    if (name.isEmpty() && receiver) name = QString::fromLatin1(receiver->metaObject()->className());
    // A null event gives "None"; a type without an enum key gives "Event", as in "txtFind_Event".
    const char* type = QMetaEnum::fromType<QEvent::Type>().valueToKey(event ? event->type() : 0);
    return name + QLatin1Char('_') + (type ? QString::fromLatin1(type) : QStringLiteral("Event"));
}
