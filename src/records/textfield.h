#pragma once
// One text box of a record window: the name and the Object_ID are one-line
// edits, the body a multi-line edit. The program reads and writes the body's
// line breaks as CR LF, the way the texts are stored and counted.

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>

class Cp932InputLimit;

class TextField {
public:
    TextField() = default;
    explicit TextField(QLineEdit* line) : m_line(line) {}
    explicit TextField(QPlainTextEdit* plain) : m_plain(plain) {}

    QWidget* widget() const;
    QLineEdit* line() const { return m_line; }
    QPlainTextEdit* plain() const { return m_plain; }

    QString Text() const;
    // CP932 bytes of Text(), without building it.
    int Bytes() const;
    // Text set by the program is never cut to the byte limit.
    void SetText(const QString& text);
    // Typed or pasted input beyond this many CP932 bytes is refused: only as
    // much of it goes in as fits.
    void SetByteLimit(int bytes);

    // The text as this box would show it (line breaks made CR LF), so that a
    // stored text compares equal to the box that shows it.
    static QString AsShown(const QString& text, bool multiLine);

private:
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_plain = nullptr;
    Cp932InputLimit* m_limit = nullptr;  // owned by the widget
};

// Keeps an edit within a number of CP932 bytes by removing the part of each
// change that does not fit. A line break of a multi-line edit counts 2 (CR LF).
class Cp932InputLimit : public QObject {
    Q_OBJECT
public:
    Cp932InputLimit(QLineEdit* line, int bytes);
    Cp932InputLimit(QPlainTextEdit* plain, int bytes);

    // Sets the text without the limit; later input is measured against it.
    void SetText(const QString& text);

private:
    void Changed();
    QString Raw() const;
    void Remove(qsizetype from, qsizetype to);

    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_plain = nullptr;
    int m_bytes;
    QString m_last;
    bool m_busy = false;
};
