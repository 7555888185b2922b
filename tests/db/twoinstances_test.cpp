// Two instances of the program on one program folder and one knowledge base.
// Each child process (this executable, running the one child test) opens the
// file in its own main window and, through its windows, registers
// definitions, documents and files (the same file names in both, with
// contents of their own), creates categories, links, classifies and deletes:
// first in lock-step where the other instance's write has to fall between two
// of its steps (for the same-named files the parent holds the file's write
// lock, so that one instance's copy waits for its commit while the other
// registers), then free-running from a seed. Each child writes down what
// its windows told it. The parent then checks the file and the RefFile
// folder: the file is sound, every Link and Category row names items and
// categories that exist, Object_IDs are unique, every registration the user
// was told of is there, every file item opens its own file with its own
// content, and no file was lost, replaced or left behind as a copy.
//
// LORIVEX_TWO_SEED sets the seed of the free-running part (default 16).

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <functional>
#include <iostream>
#include <map>
#include <set>

#include "app/globals.h"
#include "categories/frmCategory.h"
#include "db/dbfile.h"
#include "db/vocabulary.h"
#include "kbfiles.h"
#include "platform/clock.h"
#include "platform/db/transaction.h"
#include "platform/shell.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "records/frmDataSelect.h"
#include "records/frmMainData.h"
#include "records/frmRefDoc.h"
#include "records/frmRefFileEntry.h"
#include "records/recordforms.h"
#include "support/program.h"

namespace ui = platform::ui;

namespace {

const char* const kRoleVar = "LORIVEX_TWO_ROLE";      // "A" or "B"
const char* const kFolderVar = "LORIVEX_TWO_FOLDER";  // the program folder
const char* const kSeedVar = "LORIVEX_TWO_SEED";

const QString kRegistered = QStringLiteral("本データを登録しました。");
const QString kFailureReport = QStringLiteral("対処不能なエラーが発生しました。");
const QString kDataSelect = QStringLiteral("frmDataSelect");
const QString kPicker = QStringLiteral("frmCategory");
const QString kFileEntry = QStringLiteral("frmRefFileEntry");

// What the knowledge base holds before the children start.
const QString kWindowA = QStringLiteral("M-240101-001");  // 甲の窓: A's window, B deletes it
const QString kWindowB = QStringLiteral("M-240101-002");  // 乙の窓: B's link source
const QString kTarget1 = QStringLiteral("M-240101-003");  // 標的一: A deletes it under B's link
const QString kTarget2 = QStringLiteral("M-240101-004");  // 標的二: B classifies it
const QString kWindowA2 = QStringLiteral("M-240101-005");  // 甲の窓二: its file link, B deletes it
const QString kDoc1 = QStringLiteral("R-240101-001");
const QString kShared = QStringLiteral("A");   // 共有分類
const QString kDeleted = QStringLiteral("B");  // 消える分類: A deletes it under B
const std::vector<testsupport::TableRows> kSeed = {
    {QStringLiteral("Main"),
     {{QStringLiteral("甲の窓"), kWindowA, QStringLiteral("一")},
      {QStringLiteral("乙の窓"), kWindowB, QStringLiteral("二")},
      {QStringLiteral("標的一"), kTarget1, QStringLiteral("三")},
      {QStringLiteral("標的二"), kTarget2, QStringLiteral("四")},
      {QStringLiteral("甲の窓二"), kWindowA2, QStringLiteral("五")}}},
    {QStringLiteral("RefDoc"), {{QStringLiteral("文献一"), kDoc1, QStringLiteral("本文")}}},
    {QStringLiteral("Category_ID"),
     {{kShared, QStringLiteral("共有分類")}, {kDeleted, QStringLiteral("消える分類")}}},
};

// Steps whose registration may be refused once the fault is fixed: what it
// would write refers to something the other instance has just deleted.
const std::set<QString> kMayRefuse = {QStringLiteral("s8-register"), QStringLiteral("s9-file")};

// One line of a child's log: a failure report's lines are joined by " ⏎ ".
QString Tab(const QStringList& fields) {
    QString line = fields.join(u'\t');
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" ⏎ "))
        .replace(u'\n', QStringLiteral(" ⏎ "));
    return line;
}

// --- The child: one instance driven through its windows ----------------------

class TwoProgramsTest : public testsupport::ProgramTest {
protected:
    // One user action: a responder of its own, whose boxes are written down
    // with the action.
    struct Step {
        explicit Step(QString name) : name(std::move(name)) {}
        QString Boxes() const {
            QStringList boxes;
            for (const auto& box : r.records())
                if (box.kind == ui::BoxRecord::Kind::MsgBox ||
                    box.kind == ui::BoxRecord::Kind::InputBox)
                    boxes << box.title + u'|' + box.text;
            return boxes.join(QStringLiteral(" / "));
        }
        bool Said(const QString& text) const {
            for (const auto& box : r.msgBoxes())
                if (box.text == text) return true;
            return false;
        }
        bool Failed() const {
            for (const auto& box : r.msgBoxes())
                if (box.text.startsWith(kFailureReport)) return true;
            return false;
        }
        QString name;
        ui::Responder r;
    };

