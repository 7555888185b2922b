#pragma once
// The progress bar with the Min, Max and Value of the program; a Value
// outside Min..Max fails with 380 as the control did. A new Value lets the
// windows paint (LetWindowsPaint), so a long command shows its progress.

#include <QProgressBar>

namespace platform::ui {

class ProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent = nullptr);
    void SetMin(int v);
    void SetMax(int v);
    void SetValue(int v);
    int Min() const { return minimum(); }
    int Max() const { return maximum(); }
    int Value() const { return value(); }
};

}  // namespace platform::ui
