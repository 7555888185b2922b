#pragma once
// The program's QApplication. Its notify() is the last guard between the
// program and Qt's event loop: a failure that an event handler lets through
// is reported under the receiver's name and the program keeps running.

#include <QApplication>

class LorivexApplication : public QApplication {
    Q_OBJECT
public:
    LorivexApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Japanese for Qt's own words; false when the catalogue is not installed.
    static bool InstallJapaneseQtWords(QCoreApplication* app);

    // "lsvData_KeyPress": the receiver's name and the event, as a location.
    static QString LocationOf(const QObject* receiver, const QEvent* event);
};
