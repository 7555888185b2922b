#pragma once
// Drag and drop of one plain-text value (text/plain).

#include <QString>
#include <functional>

class QWidget;
class QMimeData;

namespace platform::ui {

// Starts a drag carrying the text. Tests replace the real drag (which runs its
// own event loop) with a recorder.
void StartTextDrag(QWidget* source, const QString& text);
void SetDragStarter(std::function<void(QWidget*, const QString&)> starter);

// The plain text a drop carries, empty when it has none.
bool HasText(const QMimeData* data);
QString DropText(const QMimeData* data);

}  // namespace platform::ui
