#pragma once
// The classification overview: every category of the main window's tree,
// in its order and nesting, with the items of each kind classified into it
// directly and together with its sub-categories, and the items of each kind
// classified nowhere. The counts are read on worker threads while the window
// paints; a double-click (or Enter) on a row asks for its node in the main
// window's tree.

#include <QFutureWatcher>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <atomic>
#include <exception>
#include <memory>

#include "info/categorycountmodel.h"
#include "platform/ui/forms.h"

namespace platform::db {
class Database;
}

class frmCategoryInfo : public platform::ui::Form {
    Q_OBJECT
public:
    frmCategoryInfo();
    ~frmCategoryInfo() override;

    // Controls.
    QLabel* lblStatus;
    QTreeView* tvwCount;
    QPushButton* cmdClose;

    // Lists the categories of the main window's tree now and counts their
    // items on workers, in place of a count under way; returns at once.
    void Count();
    bool Counting() const { return m_run != nullptr; }
    CategoryCountModel& Model() { return m_model; }

Q_SIGNALS:
    // The counts of a count are shown.
    void Counted();
    // A row was chosen: the key of its node in the main window's tree.
    void NodeChosen(const QString& key);

protected:
    void Form_Unload(int& cancel) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Run;
    struct Outcome {
        CategoryCounts counts;
        std::exception_ptr failure;
    };
    void Finished();
    void StopRun();
    void tvwCount_DblClick(const QModelIndex& index);

    CategoryCountModel m_model;
    std::shared_ptr<Run> m_run;
};
