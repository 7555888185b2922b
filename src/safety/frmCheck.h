#pragma once
// The check window: checks the open knowledge base on a worker thread while
// the windows go on answering, lists what it found by kind, with the count
// of each kind and the items concerned of the chosen kind, and repairs the
// rows that point at nothing.

#include <QFutureWatcher>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>

#include "platform/ui/forms.h"
#include "platform/ui/listview.h"
#include "platform/ui/progressbar.h"
#include "safety/check.h"

namespace platform::db {
class Database;
}

class frmCheck : public platform::ui::Form {
    Q_OBJECT
public:
    frmCheck();
    ~frmCheck() override;

    // Controls.
    QLabel* lblResult;
    platform::ui::ProgressBar* pgbCheck;
    platform::ui::ListView* lsvKind;  // a kind of finding and its count
    platform::ui::ListView* lsvItem;  // the findings of the kind chosen in lsvKind
    QPushButton* cmdCheck;
    QPushButton* cmdRepair;
    QPushButton* cmdClose;

    // Starts a check of the open knowledge base, in place of one under way;
    // returns at once. The results are listed when it ends.
    void Check();
    bool Checking() const { return m_run != nullptr; }
    // Removes the rows that point at nothing, after a question.
    void cmdRepair_Click();

    // The last check's findings.
    const CheckReport& Report() const { return m_report; }

Q_SIGNALS:
    // A check has ended and its results are listed.
    void Checked();

protected:
    void Form_Unload(int& cancel) override;

private:
    struct Run;
    struct Outcome {
        CheckReport report;
        std::exception_ptr failure;
    };
    void Finished();
    void ShowReport();
    void ShowKind(int row);
    void ShowProgress();
    void StopRun();

    std::shared_ptr<Run> m_run;
    QTimer m_tick;
    // The knowledge base the last check read.
    std::weak_ptr<platform::db::Database> m_checked;
    CheckReport m_report;
    std::vector<Finding> m_kinds;  // per row of lsvKind
};
