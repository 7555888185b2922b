/*
 * Drives a MatchMarks object from a search box. Editing the text marks its matches anew, while
 * Enter and the buttons step through them. Open notes which widget had the focus, and Close clears
 * the marks and hands the focus back. The bar starts hidden and does not own the marks: it keeps a
 * plain pointer, so the MatchMarks object must be there for as long as the bar is used.
 */
#include "records/findbar.h"

#include <QKeyEvent>

#include "app/handler.h"
#include "platform/ui/controls.h"
#include "records/matchmarks.h"

FindBar::FindBar(MatchMarks* marks, QWidget* parent) : QToolBar(parent), m_marks(marks) {
    setObjectName(QStringLiteral("FindBar"));
    // A tool bar is read by its title.
    setWindowTitle(QStringLiteral("検索バー"));
    setAccessibleName(windowTitle());
    setMovable(false);
    setFloatable(false);

    txtFind = new QLineEdit(this);
    platform::ui::Describe(txtFind, "txtFind", QStringLiteral("検索文字列"));
    txtFind->setPlaceholderText(QStringLiteral("検索文字列"));
    addWidget(txtFind);
    cmdPrevious = addAction(QStringLiteral("前へ"));
    cmdPrevious->setObjectName(QStringLiteral("cmdPrevious"));
    cmdPrevious->setToolTip(QStringLiteral("前の該当箇所 (Shift+F3)"));
    cmdNext = addAction(QStringLiteral("次へ"));
    cmdNext->setObjectName(QStringLiteral("cmdNext"));
    cmdNext->setToolTip(QStringLiteral("次の該当箇所 (F3)"));
    cmdClose = addAction(QStringLiteral("閉じる"));
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setToolTip(QStringLiteral("検索バーを閉じる (Esc)"));

    // textEdited reports the user's typing but not setText, so filling the box in Open starts no
    // new search. The fold in force is passed back, so typing changes the pattern alone.
    connect(txtFind, &QLineEdit::textEdited, this,
            Guard(this, QStringLiteral("txtFind_Change"),
                  [this](const QString& text) { m_marks->Show(text, m_marks->Fold()); }));
    ConnectClick(cmdNext, "cmdNext_Click", m_marks, &MatchMarks::Next);
    ConnectClick(cmdPrevious, "cmdPrevious_Click", m_marks, &MatchMarks::Previous);
    ConnectClick(cmdClose, "cmdClose_Click", this, &FindBar::Close);
    new platform::ui::EventHook(txtFind, [this](QEvent* event) {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            WithHandler(QStringLiteral("txtFind_KeyDown"), [&] {
                if (key->modifiers() & Qt::ShiftModifier)
                    m_marks->Previous();
                else
                    m_marks->Next();
            });
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            WithHandler(QStringLiteral("txtFind_KeyDown"), [&] { Close(); });
            return true;
        }
        return false;
    });
    hide();
}

void FindBar::Open() {
    QWidget* focus = window()->focusWidget();
    // Focus already inside the bar is not recorded: a second Open would otherwise make Close
    // return it to the bar itself.
    if (focus && !isAncestorOf(focus)) m_returnFocus = focus;
    if (txtFind->text().isEmpty()) txtFind->setText(m_marks->Pattern());
    show();
    txtFind->setFocus(Qt::ShortcutFocusReason);
    txtFind->selectAll();
}

void FindBar::Close() {
    // Read before hide(), which takes the focus away from the bar's children. m_returnFocus
    // becomes null by itself when its widget is destroyed.
    const bool hadFocus = isAncestorOf(window()->focusWidget());
    hide();
    m_marks->Clear();
    if (hadFocus && m_returnFocus) m_returnFocus->setFocus();
}
