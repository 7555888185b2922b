#pragma once
// The data selection window: one list of items with two uses. In display
// mode it shows the hits of a search, modeless; in link mode it lists every
// item of one kind, modally, for the user to choose the target of a link.
// There is one instance; CreateDataList fills and shows it. Its mode is
// gblnLinkMode, which closing the window ends.

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStringList>
#include <functional>

#include "app/globals.h"
#include "platform/db/criteria.h"
#include "platform/ui/forms.h"
#include "platform/ui/listview.h"
#include "platform/ui/statusbar.h"

class RecordWindow;

// What a search lists: per hit its name, its Object_ID and the text around
// the first place it was found at; and what it searched for, which a record
// window opened from one of its rows marks.
struct SearchHits {
    QStringList names;
    QStringList ids;
    QStringList places;
    QString pattern;
    platform::db::FoldOptions fold;
};

class frmDataSelect : public platform::ui::Form {
    Q_OBJECT
public:
    frmDataSelect();

    // Controls.
    platform::ui::ListView* lsvData;
    platform::ui::StatusBar* sbStatus;
    QPushButton* cmdOK;  // pressed by Enter anywhere in the window
    QPushButton* cmdCancel;
    QMenuBar* menuBar;
    QMenu* mnuOpe;
    QAction* mnuView;
    QAction* mnuDelete;
    QAction* mnuClose;

    // The column of a search's hits that shows where each was found, added
    // once the window lists a search's hits; rows no search filled leave it
    // empty.
    static constexpr int kPlaceColumn = 4;
    static inline const QString kPlaceHeader = QStringLiteral("該当箇所");

    // Adds a row per Object_ID (name, short kind name, Object_ID); the first
    // row in the list's order becomes the current one.
    void AddRows(const QStringList& ids);
    // The same for the hits of a search, whose names are known already.
    void AddSearchRows(const SearchHits& hits);

    // Marks the matches of a search in the record window opened from one of
    // its rows; tests put a recorder here.
    std::function<void(RecordWindow&, const QString&, platform::db::FoldOptions)> showMatches;

protected:
    void Form_Unload(int& cancel) override;
    bool Form_KeyDown(int keyCode, int shift) override;

private:
    // A row per item of known name; more(i) gives the cells after the
    // Object_ID of row i.
    void AddNamedRows(const QStringList& names, const QStringList& ids,
                      const std::function<QStringList(qsizetype)>& more = {});
    void CreateControls();
    void CreateMenus();
    void CreateStatusBar();
    void ConnectHandlers();
    // Links the current row's item to the link source, or shows it.
    void ExecuteSelect();
    // Deletes the current row's item after asking.
    void ExecuteDelete();
    void lsvData_KeyDown(int keyCode, int shift);
    QString lsvData_OLEStartDrag() const;
    // The current row, -1 (after saying so) when the list has none.
    int CurrentRowOrSay();
};

// Lists every record of rs in the data selection window (appending to its
// rows when append is set) and shows it: modeless in display mode; modal in
// link mode, returning once the window has closed. 3021 when rs holds no
// record, otherwise 0 (also after a failure).
int CreateDataList(const RecordsetPtr& rs, bool linkMode, bool append);

// CreateDataList in display mode, appending, for the hits of a search (which
// reads each hit's name in the pass that finds it): names[i] is the name of
// ids[i], places[i] where it was found. 3021 when there is none.
int ListSearchHits(const SearchHits& hits);