    void StartChild() {
        m_role = qEnvironmentVariable(kRoleVar);
        m_other = m_role == u'A' ? QStringLiteral("B") : QStringLiteral("A");
        m_folder = qEnvironmentVariable(kFolderVar);
        m_log.setFileName(m_folder + QStringLiteral("/log-") + m_role + QStringLiteral(".txt"));
        ASSERT_TRUE(m_log.open(QIODevice::WriteOnly | QIODevice::Append));
        // Boxes that only inform are not scripted: each is written down with
        // its step. Anything else the responder finds is.
        ui::Responder::setFailureHook([this](const QString& problem) {
            if (!problem.startsWith(QStringLiteral("unscripted message box:")))
                Log({QStringLiteral("problem"), problem});
        });
        // A file registration closes its window; the ID it showed is read
        // while its message shows.
        ui::Responder::setBoxCheck([this] {
            if (auto* entry = qobject_cast<frmRefFileEntry*>(ui::Forms::Find(kFileEntry)))
                m_entryIdAtBox = entry->txtFields[1].Text();
            return platform::db::Transaction::OpenCount() > 0
                       ? QStringLiteral("a box shown while a transaction is open")
                       : QString();
        });
        platform::SetShellOpener([](const QString&) { return 33; });
        platform::SetClock(QDateTime(QDate(2024, 5, 6), QTime(9, 0)));
        gstrCurDir = m_folder;
        form->Show();
        ASSERT_TRUE(OpenDbFile(m_folder + QStringLiteral("/kb.mdb")));
    }
    void EndChild() {
        Post(m_role + QStringLiteral("-end"));
        platform::SetShellOpener({});
        ui::Responder::setFailureHook(
            [](const QString& problem) { ADD_FAILURE() << problem.toStdString(); });
        ui::Responder::setBoxCheck([] {
            return platform::db::Transaction::OpenCount() > 0
                       ? QStringLiteral("a box shown while a transaction is open")
                       : QString();
        });
    }

    void Log(const QStringList& fields) {
        m_log.write((Tab(fields) + u'\n').toUtf8());
        m_log.flush();
    }
    void LogStep(const Step& step, const QString& what) {
        Log({QStringLiteral("step"), step.name, what, step.Boxes()});
    }

    // Lock-step between the two instances (and the parent): a mark is an
    // empty file in the sync folder.
    QString Mark(const QString& name) const { return m_folder + QStringLiteral("/sync/") + name; }
    void Post(const QString& name) { testsupport::WriteAll(Mark(name), QByteArray()); }
    // False once 30 s have passed, or when the other instance has ended.
    bool Await(const QString& name) {
        QElapsedTimer clock;
        clock.start();
        while (!QFileInfo::exists(Mark(name))) {
            if (clock.elapsed() > 30000 ||
                QFileInfo::exists(Mark(m_other + QStringLiteral("-end")))) {
                Log({QStringLiteral("problem"), QStringLiteral("never came: ") + name});
                return false;
            }
            QThread::msleep(1);
        }
        return true;
    }

    // A source file of this instance, its content its own: the instance, the
    // number and the name inside, then bytes of its own.
    QString Source(const QString& name, qsizetype size) {
        const QString dir =
            m_folder + QStringLiteral("/sources/%1/%2").arg(m_role).arg(++m_sources);
        QDir().mkpath(dir);
        QByteArray bytes = QStringLiteral("LORIVEX two instances: %1 %2 %3\n")
                               .arg(m_role)
                               .arg(m_sources)
                               .arg(name)
                               .toUtf8();
        if (size > bytes.size()) {
            QByteArray rest(size - bytes.size(), '\0');
            m_random.fillRange(reinterpret_cast<quint32*>(rest.data()), rest.size() / 4);
            bytes += rest;
        }
        testsupport::WriteAll(dir + u'/' + name, bytes);
        return dir + u'/' + name;
    }

    // The main window's list for a node of the tree, as a click shows it.
    void ShowList(const QString& key) {
        form->tvwCategory->Select(key);
        form->SetDataList();
    }
    static int RowOf(const ui::ListView* list, const QString& id) {
        for (int r = 0; r < list->Count(); ++r)
            if (list->SubItem(r, kObjectIdColumn) == id) return r;
        return -1;
    }
    static QString KindNode(const QString& id) {
        return id.startsWith(kind::Main)     ? node::MainDiv
               : id.startsWith(kind::RefDoc) ? node::RefDocDiv
                                             : node::RefFileDiv;
    }
    template <class W>
    static W* WindowOf(const QString& id) {
        for (ui::Form* f : ui::Forms::All())
            if (auto* w = qobject_cast<W*>(f); w && w->ObjectID() == id) return w;
        return nullptr;
    }

    // Its row in the main list, then 表示.
    RecordWindow* Open(const QString& id) {
        ShowList(KindNode(id));
        const int row = RowOf(form->lsvData, id);
        if (row < 0) return nullptr;
        form->lsvData->SetCurrentRow(row);
        form->mnuDataView->trigger();
        return WindowOf<RecordWindow>(id);
    }
    // Its row selected in the main list, 削除, OK. True when its row left the
    // list, which the list does only for an item it deleted.
    bool Delete(const QString& stepName, const QString& id) {
        Step step(stepName);
        ShowList(KindNode(id));
        const int row = RowOf(form->lsvData, id);
        if (row < 0) return false;
        const QString name = form->lsvData->Text(row);
        form->lsvData->SetCurrentRow(row);
        form->lsvData->SetSelected(row, true);
        step.r.answerMsgBox(ui::mb::OK);
        form->mnuDataDelete->trigger();
        const bool deleted = RowOf(form->lsvData, id) < 0;
        if (deleted) Log({QStringLiteral("deleted"), step.name, id, name});
        LogStep(step, QStringLiteral("delete ") + id);
        return deleted;
    }
    // A record window may have closed itself, or have been made to.
    static bool Gone(const QPointer<RecordWindow>& w) { return !w || !w->isLoaded(); }
    // 本画面を閉じる; "No" to registering what a failed registration left.
    void Close(const QPointer<RecordWindow>& w) {
        if (Gone(w)) return;
        Step step(QStringLiteral("close"));
        if (!w->InDisplayMode()) step.r.answerMsgBox(ui::mb::No);
        w->mnuDataClose->trigger();
    }

