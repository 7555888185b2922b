#include "categories/maintenance.h"

#include "app/globals.h"
#include "app/handler.h"
#include "db/lookups.h"
#include "db/references.h"
#include "db/required.h"
#include "db/transaction.h"
#include "db/tree.h"
#include "db/vocabulary.h"
#include "platform/failure.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/treeview.h"

namespace ui = platform::ui;

namespace {

// Level codes count up from "A".
constexpr char16_t kFirstCode = u'A';

const QString kEnterName = QStringLiteral("カテゴリ名を入力してください。");
const QString kInconsistent = QStringLiteral(
    "カテゴリ一覧フレームに不整合が確認されました。"
    "再度データベースを展開することをお勧めします｡ ");

QString IdCriteria(const QString& id) {
    return QStringLiteral("Category_ID ='") + CriteriaValue(id) + u'\'';
}

// A level code must be one visible character of its own: control
// characters and the halves of a surrogate pair are skipped.
bool UsableCode(char32_t code) {
    return QChar::isPrint(code) && code != u'-' && !QChar::isSurrogate(code);
}

// The tree's selected node. Before a database is open the tree is empty, and
// a Ctrl+click can leave it without a selection: there is then no node to
// work on, which is the failure of an object that is not there.
QString SelectedNode(const platform::ui::TreeView& tree) {
    const QString key = tree.SelectedKey();
    if (key.isEmpty()) throw platform::Failure(platform::errnum::ObjectNotSet);
    return key;
}

// The selected node, once the tree shows what the other instance changed;
// empty, and said, when the selected category is gone.
QString UpToDateSelection(ui::TreeView& tree) {
    const QString key = SelectedNode(tree);
    RefreshCategoryTree();
    if (tree.IndexOf(key) != 0) return key;
    SayMissing({Missing::What::Category, key});
    return QString();
}

}  // namespace

QString GetNewCategory_ID(const ui::TreeView& tree, const QString& strUnderID, bool blnRoot) {
    auto& categories = Required(grsCategory_ID);
    for (char32_t code = kFirstCode; code <= 0xFFFF; ++code) {
        if (!UsableCode(code)) continue;
        const QString level(QChar(static_cast<char16_t>(code)));
        const QString candidate = blnRoot ? level : strUnderID + u'-' + level;
        // The file decides: another instance may have taken a code this
        // tree does not show yet. A node of the tree without a row of its
        // own still holds its code.
        if (tree.IndexOf(candidate) != 0) continue;
        categories.FindFirst(IdCriteria(candidate));
        if (categories.NoMatch()) return candidate;
    }
    throw platform::Failure(platform::errnum::Overflow);
}

void EnterCategory(ui::TreeView& tree) {
    const QString selected = UpToDateSelection(tree);
    if (selected.isEmpty()) return;
    const bool root = tree.IndexOf(selected) <= kFixedNodeCount;
    const QString question =
        root ? QStringLiteral("新規にカテゴリを登録しますか。")
             : tree.Text(selected) + QStringLiteral("の下に新規のカテゴリを登録しますか。");
    if (ui::MsgBox(question, ui::mb::OKCancel) == ui::mb::Cancel) return;
    const QString parentKey = root ? node::Category : selected;

    const QString name = ui::InputBox(kEnterName);
    if (name.isEmpty()) {
        ui::MsgBox(kEnterName, ui::mb::OKOnly);
        return;
    }
    QString id;
    Missing missing;
    {
        // The code is chosen with the write lock held, from the file as it
        // is then: nobody can take it before the commit.
        auto transaction = BeginTransaction(QStringLiteral("カテゴリ作成 ") + name);
        if (!root) missing = MissingCategory(parentKey);
        if (!missing) {
            id = GetNewCategory_ID(tree, parentKey, root);
            auto& rs = Required(grsCategory_ID);
            rs.AddNew();
            rs.SetValue(0, id);
            rs.SetValue(1, name);
            rs.Update();
        }
        transaction.Commit();
    }
    if (missing) {
        SayMissing(missing);
        RefreshCategoryTree();
        return;
    }

    // A tree built anew holds the new category with the other instance's.
    if (!RefreshCategoryTree()) tree.Add(parentKey, id, name);
    // The selected node opens, whatever it is; "分類別" keeps the state
    // the user left it in.
    if (tree.IndexOf(selected) != 0) tree.SetExpanded(selected, true);
}

