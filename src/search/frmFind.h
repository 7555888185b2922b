#pragma once
// The full-text search window: finds the items whose name or explanation
// contains a text, in the kinds the user ticks, and lists the hits in the
// data selection window in display mode. Modeless; it stays open after a
// search so that the text or the kinds can be changed and the search run
// again.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdint>
#include <vector>

#include "platform/ui/forms.h"

namespace platform::db {
struct ScanTable;
struct ScanHits;
class ParallelScan;
}  // namespace platform::db

class frmFind : public platform::ui::Form {
    Q_OBJECT
public:
    frmFind();

    // Controls.
    QLabel* lblFind;
    QLineEdit* txtFind;
    QCheckBox* chkMain;
    QCheckBox* chkRefDoc;
    QCheckBox* chkRefFile;
    QPushButton* cmdFind;  // pressed by Enter anywhere in the window

    // Runs the search; the hits of each ticked kind are added below the rows
    // the selection window already lists. The search is one command: while
    // the tables are scanned the windows paint and this one answers (Esc or
    // a close stops the search), no other command starts; the call returns
    // once the hits are listed.
    void cmdFind_Click();

protected:
    void Form_Unload(int& cancel) override;
    bool Form_KeyDown(int keyCode, int shift) override;

private:
    void txtFind_KeyPress(int keyAscii);
    // Lists the hits of text, kind by kind.
    void Search(const QString& text);
    enum class ScanOutcome { Done, Failed, Abandoned };
    // Scans the file on worker threads while the windows paint; version is
    // the file's change counter in the state the hits were read from.
    ScanOutcome ScanWhileAnswering(const QString& file,
                                   const std::vector<platform::db::ScanTable>& tables,
                                   std::vector<platform::db::ScanHits>& found,
                                   std::uint32_t& version);

    bool m_searching = false;
    // Closing the window during a search stops the search; the window goes
    // once the search has returned.
    bool m_closeAfterSearch = false;
    bool m_stopSearch = false;
    platform::db::ParallelScan* m_scan = nullptr;  // while it runs
};