    // 新規データ登録 › 定義データ / 文献データ of the main window.
    RecordWindow* OpenRegistration(const QString& letter) {
        if (letter == kind::Main) {
            form->mnuEntryMain->trigger();
            return SharedMainDataForm();
        }
        form->mnuEntryRefDoc->trigger();
        return SharedRefDocForm();
    }
    // Types the name and the body and registers (登録(&E)); writes down the ID
    // the window shows afterwards and whether it was told it was stored.
    bool Register(const QString& stepName, RecordWindow* w, const QString& name) {
        Step step(stepName);
        const QString letter = w->ObjectID().left(1);
        const QString body = name + QStringLiteral("の本文");
        w->txtFields[0].SetText(name);
        w->txtFields[2].SetText(body);
        w->mnuDataEntry->trigger();
        // A document's registration says nothing; its window turns to display.
        const bool stored = w->InDisplayMode() && !step.Failed() &&
                            (letter != kind::Main || step.Said(kRegistered));
        Log({QStringLiteral("register"), step.name, letter,
             stored ? QStringLiteral("ok") : QStringLiteral("refused"), w->ObjectID(), name, body,
             step.Boxes()});
        return stored;
    }
    frmRefFileEntry* OpenFileRegistration() {
        form->mnuEntryRefFile->trigger();
        return qobject_cast<frmRefFileEntry*>(ui::Forms::Find(kFileEntry));
    }
    // Types the path and registers; a window that stays is cancelled.
    bool RegisterFile(const QString& stepName, frmRefFileEntry* entry, const QString& source) {
        Step step(stepName);
        m_entryIdAtBox.clear();
        const QString shown = entry->txtFields[1].Text();
        entry->txtFields[0].SetText(source);
        QPointer<frmRefFileEntry> guard(entry);
        entry->cmdEntry->click();
        const bool closed = !guard || !guard->isLoaded();
        const bool stored = closed && step.Said(kRegistered) && !step.Failed();
        if (!closed) guard->cmdCancel->click();
        Log({QStringLiteral("register"), step.name, kind::RefFile,
             stored ? QStringLiteral("ok") : QStringLiteral("refused"),
             m_entryIdAtBox.isEmpty() ? shown : m_entryIdAtBox, QFileInfo(source).fileName(),
             source, step.Boxes()});
        return stored;
    }

    // 新規カテゴリ登録 at the top level: the node "分類別" selected.
    void CreateCategory(const QString& stepName, const QString& name) {
        Step step(stepName);
        ShowList(node::Category);
        step.r.answerMsgBox(ui::mb::OK);
        step.r.answerInputBox(name);
        form->mnuCategoryEntry->trigger();
        QString key;
        for (int i = kFixedNodeCount + 1; i <= form->tvwCategory->Count(); ++i)
            if (form->tvwCategory->Text(form->tvwCategory->Key(i)) == name)
                key = form->tvwCategory->Key(i);
        const bool made = !key.isEmpty() && !step.Failed();
        Log({QStringLiteral("category"), step.name,
             made ? QStringLiteral("ok") : QStringLiteral("refused"), key, name, step.Boxes()});
    }
    // 分類 › カテゴリに分類, the category in the picker, OK.
    void Classify(const QString& stepName, const QPointer<RecordWindow>& w,
                  const QString& category) {
        Step step(stepName);
        if (Gone(w)) return LogStep(step, QStringLiteral("no window to classify from"));
        const QString id = w->ObjectID();
        step.r.onModal(kPicker, [&](ui::Form* f) {
            auto* picker = static_cast<frmCategory*>(f);
            picker->tvwCategory->Select(category);
            picker->cmdOK->click();
            if (picker->isLoaded()) picker->cmdCancel->click();
        });
        w->mnuCategoryEntry->trigger();
        LogStep(step, QStringLiteral("classify %1 into %2").arg(id, category));
    }
    // リンク › the kind's item, the target's row in the data selection window,
    // OK to the question; `between` runs once the row is chosen.
    void Link(const QString& stepName, const QPointer<RecordWindow>& w, QAction* menu,
              const QString& target, const std::function<void()>& between = {}) {
        Step step(stepName);
        if (Gone(w)) return LogStep(step, QStringLiteral("no window to link from"));
        const QString id = w->ObjectID();
        step.r.onModal(kDataSelect, [&](ui::Form* f) {
            auto* s = static_cast<frmDataSelect*>(f);
            const int row = RowOf(s->lsvData, target);
            if (row >= 0) {
                s->lsvData->SetCurrentRow(row);
                if (between) between();
                step.r.answerMsgBox(ui::mb::OK);
                s->cmdOK->click();
            }
            if (s->isLoaded()) s->cmdCancel->click();
        });
        // The file menu asks first whether the file is an outside one.
        if (menu == w->mnuLinkRefFile) step.r.answerMsgBox(ui::mb::No);
        menu->trigger();
        LogStep(step, QStringLiteral("link %1 to %2").arg(id, target));
    }

