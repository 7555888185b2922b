#pragma once
// Whether a window's controls can be seen: each control of the area the
// controls live in (the widget named "client", or the window itself when it
// lays its controls out directly) must lie wholly inside the part of that
// area that neither the menu bar nor the status bar covers, and inside the
// window; no text is cut, no two controls overlap, and the window lies on
// its screen.

#include <QAbstractItemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QRect>
#include <QScreen>
#include <QStatusBar>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QTreeView>
#include <QWidget>
#include <algorithm>

namespace testsupport {

inline QString Describe(const QRect& r) {
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// One line per control that lies partly or wholly outside the visible area,
// in window coordinates; empty when every control can be seen whole.
inline QStringList ControlsOutsideTheArea(const QWidget* window) {
    const QWidget* area = window->findChild<QWidget*>(QStringLiteral("client"));
    if (!area) area = window;
    QRect visible = QRect(area->mapTo(window, QPoint(0, 0)), area->size()) & window->rect();
    if (const auto* menu = window->findChild<QMenuBar*>())
        visible.setTop(std::max(visible.top(), menu->mapTo(window, QPoint(0, menu->height())).y()));
    if (const auto* status = window->findChild<QStatusBar*>())
        visible.setBottom(std::min(visible.bottom(), status->mapTo(window, QPoint(0, 0)).y() - 1));

    QStringList outside;
    for (const QWidget* control : area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<const QStatusBar*>(control) || qobject_cast<const QMenuBar*>(control) ||
            control->isWindow())
            continue;
        const QRect at(control->mapTo(window, QPoint(0, 0)), control->size());
        if (!visible.contains(at))
            outside << control->objectName() + QLatin1Char(' ') + Describe(at) +
                           QStringLiteral(" outside ") + Describe(visible);
    }
    return outside;
}

// The room a label gives its text and the width its text takes at the
// label's own font, as QLabel draws it: inside the frame, less the margins
// and the indent that a framed label keeps (half an "x").
inline int LabelTextWidth(const QLabel* label) {
    QString text = label->text();
    // A label with a buddy shows its mnemonic underlined, not its "&".
    if (label->buddy())
        text.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
            .remove(QLatin1Char('&'))
            .replace(QLatin1Char('\x01'), QLatin1Char('&'));
    const QFontMetrics metrics(label->font());
    int width = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        width = std::max(width, metrics.horizontalAdvance(line));
    return width;
}

inline int LabelRoom(const QLabel* label) {
    int indent = label->indent();
    if (indent < 0)
        indent = label->frameWidth() > 0
                     ? label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2
                     : 0;
    return label->contentsRect().width() - 2 * label->margin() - indent;
}

// Where a label's text lies, in the coordinates of its parent.
inline QRect LabelTextRect(const QLabel* label) {
    const QSize text(std::min(LabelTextWidth(label), LabelRoom(label)),
                     QFontMetrics(label->font()).height());
    const QRect inside = QStyle::alignedRect(label->layoutDirection(), label->alignment(), text,
                                             label->contentsRect());
    return inside.translated(label->pos());
}

// One line per text that a window cuts: a label or status panel whose text
// is wider than the room it has, a column header wider than its column, a
// list cell wider than the part of its column the list shows.
inline QStringList CutTexts(const QWidget* window) {
    QStringList cut;
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(window) || label->text().isEmpty() || label->wordWrap() ||
            !label->pixmap().isNull() || Qt::mightBeRichText(label->text()))
            continue;
        const int width = LabelTextWidth(label);
        const int room = LabelRoom(label);
        if (width > room)
            cut << QStringLiteral("%1 \"%2\": %3 px in %4")
                       .arg(label->objectName(), label->text())
                       .arg(width)
                       .arg(room);
    }
    for (const QTreeView* list : window->findChildren<QTreeView*>()) {
        if (!list->isVisibleTo(window) || !list->model()) continue;
        const QAbstractItemModel* model = list->model();
        const int margin =
            2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
        const QFontMetrics metrics(list->font());
        for (int column = 0; column < model->columnCount(); ++column) {
            if (list->isColumnHidden(column)) continue;
            const int room = list->columnWidth(column);
            const QString header = model->headerData(column, Qt::Horizontal).toString();
            if (!list->isHeaderHidden() && list->header()->sectionSizeHint(column) > room &&
                column < model->columnCount() - 1)
                cut << QStringLiteral("%1 column \"%2\": %3 px in %4")
                           .arg(list->objectName(), header)
                           .arg(list->header()->sectionSizeHint(column))
                           .arg(room);
            // A cell's text ends inside its column, and inside the list
            // unless scrolled to: a column the list's width cuts off counts.
            const int shown = std::min(
                room, list->viewport()->width() - list->header()->sectionViewportPosition(column));
            for (int row = 0; row < model->rowCount(); ++row) {
                const QString text = model->index(row, column).data().toString();
                const int width = metrics.horizontalAdvance(text) + margin;
                if (width > shown)
                    cut << QStringLiteral("%1 \"%2\" under \"%3\": %4 px in %5")
                               .arg(list->objectName(), text, header)
                               .arg(width)
                               .arg(shown);
            }
        }
    }
    return cut;
}

// One line per two controls that overlap: siblings in a window, in its
// client area or in a frame of plain controls. A label counts by its text,
// not by its rectangle, which the designs let reach under its field.
inline QStringList OverlappingControls(const QWidget* window) {
    const auto plain = [](const QWidget* w) {
        const QByteArray type = w->metaObject()->className();
        return w->isWindow() || type == "QWidget" || type == "QFrame" ||
               qobject_cast<const QGroupBox*>(w);
    };
    QList<const QWidget*> parents{window};
    for (const QWidget* w : window->findChildren<QWidget*>())
        if (plain(w) && w->isVisibleTo(window) && !w->isWindow()) parents << w;
    QStringList overlaps;
    for (const QWidget* parent : parents) {
        QList<std::pair<const QWidget*, QRect>> controls;
        for (const QWidget* c : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (c->isWindow() || !c->isVisibleTo(window) || qobject_cast<const QMenuBar*>(c) ||
                qobject_cast<const QStatusBar*>(c))
                continue;
            const auto* label = qobject_cast<const QLabel*>(c);
            controls.append({c, label ? LabelTextRect(label) : c->geometry()});
        }
        for (qsizetype i = 0; i < controls.size(); ++i)
            for (qsizetype j = i + 1; j < controls.size(); ++j)
                if (controls[i].second.intersects(controls[j].second))
                    overlaps << controls[i].first->objectName() + QLatin1Char(' ') +
                                    Describe(controls[i].second) + QStringLiteral(" overlaps ") +
                                    controls[j].first->objectName() + QLatin1Char(' ') +
                                    Describe(controls[j].second);
    }
    return overlaps;
}

// Empty when the window, frame included, lies on the free area of its
// screen; else where it lies and where the screen is.
inline QString OffTheScreen(const QWidget* window) {
    const QRect screen = window->screen()->availableGeometry();
    if (screen.contains(window->frameGeometry())) return {};
    return QStringLiteral("window %1 leaves the screen %2")
        .arg(Describe(window->frameGeometry()), Describe(screen));
}

}  // namespace testsupport
