#pragma once
// The find bar of a record window (Ctrl+F): typing marks the places of the
// text in the window's name and body; Enter and F3 go to the next one,
// Shift+Enter and Shift+F3 to the previous one, Esc closes the bar and takes
// the marks away.

#include <QAction>
#include <QLineEdit>
#include <QPointer>
#include <QToolBar>

class MatchMarks;

class FindBar : public QToolBar {
    Q_OBJECT
public:
    FindBar(MatchMarks* marks, QWidget* parent);

    QLineEdit* txtFind;
    QAction* cmdNext;
    QAction* cmdPrevious;
    QAction* cmdClose;

    // Shows the bar with the last search text selected, the focus in it.
    void Open();
    // Hides it, takes the marks away and gives the focus back.
    void Close();

private:
    MatchMarks* m_marks;
    QPointer<QWidget> m_returnFocus;
};
