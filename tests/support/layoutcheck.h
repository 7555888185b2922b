#pragma once
// Whether a window's controls can be seen: each control of the area the
// controls live in (the widget named "client", or the window itself when it
// lays its controls out directly) must lie wholly inside the part of that
// area that neither the menu bar nor the status bar covers, and inside the
// window.

#include <QMenuBar>
#include <QRect>
#include <QStatusBar>
#include <QString>
#include <QStringList>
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

}  // namespace testsupport
