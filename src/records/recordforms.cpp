#include "records/recordforms.h"

#include <QPointer>

#include "app/handler.h"
#include "app/titles.h"
#include "categories/classify.h"
#include "db/lookups.h"
#include "db/required.h"
#include "db/tree.h"
#include "db/vocabulary.h"
#include "links/links.h"
#include "platform/cp932.h"
#include "platform/ui/dialogs.h"
#include "records/frmMainData.h"
#include "records/frmRefDoc.h"
#include "records/frmRefFileEntry.h"
#include "records/reffile.h"

namespace ui = platform::ui;

namespace {

// One registration window per kind. A closed one is made anew on its next
// use; the state it carried is cleared on every use anyway.
QPointer<frmMainData> s_mainDataEntry;
// Between the kind's name and the item's in a record window's caption.
const QString kMainCaptionJoin = QStringLiteral("画面 - ");
const QString kRefDocCaptionJoin = QStringLiteral("画面-");
QPointer<frmRefDoc> s_refDocEntry;

template <class Window>
Window* SharedWindow(QPointer<Window>& window) {
    if (!window || !window->isLoaded()) window = ui::Forms::Load<Window>();
    return window;
}

template <class Window>
Window* WindowShowing(const QString& id) {
    for (ui::Form* form : ui::Forms::All())
        if (auto* window = qobject_cast<Window*>(form); window && window->ObjectID() == id)
            return window;
    return nullptr;
}

// The item's window: the open one brought forward, or a new one filled from
// the record; the not-found message when the item is not stored.
template <class Window>
void ShowRecord(const QString& id, const RecordsetPtr& table, const QString& kindName,
                const QString& captionJoin) {
    if (Window* open = WindowShowing<Window>(id)) {
        open->Show();
        return;
    }
    auto& rs = Required(table);
    rs.FindFirst(ObjectIdCriteria(id));
    if (rs.NoMatch() || rs.Text(1) != id) {
        ui::MsgBox(kNotFoundText, ui::mb::OKOnly | ui::mb::Information, kindName);
        return;
    }
    auto* window = ui::Forms::Load<Window>();
    window->Show();
    window->SetCaption(kindName + captionJoin + rs.Text(0));
    window->ShowMode(RecordWindow::Mode::Display);
    for (int i = 0; i < 3; ++i) window->txtFields[i].SetText(rs.Text(i));
    SetLinkList(*window->lsvLink, id);
    AddCategory(*window->lsvCategory, id);
}

// A category node selected in the main window's tree becomes a row of the
// registration window's category list.
void AddSelectedCategory(ui::ListView* list) {
    ui::TreeView* tree = &CategoryTreeView();
    const QString key = tree->SelectedKey();
    if (!key.isEmpty() && tree->IndexOf(key) > kFixedNodeCount)
        list->AddRow(tree->Text(key), {key});
}

// The file registration window has no modes and no state to clear: it asks
// before closing only while a path is typed.
void ShowRefFileEntry(const QString& id) {
    auto* window = ui::Forms::Instance<frmRefFileEntry>();
    window->Show();
    window->txtFields[1].SetText(id);
    SetFormMode(window, kRegisterMode);
    AddSelectedCategory(window->lsvCategory);
}

}  // namespace

void ShowData(const QString& id) {
    WithHandler(QStringLiteral("ShowData"), [&] {
        if (id.startsWith(kind::Main))
            ShowRecord<frmMainData>(id, grsMain, title::ShortMain, kMainCaptionJoin);
        else if (id.startsWith(kind::RefDoc))
            ShowRecord<frmRefDoc>(id, grsRefDoc, title::ShortRefDoc, kRefDocCaptionJoin);
        else if (id.startsWith(kind::RefFile))
            ShowRefFile(id);
    });
}

void ShowDataWithMatches(const QString& id, const QString& pattern,
                         platform::db::FoldOptions fold) {
    ShowData(id);
    for (ui::Form* form : ui::Forms::All())
        if (auto* window = qobject_cast<RecordWindow*>(form); window && window->ObjectID() == id) {
            window->ShowMatches(pattern, fold);
            return;
        }
}