    void RunLockStep();
    void RunFree();

    QString m_role, m_other, m_folder;
    QFile m_log;
    QString m_entryIdAtBox;
    int m_sources = 0;
    QRandomGenerator m_random;
};

// Each race of the two instances at the moment it matters: A's steps and
// B's, joined by the marks they post and await.
void TwoProgramsTest::RunLockStep() {
    const bool a = m_role == u'A';
    const QString me = m_role, other = m_other;
    auto mine = [&](const QString& n) { return me + n; };
    auto theirs = [&](const QString& n) { return other + n; };

    // s1-s3: both registration windows open before either registers, so that
    // both show the same new Object_ID.
    const struct {
        const char* step;
        QString kind;
    } registrations[] = {{"s1", kind::Main}, {"s2", kind::RefDoc}, {"s3", kind::RefFile}};
    for (const auto& reg : registrations) {
        const QString s = QString::fromLatin1(reg.step);
        ASSERT_TRUE(a || Await(QStringLiteral("A-") + s + QStringLiteral("-open")));
        QPointer<RecordWindow> w;
        frmRefFileEntry* entry = nullptr;
        if (reg.kind == kind::RefFile) {
            entry = OpenFileRegistration();
            ASSERT_NE(entry, nullptr);
        } else {
            w = OpenRegistration(reg.kind);
            ASSERT_NE(w.data(), nullptr);
        }
        Post(me + u'-' + s + QStringLiteral("-open"));
        ASSERT_TRUE(Await(a ? QStringLiteral("B-") + s + QStringLiteral("-open")
                            : QStringLiteral("A-") + s + QStringLiteral("-done")));
        const QString name = (a ? QStringLiteral("甲") : QStringLiteral("乙")) + s;
        if (entry)
            RegisterFile(s, entry, Source(me + QStringLiteral("-only.txt"), 100));
        else
            Register(s, w, name);
        Post(me + u'-' + s + QStringLiteral("-done"));
        Close(w);
    }

    // s4: a new top-level category in each, the second after the first is
    // stored.
    ASSERT_TRUE(a || Await(QStringLiteral("A-s4-done")));
    CreateCategory(QStringLiteral("s4"), a ? QStringLiteral("甲分類") : QStringLiteral("乙分類"));
    Post(mine(QStringLiteral("-s4-done")));
    ASSERT_TRUE(!a || Await(QStringLiteral("B-s4-done")));

    // s5: the same file name in both, while the parent holds the write lock:
    // A's copy is made and waits for its commit while B registers its own.
    Post(mine(QStringLiteral("-s5-ready")));
    ASSERT_TRUE(Await(QStringLiteral("P-s5-locked")));
    if (!a) {
        ASSERT_TRUE(Await(QStringLiteral("A-s5-going")));
        QThread::msleep(300);
    }
    {
        frmRefFileEntry* entry = OpenFileRegistration();
        ASSERT_NE(entry, nullptr);
        const QString source = Source(QStringLiteral("same.txt"), 2000);
        Post(mine(QStringLiteral("-s5-going")));
        RegisterFile(QStringLiteral("s5"), entry, source);
        Post(mine(QStringLiteral("-s5-done")));
    }
    ASSERT_TRUE(Await(theirs(QStringLiteral("-s5-done"))));

    // s6: B chooses 標的一 in its data selection window; A deletes it before
    // B says OK.
    if (a) {
        ASSERT_TRUE(Await(QStringLiteral("B-s6-choosing")));
        Delete(QStringLiteral("s6"), kTarget1);
        Post(QStringLiteral("A-s6-deleted"));
    } else {
        QPointer<RecordWindow> w = Open(kWindowB);
        ASSERT_NE(w.data(), nullptr);
        Link(QStringLiteral("s6"), w, w->mnuLinkMain, kTarget1, [&] {
            Post(QStringLiteral("B-s6-choosing"));
            Await(QStringLiteral("A-s6-deleted"));
        });
        Close(w);
    }

    // s7: A's window of 甲の窓 stays open while B deletes the item; then A
    // classifies it and links it from that window.
    if (a) {
        QPointer<RecordWindow> w = Open(kWindowA);
        ASSERT_NE(w.data(), nullptr);
        Post(QStringLiteral("A-s7-open"));
        ASSERT_TRUE(Await(QStringLiteral("B-s7-deleted")));
        Classify(QStringLiteral("s7"), w, kShared);
        Link(QStringLiteral("s7"), w, w->mnuLinkRefDoc, kDoc1);
        Close(w);
    } else {
        ASSERT_TRUE(Await(QStringLiteral("A-s7-open")));
        Delete(QStringLiteral("s7"), kWindowA);
        Post(QStringLiteral("B-s7-deleted"));
    }

    // s8: A deletes the category 消える分類 while B's tree still shows it; B
    // then classifies 標的二 into it and registers a definition with it
    // selected.
    if (a) {
        ASSERT_TRUE(Await(QStringLiteral("B-s8-ready")));
        Step step(QStringLiteral("s8"));
        ShowList(kDeleted);
        step.r.answerMsgBox(ui::mb::OK);
        form->mnuCategoryDelete->trigger();
        LogStep(step, QStringLiteral("delete category ") + kDeleted);
        Post(QStringLiteral("A-s8-deleted"));
    } else {
        QPointer<RecordWindow> w = Open(kTarget2);
        ASSERT_NE(w.data(), nullptr);
        ShowList(kDeleted);
        Post(QStringLiteral("B-s8-ready"));
        ASSERT_TRUE(Await(QStringLiteral("A-s8-deleted")));
        Classify(QStringLiteral("s8"), w, kDeleted);
        Close(w);
        QPointer<RecordWindow> entry = OpenRegistration(kind::Main);
        ASSERT_NE(entry.data(), nullptr);
        Register(QStringLiteral("s8-register"), entry, QStringLiteral("乙s8"));
        Close(entry);
    }

    // s9: A registers an outside file from the file link of 甲の窓二; B
    // deletes 甲の窓二 while A's registration window is open.
    if (a) {
        QPointer<RecordWindow> w = Open(kWindowA2);
        ASSERT_NE(w.data(), nullptr);
        Step step(QStringLiteral("s9"));
        const QString source = Source(QStringLiteral("linked.txt"), 500);
        step.r.onModal(kFileEntry, [&](ui::Form* f) {
            auto* entry = static_cast<frmRefFileEntry*>(f);
            Post(QStringLiteral("A-s9-entry"));
            Await(QStringLiteral("B-s9-deleted"));
            RegisterFile(QStringLiteral("s9-file"), entry, source);
        });
        step.r.answerMsgBox(ui::mb::Yes);
        w->mnuLinkRefFile->trigger();
        LogStep(step, QStringLiteral("file link of ") + kWindowA2);
        Close(w);
    } else {
        ASSERT_TRUE(Await(QStringLiteral("A-s9-entry")));
        Delete(QStringLiteral("s9"), kWindowA2);
        Post(QStringLiteral("B-s9-deleted"));
    }
}

