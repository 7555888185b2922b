#include "safety/restore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QScopedValueRollback>
#include <QSet>
#include <QTimer>
#include <utility>

#include "app/globals.h"
#include "app/handler.h"
#include "app/reporterror.h"
#include "app/titles.h"
#include "db/dbfile.h"
#include "db/dbfileview.h"
#include "db/history.h"
#include "db/required.h"
#include "db/storedfiles.h"
#include "platform/clock.h"
#include "platform/db/backup.h"
#include "platform/db/dberrors.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/progressbar.h"

namespace db = platform::db;
namespace ui = platform::ui;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

OpenKnowledgeBaseHandler& OpenHandler() {
    static OpenKnowledgeBaseHandler handler;
    return handler;
}

// The stored files the backup's manifest names that RefFile lacks, copied
// back from the backup folder's own RefFile when it has them.
void BringBackStoredFiles(const QString& backupPath) {
    QFile file(ManifestOf(backupPath));
    if (!file.open(QIODevice::ReadOnly)) return;
    const QJsonObject manifest = QJsonDocument::fromJson(file.readAll()).object();
    const QString from = manifest.value(QStringLiteral("refFileFolder")).toString();
    if (from.isEmpty() || QDir(from) == QDir(RefFileFolder()) ||
        !QFileInfo(RefFileFolder()).isDir())
        return;
    for (const QJsonValue& v : manifest.value(QStringLiteral("files")).toArray()) {
        const QString name = v.toObject().value(QStringLiteral("name")).toString();
        const QString target = RefFileFolder() + u'/' + name;
        const QString source = from + u'/' + name;
        if (name.isEmpty() || name.contains(u'/') || QFileInfo::exists(target) ||
            !QFileInfo(source).isFile())
            continue;
        // Through the work folder, as a registration's copy: a kill leaves
        // nothing under a name in RefFile that recovery cannot tell apart.
        StoredFileCopy copy(source);
        if (copy.TakeExactName(name)) copy.Keep();
    }
}

// The history that goes with the restored rows: the backup's copy of it in
// place of the live one, which the backup made just before the restore
// holds; without a copy the live one is set aside, since its commands no
// longer stand in the rows. The open that follows attaches it.
void PutBackHistory(const QString& backupPath, const QString& kb) {
    Required(gdbData).UseHistory(QString(), 0, QString(), {});
    const QString live = HistoryPathOf(kb);
    const QString copy = HistoryOf(backupPath);
    if (QFileInfo::exists(copy)) {
        const QString part =
            live + QStringLiteral(".%1.lorivex-part")
                       .arg(QRandomGenerator::system()->generate64(), 16, 16, QChar(u'0'));
        platform::CopyToNewFile(copy, part);
        platform::RenameReplacing(part, live);
    } else if (QFileInfo::exists(live)) {
        const QFileInfo info(kb);
        platform::RenameToNewName(live,
                                  info.path() + u'/' + info.completeBaseName() +
                                      QStringLiteral(".before-restore-") +
                                      platform::Now().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                                      QStringLiteral(".lorivex-history"));
    }
}

// A name for the damaged file that no file has yet.
QString AsideName(const QString& path) {
    const QFileInfo kb(path);
    const QString base = kb.path() + u'/' + kb.completeBaseName() + QStringLiteral(".damaged-") +
                         platform::Now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = base + QStringLiteral(".mdb");
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = base + u'-' + QString::number(n) + QStringLiteral(".mdb");
    return aside;
}

bool& Offering() {
    static bool offering = false;
    return offering;
}

}  // namespace

void SetOpenKnowledgeBaseHandler(OpenKnowledgeBaseHandler handler) {
    OpenHandler() = std::move(handler);
}

bool OpenKnowledgeBase(const QString& path) {
    const OpenKnowledgeBaseHandler handler = OpenHandler();
    return handler ? handler(path) : OpenDbFile(path);
}

