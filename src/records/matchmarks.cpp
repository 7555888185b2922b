/*
 * Finds a pattern in a record window's name and body, marks the places and moves a selection
 * through them. Show, or a step taken without marks, runs Mark, which fills m_places with the
 * name's places before the body's; MakeCurrent then selects one of them, and statusChanged reports
 * the position. m_current is an index into m_places, or -1 for none. An edit empties the list,
 * because its offsets no longer fit the text, but m_pattern stays, so the next step can search
 * again.
 */
#include "records/matchmarks.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QTextCharFormat>
#include <QTextCursor>

#include "platform/ui/controls.h"

using platform::db::TextSpan;

namespace {

// Dark text on a light yellow whatever the theme, so that a mark reads as
// one in a dark palette too; the current place is the selection.
QTextCharFormat MarkFormat() {
    QTextCharFormat format;
    format.setBackground(QColor(0xFF, 0xE0, 0x5C));
    format.setForeground(QColor(Qt::black));
    return format;
}

// The anchor goes to the start and the caret to the end: a span at 4 of length 3 gives anchor 4
// and caret 7.
QTextCursor Selecting(QTextDocument* document, const TextSpan& span) {
    QTextCursor cursor(document);
    cursor.setPosition(int(span.start));
    cursor.setPosition(int(span.start + span.length), QTextCursor::KeepAnchor);
    return cursor;
}

}  // namespace

MatchMarks::MatchMarks(const TextField& name, const TextField& body, QObject* parent)
    : QObject(parent), m_name(name), m_body(body) {
    connect(m_name.line(), &QLineEdit::textChanged, this, &MatchMarks::Edited);
    connect(m_body.plain(), &QPlainTextEdit::textChanged, this, &MatchMarks::Edited);
    // Only watches the input method: returning false leaves the event to the box. Text being
    // composed sets m_composing, and an empty preedit string clears it.
    new platform::ui::EventHook(m_name.line(), [this](QEvent* event) {
        if (event->type() == QEvent::InputMethod)
            m_composing = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
        return false;
    });
}

void MatchMarks::Show(const QString& pattern, platform::db::FoldOptions fold) {
    m_pattern = pattern;
    m_fold = fold;
    if (pattern.isEmpty()) {
        Clear();
        return;
    }
    Mark();
    MakeCurrent(m_places.empty() ? -1 : 0);
    Q_EMIT statusChanged(StatusText());
}

void MatchMarks::Next() {
    Step(1);
}

void MatchMarks::Previous() {
    Step(-1);
}

void MatchMarks::Clear() {
    // Remembered before the reset, so that listeners hear of marks going away only when there were
    // some.
    const bool wasMarked = m_marked;
    m_places.clear();
    m_current = -1;
    m_marked = false;
    SetNameFormats({});
    if (!m_body.plain()->extraSelections().isEmpty()) m_body.plain()->setExtraSelections({});
    if (wasMarked) Q_EMIT statusChanged(QString());
}

QString MatchMarks::StatusText() const {
    if (!m_marked) return QString();
    if (m_places.empty()) return QStringLiteral("見つかりません");
    // m_current counts from 0 and the text from 1: index 2 of 17 places reads 3/17.
    return QStringLiteral("%1/%2件目").arg(m_current + 1).arg(m_places.size());
}

void MatchMarks::Mark() {
    const std::vector<TextSpan> inName =
        platform::db::FindLikeMatches(m_name.line()->text(), m_pattern, m_fold);
    QPlainTextEdit* body = m_body.plain();
    // toPlainText has one character for each paragraph break, as the document has, so these
    // offsets serve directly as cursor positions in Selecting.
    const std::vector<TextSpan> inBody =
        platform::db::FindLikeMatches(body->toPlainText(), m_pattern, m_fold);
    m_places.clear();
    m_places.reserve(inName.size() + inBody.size());
    for (const TextSpan& span : inName) m_places.push_back({0, span});
    for (const TextSpan& span : inBody) m_places.push_back({1, span});

    SetNameFormats(inName);
    const QTextCharFormat format = MarkFormat();
    QList<QTextEdit::ExtraSelection> marks;
    marks.reserve(qsizetype(inBody.size()));
    for (const TextSpan& span : inBody)
        marks.push_back({Selecting(body->document(), span), format});
    body->setExtraSelections(marks);
    // Set even when nothing matched: StatusText can then say so, and further steps don't search
    // the same text again.
    m_marked = true;
}