// Both at once, each from its seed: registrations of every kind (the files
// under the same few names, some of them megabytes), links between whatever
// the lists show, deletions of definitions and documents.
void TwoProgramsTest::RunFree() {
    Post(m_role + QStringLiteral("-free"));
    ASSERT_TRUE(Await(m_other + QStringLiteral("-free")));
    const QString names[] = {QStringLiteral("shared.bin"), QStringLiteral("same.txt")};
    const QString mark = m_role == u'A' ? QStringLiteral("甲") : QStringLiteral("乙");
    for (int n = 0; n < 24; ++n) {
        const QString stepName = QStringLiteral("free%1").arg(n);
        // The first one a large file in both, so that the copies overlap.
        const int op = n == 0 ? 2 : int(m_random.bounded(10));
        if (op < 2) {
            QPointer<RecordWindow> w = OpenRegistration(op == 0 ? kind::Main : kind::RefDoc);
            if (!w) continue;
            Register(stepName, w, mark + stepName);
            Close(w);
        } else if (op < 4) {
            frmRefFileEntry* entry = OpenFileRegistration();
            if (!entry) continue;
            const qsizetype size = n > 0 && m_random.bounded(3) == 0
                                       ? 100
                                       : qsizetype(m_random.bounded(1 << 20, 6 << 20));
            RegisterFile(stepName, entry, Source(names[m_random.bounded(2)], size));
        } else if (op < 8) {
            ShowList(node::Div);
            if (form->lsvData->Count() == 0) continue;
            const QString source = form->lsvData->SubItem(
                int(m_random.bounded(form->lsvData->Count())), kObjectIdColumn);
            if (source.startsWith(kind::RefFile)) continue;
            QPointer<RecordWindow> w = Open(source);
            if (!w) continue;
            QAction* menus[] = {w->mnuLinkMain, w->mnuLinkRefDoc, w->mnuLinkRefFile};
            QAction* menu = menus[m_random.bounded(3)];
            // The target: a row of the kind's list as it is now.
            ShowList(menu == w->mnuLinkMain     ? node::MainDiv
                     : menu == w->mnuLinkRefDoc ? node::RefDocDiv
                                                : node::RefFileDiv);
            if (form->lsvData->Count() > 0) {
                const QString target = form->lsvData->SubItem(
                    int(m_random.bounded(form->lsvData->Count())), kObjectIdColumn);
                Link(stepName, w, menu, target);
            }
            Close(w);
        } else {
            // Only what this part registered: the items of the steps above
            // keep what those steps wrote, for the parent to find.
            ShowList(op == 8 ? node::MainDiv : node::RefDocDiv);
            QStringList ids;
            for (int row = 0; row < form->lsvData->Count(); ++row)
                if (form->lsvData->Text(row).contains(QStringLiteral("free")))
                    ids << form->lsvData->SubItem(row, kObjectIdColumn);
            if (!ids.isEmpty()) Delete(stepName, ids[m_random.bounded(int(ids.size()))]);
        }
    }
}

TEST_F(TwoProgramsTest, ChildIsOneInstance) {
    if (qEnvironmentVariable(kRoleVar).isEmpty())
        GTEST_SKIP() << "run by TwoProgramsTest.BothKeepEveryItemAndFileTheirOwn";
    StartChild();
    if (!HasFatalFailure()) {
        m_random.seed(quint32(qEnvironmentVariableIntValue(kSeedVar)) * 2 + (m_role == u'B'));
        RunLockStep();
        if (!HasFatalFailure()) RunFree();
    }
    EndChild();
}