void RefreshRecordWindows() {
    WithHandler(QStringLiteral("RefreshRecordWindows"), [&] {
        for (ui::Form* form : ui::Forms::All()) {
            auto* window = qobject_cast<RecordWindow*>(form);
            if (!window || !window->InDisplayMode()) continue;
            const QString id = window->ObjectID();
            auto& rs = Required(window->Table());
            rs.FindFirst(ObjectIdCriteria(id));
            if (rs.NoMatch() || rs.Text(1) != id) {
                window->blnDeleted = true;
                window->Unload();
                continue;
            }
            window->SetCaption(
                window->KindName() +
                (qobject_cast<frmMainData*>(window) ? kMainCaptionJoin : kRefDocCaptionJoin) +
                rs.Text(0));
            for (int i = 0; i < 3; ++i) window->txtFields[i].SetText(rs.Text(i));
            SetLinkList(*window->lsvLink, id);
            AddCategory(*window->lsvCategory, id);
        }
    });
}

void CreateRegisterForm(const QString& kind) {
    WithHandler(QStringLiteral("CreateRegisterForm"), [&] {
        const bool known = kind == kind::Main || kind == kind::RefDoc || kind == kind::RefFile;
        if (!known) return;
        // The Object_ID comes before any window: without one (no knowledge
        // base open, a failed look-up) there is nothing to register, and a
        // window shown anyway would be left in its design-time state.
        const QString id = CreateObject_ID(kind);
        if (id.isEmpty()) return;
        if (kind == kind::RefFile) return ShowRefFileEntry(id);
        RecordWindow* window = kind == kind::Main
                                   ? static_cast<RecordWindow*>(SharedWindow(s_mainDataEntry))
                                   : SharedWindow(s_refDocEntry);
        // Left over from the window's last use, a deletion would let typed
        // text go unasked and an earlier registration would hide the message
        // of the next one.
        window->blnDeleted = false;
        window->blnCanClose = false;
        window->Show();
        window->txtFields[1].SetText(id);
        SetFormMode(window, kRegisterMode);
        AddSelectedCategory(window->lsvCategory);
    });
}

frmMainData* SharedMainDataForm() {
    return s_mainDataEntry && s_mainDataEntry->isLoaded() ? s_mainDataEntry.data() : nullptr;
}

frmRefDoc* SharedRefDocForm() {
    return s_refDocEntry && s_refDocEntry->isLoaded() ? s_refDocEntry.data() : nullptr;
}

void SetFormMode(ui::Form* window, int mode) {
    auto* record = qobject_cast<RecordWindow*>(window);
    if (!record) return;  // the file registration window has no modes
    if (mode == kRegisterMode)
        record->SetMode(RecordWindow::Mode::Register);
    else if (mode == kDisplayMode)
        record->SetMode(RecordWindow::Mode::Display);
}

bool NullCheck(const TextField& box) {
    bool given = false;
    WithHandler(QStringLiteral("NullCheck"), [&] {
        if (box.Text().isEmpty()) {
            ui::MsgBox(QStringLiteral("必須項目が入力されていません。"), ui::mb::OKOnly,
                       title::Audit);
            return;
        }
        given = true;
    });
    return given;
}

bool MaxTextCheck(const TextField& box, double limit, const QString& label) {
    bool within = false;
    WithHandler(QStringLiteral("MaxTextCheck"), [&] {
        if (box.Bytes() > 2 * limit) {
            ui::MsgBox(label + QStringLiteral("が最大入力値を超えています。最大入力値は全角") +
                           NumberText(limit) + QStringLiteral("文字です。"),
                       ui::mb::OKOnly, title::Audit);
            return;
        }
        within = true;
    });
    return within;
}

// The window in the second place goes each time; one whose closing is
// cancelled stays there and is asked again.
void CloseAllForm() {
    WithHandler(QStringLiteral("CloseAllForm"), [] {
        const int count = ui::Forms::Count();
        for (int i = 0; i < count - 1; ++i) {
            const std::vector<ui::Form*> forms = ui::Forms::All();
            if (forms.size() < 2) break;
            forms[1]->Unload();
        }
    });
}

QString NumberText(double value) {
    return QString::number(value, 'g', 15);
}