// A line edit draws the formats of its input method's text: given with no
// text to compose, they mark the box's own text and change none of it.
void MatchMarks::SetNameFormats(const std::vector<TextSpan>& spans) {
    // An event sent while the user composes would replace the unfinished text. With nothing to
    // draw and nothing drawn before, there is no need for one.
    if (m_composing || (spans.empty() && !m_nameFormatted)) return;
    QLineEdit* name = m_name.line();
    const QTextCharFormat format = MarkFormat();
    QList<QInputMethodEvent::Attribute> attributes;
    // The line edit counts a format's start from its cursor, so the cursor position is subtracted:
    // a match at 2 with the cursor at 5 is given as -3.
    for (const TextSpan& span : spans)
        attributes.push_back({QInputMethodEvent::TextFormat,
                              int(span.start) - name->cursorPosition(), int(span.length), format});
    QInputMethodEvent event(QString(), attributes);
    QCoreApplication::sendEvent(name, &event);
    m_nameFormatted = !spans.empty();
}

void MatchMarks::Step(int direction) {
    if (m_pattern.isEmpty()) return;
    int index = -1;
    // Taken before Mark may refill the list, and used only in the branch where marks already
    // stand.
    const int count = Count();
    if (!m_marked) {
        Mark();
        index = FromCursor(direction);
    } else if (count > 0) {
        // Adding count keeps the remainder from going negative: with 3 places, going back from 0
        // gives (0 - 1 + 3) % 3 = 2.
        index = m_current < 0 ? (direction > 0 ? 0 : count - 1)
                              : (m_current + direction + count) % count;
    }
    MakeCurrent(index);
    Q_EMIT statusChanged(StatusText());
}

int MatchMarks::FromCursor(int direction) const {
    const int count = Count();
    if (count == 0) return -1;
    const QWidget* focus = m_name.widget()->window()->focusWidget();
    int box = -1;
    qsizetype caret = 0;
    if (focus == m_name.widget()) {
        box = 0;
        caret = m_name.line()->cursorPosition();
    } else if (focus == m_body.widget()) {
        box = 1;
        caret = m_body.plain()->textCursor().position();
    }
    // With the focus elsewhere, such as in a find bar, there is no caret to start from, so the
    // step begins at the first or the last place.
    if (box < 0) return direction > 0 ? 0 : count - 1;
    if (direction > 0) {
        for (int i = 0; i < count; ++i) {
            const Place& p = m_places[std::size_t(i)];
            // With the caret at 10 in the body and places at 4 and 12, this picks 12. From the
            // name, the body's places all count as later.
            if (p.box > box || (p.box == box && p.span.start >= caret)) return i;
        }
        return 0;
    }
    for (int i = count - 1; i >= 0; --i) {
        const Place& p = m_places[std::size_t(i)];
        // A place must end at or before the caret, so one the caret stands inside is passed over
        // in both directions.
        if (p.box < box || (p.box == box && p.span.start + p.span.length <= caret)) return i;
    }
    return count - 1;
}

// The current place is selected, scrolled into view, and takes the focus
// when the focus is in the boxes (not, say, in the find bar).
void MatchMarks::MakeCurrent(int index) {
    m_current = index;
    if (index < 0) return;
    const Place& place = m_places[std::size_t(index)];
    QLineEdit* name = m_name.line();
    QPlainTextEdit* body = m_body.plain();
    const QWidget* focus = name->window()->focusWidget();
    // Worked out before any setFocus below, which would change the answer.
    const bool follow = !focus || focus == name || focus == body;
    if (place.box == 0) {
        QTextCursor cursor = body->textCursor();
        // The other box gives up its selection, so that just one place looks current.
        if (cursor.hasSelection()) {
            cursor.clearSelection();
            body->setTextCursor(cursor);
        }
        if (follow) name->setFocus();
        name->setSelection(int(place.span.start), int(place.span.length));
    } else {
        name->deselect();
        if (follow) body->setFocus();
        // Moving the cursor doesn't emit textChanged, so visiting a place doesn't count as an edit
        // and the marks stay.
        body->setTextCursor(Selecting(body->document(), place.span));
        body->ensureCursorVisible();
    }
}

void MatchMarks::Edited() {
    // Text set by the program emits textChanged too, so refilling the boxes with other text also
    // drops the marks.
    if (m_marked) Clear();
}