QString BackupDateText(const BackupEntry& backup) {
    return backup.when.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

bool RestoreBackup(const BackupEntry& backup) {
    const QString kb = Required(gdbData).path();
    // So that the restore itself can be undone by restoring this one.
    if (MakeBackup(BackupReason::BeforeRestore).isEmpty()) return false;
    const bool restored = WithHandler(QStringLiteral("RestoreBackup"), [&] {
        // Never a copy that is not whole: checked before anything changes.
        std::vector<std::int64_t> counts = backup.counts;
        if (std::find(counts.begin(), counts.end(), -1) != counts.end())
            counts = db::CountRows(backup.path, kBackupTables);
        db::VerifyCopy(backup.path, kBackupTables, counts);
        db::CopyProgress progress;
        ui::ProgressBar* bar =
            RegisteredDbFileView() ? &RegisteredDbFileView()->TreeProgress() : nullptr;
        if (bar) {
            bar->SetMin(0);
            bar->SetMax(100);
            bar->SetValue(0);
            bar->setVisible(true);
        }
        Required(gdbData).RestoreFrom(backup.path, &progress, [&] {
            if (bar && progress.total > 0)
                bar->SetValue(
                    int(std::min<std::int64_t>(100, 100 * progress.done / progress.total)));
        });
        if (bar) bar->setVisible(false);
        BringBackStoredFiles(backup.path);
        PutBackHistory(backup.path, kb);
    });
    if (!restored) return false;
    return OpenKnowledgeBase(kb);
}

namespace {

// Asks, then puts the newest verified backup in place of the damaged file;
// true when it did. The caller opens it.
bool PutBackupInPlaceOfDamaged(const QString& path) {
    if (Offering()) return false;
    const QScopedValueRollback<bool> offering(Offering(), true);
    const std::optional<BackupEntry> newest = NewestVerifiedBackup(path);
    if (!newest) return false;
    const int answer =
        ui::MsgBox(QStringLiteral("データベースが破損しています。") + BackupDateText(*newest) +
                       QStringLiteral(" のバックアップを開きますか。"),
                   ui::mb::OKCancel | ui::mb::Exclamation, title::Failure);
    if (answer != ui::mb::OK) return false;
    return WithHandler(QStringLiteral("OfferBackupOfDamaged"), [&] {
        const QFileInfo kb(path);
        // The copy first, beside the file and under a name of its own, so
        // that the damaged one is moved only once its replacement is whole.
        const QString part =
            kb.path() + QStringLiteral("/.") + kb.fileName() +
            QStringLiteral(".%1.lorivex-part")
                .arg(QRandomGenerator::system()->generate64(), 16, 16, QChar(u'0'));
        const platform::FileId copy = platform::CopyToNewFile(newest->path, part);
        struct RemovedUnlessMoved {
            const QString& part;
            const platform::FileId& copy;
            ~RemovedUnlessMoved() { platform::RemoveIfSame(part, copy); }
        } removed{part, copy};
        const QString aside = AsideName(path);
        platform::RenameToNewName(path, aside);
        const QString journal = path + QStringLiteral("-journal");
        if (QFileInfo::exists(journal))
            platform::RenameToNewName(journal, aside + QStringLiteral("-journal"));
        platform::RenameToNewName(part, path);
    });
}

// Damage met during a command: offered once per file and run, after the
// command, as a command of its own.
void OfferAfterReport(long number) {
    if (number != platform::db::err::Damaged || !gdbData) return;
    const QString path = gdbData->path();
    static QSet<QString> offered;
    if (offered.contains(path) || !NewestVerifiedBackup(path)) return;
    offered.insert(path);
    QObject* main = ui::Forms::Find(QStringLiteral("frmMainMenu"));
    if (!main) return;
    QTimer::singleShot(
        0, main, Guard(main, QStringLiteral("OfferBackupOfDamaged"), [path] {
            if (gdbData && gdbData->path() == path && PutBackupInPlaceOfDamaged(path))
                OpenKnowledgeBase(path);
        }));
}

}  // namespace

bool OfferBackupOfDamaged(const QString& path) {
    // Called from the opening of the file: the opening shows it.
    return PutBackupInPlaceOfDamaged(path) && OpenDbFile(path);
}

void InstallSafetyNet() {
    EnableAutomaticBackups(true);
    SetDamagedFileHandler(OfferBackupOfDamaged);
    SetAfterReport(OfferAfterReport);
}

void UninstallSafetyNet() {
    ResetBackupState();
    SetDamagedFileHandler({});
    SetAfterReport(nullptr);
    SetOpenKnowledgeBaseHandler({});
}