// --- The parent: two instances, then the file and the folder -----------------

struct Registration {
    QString step, kind, outcome, id, name, body, boxes;  // body: a file's source path
    QString role;
    QString Describe() const {
        return QStringLiteral("%1 %2 %3 %4 \"%5\"").arg(role, step, kind, id, name);
    }
};

struct ChildLog {
    std::vector<Registration> registrations;
    std::vector<QStringList> deletions;   // {id, name}
    std::vector<QStringList> categories;  // {step, outcome, key, name, boxes}
    QStringList problems;
    QStringList lines;
};

ChildLog ReadLog(const QString& path, const QString& role) {
    ChildLog log;
    const QString text = QString::fromUtf8(testsupport::ReadAll(path));
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        log.lines << role + QStringLiteral(": ") + line;
        const QStringList f = line.split(u'\t');
        if (f[0] == QLatin1String("register") && f.size() >= 8)
            log.registrations.push_back({f[1], f[2], f[3], f[4], f[5], f[6], f[7], role});
        else if (f[0] == QLatin1String("deleted") && f.size() >= 4)
            log.deletions.push_back({f[2], f[3]});
        else if (f[0] == QLatin1String("category") && f.size() >= 6)
            log.categories.push_back(f.mid(1));
        else if (f[0] == QLatin1String("problem"))
            log.problems << role + QStringLiteral(": ") + f.mid(1).join(u' ');
    }
    return log;
}

// Rows of a query, their columns joined by "|".
QStringList Rows(const QString& kb, const char* sql) {
    return kbtest::Query(kb, QString::fromUtf8(sql));
}

QString Listed(const QStringList& faults) {
    return QStringLiteral("\n  ") + faults.join(QStringLiteral("\n  "));
}

