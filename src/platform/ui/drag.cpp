/*
 * Starts drags of plain text and reads or answers drops of it; a starter set beforehand takes the
 * place of the real drag.
 */
#include "platform/ui/drag.h"

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace platform::ui {

namespace {
std::function<void(QWidget*, const QString&)>& Starter() {
    static std::function<void(QWidget*, const QString&)> starter;
    return starter;
}
}  // namespace

void StartTextDrag(QWidget* source, const QString& text) {
    if (Starter()) {
        Starter()(source, text);
        return;
    }
    auto* drag = new QDrag(source);
    auto* data = new QMimeData;
    data->setText(text);
    // The drag now owns the data, and Qt deletes the drag itself when it is over.
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

void SetDragStarter(std::function<void(QWidget*, const QString&)> starter) {
    // An empty function brings the real drag back.
    Starter() = std::move(starter);
}

bool HasText(const QMimeData* data) {
    return data && data->hasText();
}

QString DropText(const QMimeData* data) {
    return HasText(data) ? data->text() : QString();
}

bool TakeTextAsCopy(QDropEvent* event) {
    if (!HasText(event->mimeData()) || !event->possibleActions().testFlag(Qt::CopyAction)) {
        event->ignore();
        return false;
    }
    // Set before accepting, so the source hears of a copy even if it proposed a move.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

}  // namespace platform::ui
