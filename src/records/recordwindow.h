#pragma once
// What the definition window (frmMainData) and the document window
// (frmRefDoc) share: the three fields, the two lists, the status bar with the
// mode, the menus both have, the closing questions, window switching and the
// key handling. Each window adds its layout, its own menus and commands, and
// its limits.

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <array>

#include "app/globals.h"
#include "db/references.h"
#include "platform/db/criteria.h"
#include "platform/ui/forms.h"
#include "platform/ui/listview.h"
#include "platform/ui/statusbar.h"
#include "records/textfield.h"

class FindBar;
class MatchMarks;
class QInputMethodEvent;

class RecordWindow : public platform::ui::Form {
    Q_OBJECT
public:
    // The body's limits of one kind of window.
    struct Limits {
        double bodyMax;       // full-width characters on registration and update
        QString bodyLabel;    // names the body in the length message
        double keyPressMax;   // full-width characters tested on a key press
        QString countPrefix;  // of the remaining-characters text
        int countBase;        // bytes the remaining-characters count starts from
    };

    // Controls. txtFields(i) holds field i of the item's record: the name,
    // the Object_ID, the body.
    std::array<TextField, 3> txtFields;
    std::array<QLabel*, 6> lblLabels{};
    platform::ui::ListView* lsvLink;
    platform::ui::ListView* lsvCategory;
    platform::ui::StatusBar* sbStatus;
    QMenuBar* menuBar;

    // Menus both windows have; each window creates them in its own order.
    QMenu* mnuData = nullptr;  // "データ(&D)"
    QAction* mnuDataEntry = nullptr;
    QAction* mnuDataUpdate = nullptr;
    QAction* mnuDataDelete = nullptr;
    QAction* mnuDataLine = nullptr;
    QAction* mnuDataChange = nullptr;
    QAction* mnuDataMain = nullptr;  // F6, back to the main window
    QAction* mnuDataCloseAll = nullptr;
    QAction* mnuDataLine2 = nullptr;
    QAction* mnuDataClose = nullptr;
    QMenu* mnuLink = nullptr;
    QAction* mnuLinkMain = nullptr;
    QAction* mnuLinkRefDoc = nullptr;
    QAction* mnuLinkRefFile = nullptr;
    QAction* mnuLinkLine = nullptr;
    QAction* mnuLinkView = nullptr;
    QAction* mnuLinkDelete = nullptr;
    QMenu* mnuCategory = nullptr;
    QAction* mnuCategoryEntry = nullptr;
    QAction* mnuCategoryDelete = nullptr;

    // Outcome of the last registration, update or closing question.
    bool blnCanClose = false;
    // Set by the delete command just before the window closes itself.
    bool blnDeleted = false;

    static inline const QString kRegisterModeText = QStringLiteral("登録モード");
    static inline const QString kDisplayModeText = QStringLiteral("表示モード");

    // Registration of a new item, or display of a stored one.
    enum class Mode { Register, Display };

    QString ObjectID() const { return txtFields[1].Text(); }
    bool InDisplayMode() const { return m_mode == Mode::Display; }
    // Switches the menus, this window's own among them, and the status to the
    // mode.
    void SetMode(Mode mode);
    // Takes the mode and shows its text, leaving the menus as they are.
    void ShowMode(Mode mode);
    // The kind's shared recordset (grsMain, grsRefDoc).
    virtual RecordsetPtr Table() const = 0;
    // The kind's short name, the title of its not-found message.
    virtual QString KindName() const = 0;
    virtual const Limits& limits() const = 0;
    // What sets one kind's update apart: whether it classifies the item anew
    // into the listed categories, and the title of its message.
    struct UpdateRule {
        bool reclassify;
        QString title;
    };
    virtual const UpdateRule& updateRule() const = 0;