void RenameCategory(ui::TreeView& tree) {
    if (!tree.SelectedKey().isEmpty() && UpToDateSelection(tree).isEmpty()) return;
    const QString key = tree.SelectedKey();
    if (tree.IndexOf(key) <= kFixedNodeCount) {
        ui::MsgBox(QStringLiteral("指定された項目はカテゴリではありません。"), ui::mb::OKOnly);
        return;
    }
    const QString current = tree.Text(key);
    if (ui::MsgBox(
            QStringLiteral("カテゴリ：") + current + QStringLiteral("の名称を変更しますか。"),
            ui::mb::OKCancel) == ui::mb::Cancel)
        return;
    const QString name =
        ui::InputBox(QStringLiteral("新しいカテゴリ名を入力して下さい。"), QString(), current);
    if (name.isEmpty()) {
        ui::MsgBox(QStringLiteral("カテゴリ名が入力されていません。"), ui::mb::OKOnly);
        return;
    }

    bool found = false;
    {
        auto transaction = BeginTransaction(QStringLiteral("カテゴリ名変更 ") + name);
        auto& rs = Required(grsCategory_ID);
        rs.FindFirst(IdCriteria(key));
        found = !rs.NoMatch();
        if (found) {
            rs.Edit();
            rs.SetValue(0, key);
            rs.SetValue(1, name);
            rs.Update();
        }
        transaction.Commit();
    }
    if (!found) {
        ui::MsgBox(kInconsistent, ui::mb::OKOnly);
        return;
    }
    tree.SetText(key, name);
}

bool DeleteSelectedCategory(ui::TreeView& tree) {
    // Up to date first: a sub-category made elsewhere keeps its parent.
    const QString key = UpToDateSelection(tree);
    if (key.isEmpty()) return false;
    if (tree.IndexOf(key) <= kFixedNodeCount) {
        ui::MsgBox(kNoCategoryText, ui::mb::OKOnly);
        return false;
    }
    if (!tree.ChildKeys(key).isEmpty()) {
        ui::MsgBox(QStringLiteral("サブカテゴリが存在します。先にサブカテゴリを削除して下さい。"),
                   ui::mb::OKOnly);
        return false;
    }
    if (!DeleteCategory(key, 1)) return false;
    // The list showed the deleted category; it is to show its parent's items.
    const QString parent = tree.ParentKey(key);
    tree.Remove(key);
    tree.Select(parent);
    return true;
}

bool DeleteCategory(const QString& id, int mode) {
    bool deleted = false;
    WithHandler(QStringLiteral("DeleteCategory"), [&] {
        // The name as it was before the deletion, for the question and the
        // report.
        const QString name = mode == 0 ? QString() : GetCategoryName(id).toString();
        if (mode == 1 || mode == 3) {
            if (ui::MsgBox(DeleteQuestion(name), ui::mb::OKCancel) == ui::mb::Cancel) return;
        }

        // The classifications and the category together, before anything is
        // said.
        bool found = false;
        {
            auto transaction =
                BeginTransaction(QStringLiteral("カテゴリ削除 ") + (name.isEmpty() ? id : name));
            const RecordsetPtr classified = GetFilterResult(
                grsCategory, QStringLiteral("Category_ID = '") + CriteriaValue(id) + u'\'');
            auto& rows = Required(classified);
            if (rows.RecordCount() > 0) {
                for (rows.MoveFirst(); !rows.Eof(); rows.MoveNext()) rows.Delete();
            }
            auto& categories = Required(grsCategory_ID);
            categories.FindFirst(IdCriteria(id));
            found = !categories.NoMatch();
            if (found) categories.Delete();
            transaction.Commit();
        }
        if (!found)
            ui::MsgBox(kInconsistent, ui::mb::OKOnly);
        else if (mode >= 2)
            ui::MsgBox(QStringLiteral("カテゴリ：") + name + QStringLiteral("を削除しました。"),
                       ui::mb::OKOnly);
        deleted = true;
    });
    return deleted;
}