TEST_F(TwoProgramsTest, BothKeepEveryItemAndFileTheirOwn) {
    const QString folder = dir();
    const QString kb = path(QStringLiteral("kb.mdb"));
    const QString refFile = path(QStringLiteral("RefFile"));
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("RefFile")));
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("sync")));
    testsupport::MakeKnowledgeBase(kb, kSeed);
    const int seed =
        qEnvironmentVariableIsSet(kSeedVar) ? qEnvironmentVariableIntValue(kSeedVar) : 16;
    SCOPED_TRACE(QStringLiteral("seed %1").arg(seed).toStdString());

    QProcess children[2];
    const QString roles[2] = {QStringLiteral("A"), QStringLiteral("B")};
    for (int i = 0; i < 2; ++i) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kRoleVar), roles[i]);
        env.insert(QString::fromLatin1(kFolderVar), folder);
        env.insert(QString::fromLatin1(kSeedVar), QString::number(seed));
        children[i].setProcessEnvironment(env);
        children[i].setProcessChannelMode(QProcess::MergedChannels);
        children[i].setStandardOutputFile(
            path(QStringLiteral("out-") + roles[i] + QStringLiteral(".txt")));
        children[i].start(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--gtest_filter=TwoProgramsTest.ChildIsOneInstance")});
        ASSERT_TRUE(children[i].waitForStarted(10000));
    }

    // s5: the write lock held while A's copy waits for its commit and B
    // registers a file of the same name; let go once B is done or waits too.
    const auto mark = [&](const QString& name) {
        return QFileInfo::exists(folder + QStringLiteral("/sync/") + name);
    };
    const auto await = [&](const std::function<bool()>& done, int ms) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms) QThread::msleep(1);
        return done();
    };
    // A child that ended, or died, ends the waiting.
    const auto ended = [&] {
        return mark(QStringLiteral("A-end")) || mark(QStringLiteral("B-end")) ||
               children[0].waitForFinished(0) || children[1].waitForFinished(0);
    };
    if (await(
            [&] {
                return (mark(QStringLiteral("A-s5-ready")) && mark(QStringLiteral("B-s5-ready"))) ||
                       ended();
            },
            60000) &&
        !ended()) {
        sqlite3* lock = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(kb).constData(), &lock, SQLITE_OPEN_READWRITE,
                                  nullptr),
                  SQLITE_OK);
        sqlite3_busy_timeout(lock, 5000);
        EXPECT_EQ(sqlite3_exec(lock, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        testsupport::WriteAll(folder + QStringLiteral("/sync/P-s5-locked"), QByteArray());
        await([&] { return mark(QStringLiteral("B-s5-going")) || ended(); }, 30000);
        await([&] { return mark(QStringLiteral("B-s5-done")); }, 500);
        sqlite3_exec(lock, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(lock);
    }

    QString output;
    for (int i = 0; i < 2; ++i) {
        if (!children[i].waitForFinished(120000)) children[i].kill();
        children[i].waitForFinished(5000);
        const QString said = QString::fromUtf8(
            testsupport::ReadAll(path(QStringLiteral("out-") + roles[i] + QStringLiteral(".txt"))));
        EXPECT_EQ(children[i].exitStatus(), QProcess::NormalExit) << roles[i].toStdString();
        EXPECT_EQ(children[i].exitCode(), 0) << "instance " << roles[i].toStdString() << ":\n"
                                             << said.toStdString();
    }

    ChildLog logs[2] = {ReadLog(path(QStringLiteral("log-A.txt")), roles[0]),
                        ReadLog(path(QStringLiteral("log-B.txt")), roles[1])};
    std::vector<Registration> registrations;
    std::set<std::pair<QString, QString>> deleted;
    QStringList problems, lines;
    for (const ChildLog& log : logs) {
        registrations.insert(registrations.end(), log.registrations.begin(),
                             log.registrations.end());
        for (const QStringList& d : log.deletions) deleted.insert({d[0], d[1]});
        problems << log.problems;
        lines << log.lines;
    }
    // The children did their scripts to the end and nothing unscripted showed.
    EXPECT_TRUE(problems.isEmpty())
        << "problems in the children:" << Listed(problems).toStdString();
    EXPECT_GE(registrations.size(), 12u) << "the children did not get far";

    // --- The file --------------------------------------------------------
    EXPECT_EQ(Rows(kb, "PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});

    static const char* const kItems =
        "(SELECT Object_ID FROM Main UNION ALL SELECT Object_ID FROM RefDoc "
        "UNION ALL SELECT Object_ID FROM RefFile)";
    const QStringList danglingLinks = kbtest::Query(
        kb, QStringLiteral("SELECT Link_Object_ID || ' - ' || Object_ID FROM Link WHERE "
                           "Link_Object_ID NOT IN %1 OR Object_ID NOT IN %1")
                .arg(QString::fromLatin1(kItems)));
    EXPECT_TRUE(danglingLinks.isEmpty())
        << "Link rows naming an item that does not exist:" << Listed(danglingLinks).toStdString();
    const QStringList danglingClassifications = kbtest::Query(
        kb, QStringLiteral("SELECT Category_ID || ' - ' || Object_ID FROM Category WHERE "
                           "Object_ID NOT IN %1 OR Category_ID NOT IN "
                           "(SELECT Category_ID FROM Category_ID)")
                .arg(QString::fromLatin1(kItems)));
    EXPECT_TRUE(danglingClassifications.isEmpty())
        << "Category rows naming an item or a category that does not exist:"
        << Listed(danglingClassifications).toStdString();
    const QStringList twice = kbtest::Query(
        kb, QStringLiteral("SELECT Object_ID FROM %1 GROUP BY Object_ID HAVING count(*) > 1")
                .arg(QString::fromLatin1(kItems)));
    EXPECT_TRUE(twice.isEmpty()) << "Object_IDs stored more than once:"
                                 << Listed(twice).toStdString();

    // --- What the instances were told ------------------------------------
    QStringList refused;
    for (const Registration& r : registrations)
        if (r.outcome != QLatin1String("ok") && !kMayRefuse.count(r.step))
            refused << r.Describe() + QStringLiteral(": ") + r.boxes;
    for (const ChildLog& log : logs)
        for (const QStringList& c : log.categories)
            if (c[1] != QLatin1String("ok"))
                refused << QStringLiteral("category %1 \"%2\": %3").arg(c[0], c[3], c[4]);
    EXPECT_TRUE(refused.isEmpty()) << "registrations refused although nothing stood in their way:"
                                   << Listed(refused).toStdString();

    // Definitions and documents: each one told stored is there under the ID
    // its window showed, unless an instance deleted it since.
    const QStringList items = kbtest::Query(
        kb, QStringLiteral("SELECT Object_ID || '\t' || Name || '\t' || Explanation FROM Main "
                           "UNION ALL SELECT Object_ID || '\t' || Name || '\t' || Explanation "
                           "FROM RefDoc"));
    std::set<QString> storedItems(items.begin(), items.end());
    QStringList missingItems;
    std::set<QString> toldItems;
    for (const Registration& r : registrations) {
        if (r.kind == kind::RefFile || r.outcome != QLatin1String("ok")) continue;
        const QString row = r.id + u'\t' + r.name + u'\t' + r.body;
        toldItems.insert(row);
        if (!storedItems.count(row) && !deleted.count({r.id, r.name}))
            missingItems << r.Describe() + QStringLiteral(" is not stored under that ID");
    }
    EXPECT_TRUE(missingItems.isEmpty())
        << "items their instance was told were stored, not in the file:"
        << Listed(missingItems).toStdString();
    std::set<QString> seeded;
    for (const auto& t : kSeed)
        if (t.table != QLatin1String("Category_ID"))
            for (const QStringList& row : t.rows)
                seeded.insert(row[1] + u'\t' + row[0] + u'\t' + row[2]);
    QStringList untold;
    for (const QString& row : items)
        if (!seeded.count(row) && !toldItems.count(row))
            untold << row + QStringLiteral(": no instance was told it was stored");

    // Categories: each one told made is there with its name.
    const QStringList categories =
        kbtest::Query(kb, QStringLiteral("SELECT Category_ID || '\t' || Name FROM Category_ID"));
    QStringList missingCategories;
    for (const ChildLog& log : logs)
        for (const QStringList& c : log.categories)
            if (c[1] == QLatin1String("ok") && !categories.contains(c[2] + u'\t' + c[3]))
                missingCategories << QStringLiteral("%1 \"%2\"").arg(c[2], c[3]);
    EXPECT_TRUE(missingCategories.isEmpty()) << "categories their instance showed, not in the file:"
                                             << Listed(missingCategories).toStdString();

    // --- The files -------------------------------------------------------
    // Every source's content names the registration it was copied for.
    std::map<QByteArray, const Registration*> ofContent;
    for (const Registration& r : registrations)
        if (r.kind == kind::RefFile) ofContent[testsupport::ReadAll(r.body)] = &r;
    const auto whose = [&](const QByteArray& bytes) -> const Registration* {
        const auto it = ofContent.find(bytes);
        return it == ofContent.end() ? nullptr : it->second;
    };

    const QStringList fileRows =
        kbtest::Query(kb, QStringLiteral("SELECT Object_ID || '\t' || Name FROM RefFile"));
    QStringList badRows;
    std::set<QString> namedFiles;
    std::set<const Registration*> heldByRow;
    for (const QString& row : fileRows) {
        const QString id = row.section(u'\t', 0, 0), name = row.section(u'\t', 1);
        if (!namedFiles.insert(name).second)
            badRows << row + QStringLiteral(": a second row names this file");
        const QString file = refFile + u'/' + name;
        if (!QFileInfo(file).isFile()) {
            badRows << row + QStringLiteral(": its file is missing");
            // The registrations that showed its ID and were told it failed.
            QStringList told;
            for (const Registration& r : registrations)
                if (r.kind == kind::RefFile && r.id == id && r.outcome != QLatin1String("ok"))
                    told << r.Describe() + QStringLiteral(" was told: ") + r.boxes;
            if (!told.isEmpty())
                untold << row + QStringLiteral(": stored, yet ") + told.join(QStringLiteral("; "));
            continue;
        }
        const Registration* owner = whose(testsupport::ReadAll(file));
        if (!owner) {
            badRows << row + QStringLiteral(": its file holds no registered content");
            continue;
        }
        heldByRow.insert(owner);
        if (owner->outcome != QLatin1String("ok"))
            untold << row + QStringLiteral(
                                ": stored with the file of %1, whose instance was told: %2")
                                .arg(owner->Describe(), owner->boxes);
        else if (owner->id != id)
            badRows << row + QStringLiteral(": its file is the one registered as ") +
                           owner->Describe();
    }
    EXPECT_TRUE(badRows.isEmpty())
        << "file items without a file of their own:" << Listed(badRows).toStdString();
    EXPECT_TRUE(untold.isEmpty()) << "stored items whose instance was told they were not:"
                                  << Listed(untold).toStdString();

    // No registered file was deleted or replaced: each one told stored is a
    // file item's file, and each source is in one file at most.
    QStringList lostFiles;
    std::map<const Registration*, QStringList> copies;
    QStringList strays;
    QDirIterator it(refFile, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString relative = QDir(refFile).relativeFilePath(file);
        const Registration* owner = whose(testsupport::ReadAll(file));
        if (owner) copies[owner] << relative;
        const bool visible = !relative.contains(u'/') && !relative.startsWith(u'.');
        if (visible && !namedFiles.count(relative))
            strays << relative + QStringLiteral(": a file no item names");
        else if (!visible && owner)
            strays << relative + QStringLiteral(": a copy left of ") + owner->Describe();
    }
    for (const Registration& r : registrations) {
        if (r.kind != kind::RefFile || r.outcome != QLatin1String("ok")) continue;
        if (!heldByRow.count(&r))
            lostFiles << r.Describe() + QStringLiteral(": no file item has its file (copies: ") +
                             copies[&r].join(QStringLiteral(", ")) + u')';
    }
    for (const auto& [owner, files] : copies)
        if (files.size() > 1)
            lostFiles << owner->Describe() + QStringLiteral(" lies in ") +
                             files.join(QStringLiteral(", "));
    EXPECT_TRUE(lostFiles.isEmpty())
        << "registered files lost or replaced:" << Listed(lostFiles).toStdString();
    EXPECT_TRUE(strays.isEmpty()) << "files left in RefFile:" << Listed(strays).toStdString();

    // Through the program: each file item opens its own file.
    gstrCurDir = folder;
    QStringList opened;
    platform::SetShellOpener([&](const QString& file) {
        opened << file;
        return 33;
    });
    ASSERT_TRUE(OpenDbFile(kb));
    form->tvwCategory->Select(node::RefFileDiv);
    form->SetDataList();
    QStringList wrongOpens;
    for (int row = 0; row < form->lsvData->Count(); ++row) {
        const QString id = form->lsvData->SubItem(row, kObjectIdColumn);
        ui::Responder step;
        opened.clear();
        step.answerMsgBox(ui::mb::OK);
        form->lsvData->SetCurrentRow(row);
        form->mnuDataView->trigger();
        const Registration* owner =
            opened.size() == 1 ? whose(testsupport::ReadAll(opened[0])) : nullptr;
        if (!step.msgBoxes().empty())
            wrongOpens << id + QStringLiteral(" says: ") + step.msgBoxes()[0].text;
        else if (!owner)
            wrongOpens << id + QStringLiteral(" opens ") + opened.join(u',') +
                              QStringLiteral(", which holds no registered content");
        else if (owner->id != id || owner->outcome != QLatin1String("ok"))
            wrongOpens << id + QStringLiteral(" opens the file of ") + owner->Describe();
    }
    platform::SetShellOpener({});
    EXPECT_TRUE(wrongOpens.isEmpty())
        << "file items that do not open their own file:" << Listed(wrongOpens).toStdString();
    // What each instance was told, to read the failures above by.
    if (HasFailure())
        std::cout << "What the two instances were told:" << Listed(lines).toStdString() << '\n';
}

}  // namespace
