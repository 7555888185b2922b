#include "safety/restore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopedValueRollback>
#include <utility>

#include "app/globals.h"
#include "app/handler.h"
#include "app/titles.h"
#include "db/dbfile.h"
#include "db/dbfileview.h"
#include "db/required.h"
#include "db/storedfiles.h"
#include "platform/clock.h"
#include "platform/db/backup.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/ui/dialogs.h"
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
    });
    if (!restored) return false;
    return OpenKnowledgeBase(kb);
}

bool OfferBackupOfDamaged(const QString& path) {
    if (Offering()) return false;
    const QScopedValueRollback<bool> offering(Offering(), true);
    const std::optional<BackupEntry> newest = NewestVerifiedBackup(path);
    if (!newest) return false;
    const int answer =
        ui::MsgBox(QStringLiteral("データベースが破損しています。") + BackupDateText(*newest) +
                       QStringLiteral(" のバックアップを開きますか。"),
                   ui::mb::OKCancel | ui::mb::Exclamation, title::Failure);
    if (answer != ui::mb::OK) return false;
    const bool replaced = WithHandler(QStringLiteral("OfferBackupOfDamaged"), [&] {
        const QFileInfo kb(path);
        // The copy first, beside the file, so that the damaged one is moved
        // only once its replacement is whole on disk.
        const QString part =
            kb.path() + QStringLiteral("/.") + kb.fileName() + QStringLiteral(".lorivex-part");
        QFile::remove(part);
        platform::CopyToNewFile(newest->path, part);
        const QString aside = AsideName(path);
        platform::RenameToNewName(path, aside);
        const QString journal = path + QStringLiteral("-journal");
        if (QFileInfo::exists(journal))
            platform::RenameToNewName(journal, aside + QStringLiteral("-journal"));
        platform::RenameToNewName(part, path);
    });
    // Called from the opening of the file: the opening shows it.
    return replaced && OpenDbFile(path);
}

void InstallSafetyNet() {
    EnableAutomaticBackups(true);
    SetDamagedFileHandler(OfferBackupOfDamaged);
}

void UninstallSafetyNet() {
    ResetBackupState();
    SetDamagedFileHandler({});
    SetOpenKnowledgeBaseHandler({});
}
