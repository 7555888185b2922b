#pragma once
// The places of a search text in the name and body of a record window,
// marked where they stand and visited one at a time. The marks are drawn over
// the text, never into it: the boxes' texts, and so the window's unsaved
// state, stay as they are. An edit of either box takes the marks away; the
// next step marks the text as it is then.

#include <QObject>
#include <QString>
#include <array>
#include <vector>

#include "platform/db/criteria.h"
#include "records/textfield.h"

class MatchMarks : public QObject {
    Q_OBJECT
public:
    // The boxes in the order their places are counted: a one-line box
    // (the name) and a multi-line one (the body).
    MatchMarks(const TextField& name, const TextField& body, QObject* parent);

    // Marks every place of the pattern and makes the first the current one.
    void Show(const QString& pattern, platform::db::FoldOptions fold);
    // The next and the previous place, wrapping around. After an edit took
    // the marks away, the text is marked anew and the step goes from the
    // cursor of the box that has the focus.
    void Next();
    void Previous();
    // Takes the marks away; the pattern stays for the next step.
    void Clear();

    const QString& Pattern() const { return m_pattern; }
    platform::db::FoldOptions Fold() const { return m_fold; }
    int Count() const { return int(m_places.size()); }
    // "3/17件目"; "見つかりません" when nothing matched; empty with no marks.
    QString StatusText() const;

Q_SIGNALS:
    void statusChanged(const QString& text);

private:
    struct Place {
        int box;  // 0 the name, 1 the body
        platform::db::TextSpan span;
    };
    void Mark();
    void Step(int direction);
    void MakeCurrent(int index);
    void SetNameFormats(const std::vector<platform::db::TextSpan>& spans);
    // The place the cursor stands at or before (direction 1) or after (-1).
    int FromCursor(int direction) const;
    void Edited();

    TextField m_name;
    TextField m_body;
    QString m_pattern;
    platform::db::FoldOptions m_fold;
    std::vector<Place> m_places;
    int m_current = -1;
    bool m_marked = false;
    // While the input method composes in the name, its own formats are shown
    // there, and the box is left alone.
    bool m_composing = false;
    bool m_nameFormatted = false;
};
