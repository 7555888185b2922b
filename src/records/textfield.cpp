#include "records/textfield.h"

#include <QTextCursor>
#include <QTextDocument>

#include "platform/cp932.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Line and paragraph separators are the edit's own line breaks (Shift+Enter
// types one); they are read and stored as CR LF like any other.
bool IsLineBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// The body with '\n' between lines. toPlainText() would also make every
// no-break space a blank, which the record does not hold.
QString EditText(const QPlainTextEdit* plain) {
    QString text = plain->document()->toRawText();
    for (QChar& c : text)
        if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator) c = u'\n';
    return text;
}

// Bytes of a text as the edit holds it ('\n' between lines).
int ByteCount(const QString& text, bool multiLine) {
    int bytes = platform::Cp932ByteLength(text);
    if (multiLine) bytes += static_cast<int>(text.count(u'\n'));
    return bytes;
}

}  // namespace

// --- TextField ---------------------------------------------------------------

QWidget* TextField::widget() const {
    if (m_line) return m_line;
    return m_plain;
}

QString TextField::Text() const {
    if (m_line) return m_line->text();
    if (!m_plain) return {};
    QString text = EditText(m_plain);
    return text.replace(u'\n', kCrLf);
}

int TextField::Bytes() const {
    if (m_line) return platform::Cp932ByteLength(m_line->text());
    if (!m_plain) return 0;
    return ByteCount(EditText(m_plain), true);
}

// Like a classic text box, a box the program fills shows the start of
// its text.
void TextField::SetText(const QString& text) {
    if (m_limit) {
        m_limit->SetText(text);
    } else if (m_line) {
        m_line->setText(text);
    } else if (m_plain) {
        m_plain->setPlainText(text);
    }
    if (m_line) m_line->setCursorPosition(0);
}

void TextField::SetByteLimit(int bytes) {
    if (m_line)
        m_limit = new Cp932InputLimit(m_line, bytes);
    else if (m_plain)
        m_limit = new Cp932InputLimit(m_plain, bytes);
}

QString TextField::AsShown(const QString& text, bool multiLine) {
    if (!multiLine) return text;
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!IsLineBreak(text[i])) {
            shown += text[i];
            continue;
        }
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        shown += kCrLf;
    }
    return shown;
}

// --- Cp932InputLimit ---------------------------------------------------------

Cp932InputLimit::Cp932InputLimit(QLineEdit* line, int bytes)
    : QObject(line), m_line(line), m_bytes(bytes), m_last(line->text()) {
    connect(line, &QLineEdit::textChanged, this, &Cp932InputLimit::Changed);
}

Cp932InputLimit::Cp932InputLimit(QPlainTextEdit* plain, int bytes)
    : QObject(plain), m_plain(plain), m_bytes(bytes), m_last(EditText(plain)) {
    connect(plain, &QPlainTextEdit::textChanged, this, &Cp932InputLimit::Changed);
}

void Cp932InputLimit::SetText(const QString& text) {
    m_busy = true;
    if (m_line)
        m_line->setText(text);
    else
        m_plain->setPlainText(text);
    m_busy = false;
    m_last = Raw();
}

QString Cp932InputLimit::Raw() const {
    return m_line ? m_line->text() : EditText(m_plain);
}

void Cp932InputLimit::Changed() {
    if (m_busy) return;
    const bool multiLine = m_plain != nullptr;
    const QString now = Raw();
    const int nowBytes = ByteCount(now, multiLine);
    // A change that does not grow the text is always taken, also in a text
    // the program set beyond the limit.
    if (nowBytes <= m_bytes || nowBytes <= ByteCount(m_last, multiLine)) {
        m_last = now;
        return;
    }
    // The inserted part lies between what the old and the new text share at
    // their start and at their end.
    const qsizetype shared = std::min(now.size(), m_last.size());
    qsizetype start = 0;
    while (start < shared && now[start] == m_last[start]) ++start;
    if (start > 0 && start < now.size() && now[start].isLowSurrogate()) --start;
    qsizetype tail = 0;
    while (tail < shared - start && now[now.size() - 1 - tail] == m_last[m_last.size() - 1 - tail])
        ++tail;
    qsizetype end = now.size() - tail;
    if (end < now.size() && end > start && now[end].isLowSurrogate()) ++end;

    const QStringView view(now);
    int room = m_bytes - ByteCount(view.first(start).toString(), multiLine) -
               ByteCount(view.sliced(end).toString(), multiLine);
    qsizetype keep = start;
    while (keep < end) {
        const qsizetype step =
            (now[keep].isHighSurrogate() && keep + 1 < end && now[keep + 1].isLowSurrogate()) ? 2
                                                                                              : 1;
        const int bytes = ByteCount(view.sliced(keep, step).toString(), multiLine);
        if (bytes > room) break;
        room -= bytes;
        keep += step;
    }
    if (keep < end) Remove(keep, end);
    m_last = Raw();
}

void Cp932InputLimit::Remove(qsizetype from, qsizetype to) {
    m_busy = true;
    if (m_line) {
        m_line->setSelection(static_cast<int>(from), static_cast<int>(to - from));
        m_line->del();
    } else {
        QTextCursor cursor(m_plain->document());
        cursor.setPosition(static_cast<int>(from));
        cursor.setPosition(static_cast<int>(to), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    m_busy = false;
}