    void ShowInputCount(int index);
    // Marks every place of the name and the body that a Like '*pattern*'
    // finds (as the search folds it), selects the first and shows which it is
    // of how many in the status bar ("1/3件目"); F3 and Shift+F3 go to the
    // next and the previous one. The texts, and so what counts as edited,
    // stay as they are; an edit takes the marks away.
    void ShowMatches(const QString& pattern, platform::db::FoldOptions fold = {});
    // Ctrl+F: the find bar, searching as the last ShowMatches folded.
    void OpenFindBar();
    void ChangeForm(const QString& id);
    bool CheckInput();
    bool CheckUnsaved();
    // Makes this window the source of the next link.
    void StartLinkMode();

    // Commands, reachable as the menus run them.
    void mnuDataEntry_Click();
    void mnuDataUpdate_Click();
    void mnuDataClose_Click();
    void mnuDataCloseAll_Click();
    void mnuDataChange_Click();
    void mnuDataMain_Click();
    void mnuLinkView_Click();
    void mnuLinkDelete_Click();
    void mnuCategoryEntry_Click();
    void mnuCategoryDelete_Click();

protected:
    explicit RecordWindow(const QString& className);

    // The area between the menu bar and the status bar; controls are placed
    // in it in twips.
    QWidget* client;

    QMenu* AddMenu(const char* name, const QString& caption);
    QAction* AddItem(QMenu* menu, const char* name, const QString& caption, bool enabled = true);
    QAction* AddLine(QMenu* menu, const char* name);
    // The runs of menu items both windows have, in the same order: the data
    // menu's window items from its first line on, the link menu with its kinds
    // and its items from its line on, and the category menu with the caption of
    // its entry item.
    void AddDataWindowItems();
    void AddLinkKindItems();
    void AddLinkListItems();
    void AddCategoryMenu(const QString& entryCaption);
    // A bold label that names field fieldIndex (its buddy).
    QLabel* AddLabel(int index, const QString& caption, int fieldIndex);
    // Called by each window once its menus exist.
    void ConnectHandlers();

    // Moves the kind's recordset onto this window's record; false when the
    // item is no longer stored.
    bool FindStoredRecord();
    // Appends the texts as a new record of the kind's table, under the
    // window's Object_ID or, when another instance has taken that, the next
    // free one (which the window then shows), and classifies it into every
    // row of the category list: one transaction. When a listed category is
    // gone meanwhile it writes nothing and gives that category.
    Missing AddRecord();
    // Writes the texts back, and with `reclassify` classifies the item into
    // every row of the category list, in one transaction; when the item or a
    // listed category is gone it says so and writes nothing (false).
    bool StoreEdits(bool reclassify);
    // ClassifyCategory for every row of the category list, up to the first
    // whose category or item is missing.
    Missing ClassifyListedCategories(const QString& id);
    // Says what is missing and takes vanished categories off the list; the
    // window stays.
    void RefuseFor(const Missing& missing);

    // Each window's test on a key press in a field.
    virtual void KeyPressCheck(int index, int keyCode) = 0;
    // The menus of a window's own that follow the mode.
    virtual void SetOwnMenus(Mode mode) = 0;
    // What a window says once its new item is stored; the document window
    // says nothing.
    virtual void ReportRegistered() {}

    void Form_Unload(int& cancel) override;
    bool Form_KeyDown(int keyCode, int shift) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    void mnuDataDelete_Click();
    void mnuLinkMain_Click();
    void mnuLinkRefDoc_Click();
    void mnuLinkRefFile_Click();

private:
    void Form_KeyUp(int keyCode, int shift);
    void txtFields_GotFocus(int index);
    void txtFields_KeyDown(int index, int keyCode, int shift);
    // One step of the input method in field index; true when it has been
    // handed to the box already.
    bool InputMethodStep(int index, QInputMethodEvent* input);
    void lsvLink_MouseDown(int button);
    void lsvCategory_MouseDown(int button);

    // The matches' panel shows while there are marks.
    void ShowMatchStatus(const QString& text);

    MatchMarks* m_marks;
    FindBar* m_findBar = nullptr;  // made at the first Ctrl+F
    // Set once the closing check has put its question.
    bool m_askedOnClose = false;
    // A new window is in neither mode; only display counts as display.
    Mode m_mode = Mode::Register;
};
