#pragma once
// Drag and drop of one plain-text value (text/plain).

#include <QString>
#include <functional>

class QWidget;
class QMimeData;
class QDropEvent;

namespace platform::ui {

// Starts a drag carrying the text. Tests replace the real drag (which runs its
// own event loop) with a recorder.
void StartTextDrag(QWidget* source, const QString& text);
void SetDragStarter(std::function<void(QWidget*, const QString&)> starter);

// The plain text a drop carries, empty when it has none.
bool HasText(const QMimeData* data);
QString DropText(const QMimeData* data);

// Drops are copies: the source keeps what was dragged (a text box cuts its
// selection when its drop is answered with a move), whether or not the drop
// does anything. Takes a drag-enter, drag-move or drop event offering text
// as a copy and returns true; refuses any other, a drag that can only move
// included.
bool TakeTextAsCopy(QDropEvent* event);

}  // namespace platform::ui
