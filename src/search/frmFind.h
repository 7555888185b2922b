#pragma once
// The full-text search window: finds the items whose name or explanation
// contains a text, in the kinds the user ticks (and the file items whose
// stored file's text holds it), optionally only among the items of the main
// window's selected tree node, and lists the hits, each with the place it
// was found at, in the data selection window in display mode. Modeless; it
// stays open after a search so that the text or the kinds can be changed and
// the search run again.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "db/nodeitems.h"
#include "filetext/filetext.h"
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
    // What one search asks of its workers, and what they found.
    struct Plan;

    // Controls.
    QLabel* lblFind;
    QLineEdit* txtFind;
    QCheckBox* chkMain;
    QCheckBox* chkRefDoc;
    QCheckBox* chkRefFile;
    // The file items whose stored file's text holds the search text are hits
    // of the file kind too; remembered.
    QCheckBox* chkFileText;
    // Only the items of the main window's selected tree node; off when the
    // window opens.
    QCheckBox* chkInCategory;
    // Hiragana and katakana match each other; remembered.
    QCheckBox* chkKana;
    QPushButton* cmdFind;  // pressed by Enter anywhere in the window

    // Runs the search; the hits of each ticked kind are added below the rows
    // the selection window already lists. The search is one command: while
    // the tables are scanned the windows paint and this one answers (Esc or
    // a close stops the search), no other command starts; the call returns
    // once the hits are listed.
    void cmdFind_Click();

    // The search in the stored files' text, on a worker; tests put a
    // stand-in here.
    std::function<std::vector<FileTextHit>(const QString& indexPath, const QString& pattern,
                                           platform::db::FoldOptions fold,
                                           const std::atomic<bool>& cancel)>
        findInFileTexts = FindInFileTexts;

protected:
    void Form_Unload(int& cancel) override;
    bool Form_KeyDown(int keyCode, int shift) override;

private:
    void txtFind_KeyPress(int keyAscii);
    // Lists the hits of text, kind by kind; with a scope, only those among
    // its items.
    void Search(const QString& text, const std::optional<NodeItems>& scope);
    enum class ScanOutcome { Done, Failed, Abandoned };
    // Runs the search's work on worker threads while the windows paint.
    ScanOutcome ScanWhileAnswering(Plan& plan);
    // One scan on a worker, which a close of the window cancels; the file's
    // change counter in the state the hits were read from goes to version.
    std::vector<platform::db::ScanHits> ScanOnWorker(const QString& file,
                                                     std::vector<platform::db::ScanTable> tables,
                                                     std::uint32_t& version);

    bool m_searching = false;
    // Closing the window during a search stops the search; the window goes
    // once the search has returned.
    bool m_closeAfterSearch = false;
    // Whether the search listed hits: the results then come forward.
    bool m_listedHits = false;
    std::atomic<bool> m_stopSearch{false};
    std::mutex m_scanLock;                         // guards m_scan, which workers set
    platform::db::ParallelScan* m_scan = nullptr;  // while it runs
};
