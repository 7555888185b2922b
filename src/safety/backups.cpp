/*
 * Copies the open knowledge base, its history and, for a backup root outside the program folder,
 * its stored files into dated backups, and thins out old ones. Commands, repairs and the
 * before-write hook all go through MakeBackup to WriteBackup, which makes room, copies under
 * temporary names, gives the final names and rotates. A backup exists once its .mdb name does;
 * ListBackups finds it by that name and judges it by the manifest beside it. The switch, the
 * hourly record and the running flag live in function statics, and automatic backups stay off
 * until EnableAutomaticBackups(true).
 */
#include "safety/backups.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopedValueRollback>
#include <QStorageInfo>
#include <algorithm>
#include <set>
#include <utility>

#include "app/globals.h"
#include "app/handler.h"
#include "app/titles.h"
#include "db/dbfileview.h"
#include "db/history.h"
#include "db/required.h"
#include "db/transaction.h"
#include "platform/busy.h"
#include "platform/clock.h"
#include "platform/db/backup.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/progressbar.h"
#include "safety/settings.h"

namespace db = platform::db;
namespace ui = platform::ui;

// The order matters: the counts of a copy and those of a BackupEntry are matched to these names by
// position.
const QStringList kBackupTables = {QStringLiteral("Main"),    QStringLiteral("RefDoc"),
                                   QStringLiteral("RefFile"), QStringLiteral("OpenApp"),
                                   QStringLiteral("Link"),    QStringLiteral("Category_ID"),
                                   QStringLiteral("Category")};

namespace {

const QString kLocation = QStringLiteral("MakeBackup");
const QString kCrLf = QStringLiteral("\r\n");
// Together with a leading dot this marks a file still being written; RemoveLeftovers looks for
// both.
const QString kPartSuffix = QStringLiteral(".lorivex-part");
// Fixed width with the largest unit first, so stamps compared as text sort by time.
// BackupNamePattern expects exactly these eight and six digits.
const QString kStampFormat = QStringLiteral("yyyyMMdd-HHmmss");
// The three limits add up: a backup stays when it is among the newest 20, or the newest of its day
// within 30 days, or the newest of its month within 12 months.
constexpr int kKeepLast = 20;
constexpr int kKeepDays = 30;
constexpr int kKeepMonths = 12;
constexpr qint64 kAutomaticIntervalSecs = 3600;
// Room left free beside a backup: a tenth of it, and at least this much.
constexpr std::int64_t kMinimumMargin = 16 * 1024 * 1024;
// A leftover of a backup cut short is removed once it is this old: a younger
// one may be another instance's backup under way.
constexpr qint64 kLeftoverAgeSecs = 3600;

FreeSpaceProbe& Probe() {
    static FreeSpaceProbe probe;
    return probe;
}

// Read by the hook and by BackupBeforeChange; a backup the user asks for does not depend on it.
bool& AutomaticOn() {
    static bool on = false;
    return on;
}

// When each knowledge base (by path) was last backed up automatically in
// this run.
QHash<QString, QDateTime>& LastAutomatic() {
    static QHash<QString, QDateTime> last;
    return last;
}

// True while MakeBackup works. A write or command arriving meanwhile must not start a second
// backup inside the first.
bool& Backing() {
    static bool backing = false;
    return backing;
}

QString KbName(const QString& kbPath) {
    return QFileInfo(kbPath).completeBaseName();
}

// Where no folder was chosen, backups go to Backup under the current folder, which lies inside the
// program folder and so gets no copies of the stored files.
QString BackupRoot() {
    const QString chosen = ChosenBackupFolder();
    return chosen.isEmpty() ? gstrCurDir + QStringLiteral("/Backup") : QDir::cleanPath(chosen);
}

// The slash in the prefix test keeps a sibling out: with the program in /app, /app/Backup is
// inside but /app2 is not.
bool InProgramFolder(const QString& folder) {
    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString program = QDir::cleanPath(QFileInfo(gstrCurDir).absoluteFilePath());
    return root == program || root.startsWith(program + u'/');
}

// Captures the stamp and the optional number after it. The name is escaped because a knowledge
// base name may hold characters such as a dot or parentheses that mean something in a pattern.
QRegularExpression BackupNamePattern(const QString& kbPath) {
    return QRegularExpression(QStringLiteral("^%1-(\\d{8}-\\d{6})(?:-(\\d+))?\\.mdb$")
                                  .arg(QRegularExpression::escape(KbName(kbPath))));
}

// The path must end in ".mdb": the last four characters are cut without a look at them.
QString StemOf(const QString& backupPath) {
    QString stem = backupPath;
    stem.chop(4);  // ".mdb"
    return stem;
}

// A missing, unreadable or malformed manifest gives an empty object, so its backup is listed as
// not verified and its counts as -1.
QJsonObject ReadManifest(const QString& backupPath) {
    QFile file(ManifestOf(backupPath));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

std::int64_t FreeSpace(const QString& folder) {
    if (Probe()) return Probe()(folder);
    return QStorageInfo(folder).bytesAvailable();
}

// The database goes first: if the removal is cut short after it, the manifest and history are left
// without an .mdb, which RemoveLeftovers recognises and clears later. Copied stored files stay,
// since other backups may share them.
void RemoveBackup(const BackupEntry& backup) {
    QFile::remove(backup.path);
    QFile::remove(ManifestOf(backup.path));
    QFile::remove(HistoryOf(backup.path));
}

// What a backup cut short left: its files under temporary names, and the
// manifest and history of a copy that never got its name.
void RemoveLeftovers(const QString& folder, const QString& kbPath) {
    const QDir dir(folder);
    const QDateTime old = QDateTime::currentDateTime().addSecs(-kLeftoverAgeSecs);
    const QString stemPrefix = KbName(kbPath) + u'-';
    // Hidden files are asked for because the temporary names begin with a dot, which hides them on
    // Unix systems.
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        if (file.lastModified() > old) continue;
        const QString name = file.fileName();
        const bool part = name.startsWith(u'.') &&
                          (name.endsWith(kPartSuffix) || name.endsWith(kPartSuffix + "-journal"));
        // The .mdb this manifest or history would belong to: "kb-20240501-101500.manifest.json"
        // leads to "kb-20240501-101500.mdb". The 1 taken from sizeof is the literal's closing
        // zero.
        QString mdb;
        if (name.startsWith(stemPrefix) && name.endsWith(QStringLiteral(".manifest.json")))
            mdb = name.chopped(int(sizeof(".manifest.json") - 1)) + QStringLiteral(".mdb");
        else if (name.startsWith(stemPrefix) && name.endsWith(QStringLiteral(".lorivex-history")))
            mdb = name.chopped(int(sizeof(".lorivex-history") - 1)) + QStringLiteral(".mdb");
        // A manifest or history goes only when its .mdb is absent, so the companions of a finished
        // backup are left alone whatever their age.
        if (part || (!mdb.isEmpty() && !dir.exists(mdb))) QFile::remove(file.filePath());
    }
}

// The next free name of a backup made now: the time, and a number after it
// when a backup of that second is there already.
QString NewStem(const QString& folder, const QString& kbPath) {
    const QString base =
        folder + u'/' + KbName(kbPath) + u'-' + platform::Now().toString(kStampFormat);
    QString stem = base;
    // Counting starts at 2, so three backups in one second end in the plain stamp, "-2" and "-3".
    // Only the .mdb is tested, as it alone marks a finished backup.
    for (int n = 2; QFileInfo::exists(stem + QStringLiteral(".mdb")); ++n)
        stem = base + u'-' + QString::number(n);
    return stem;
}

// Removes the files it names when the scope ends, unless released: a backup
// that fails leaves none of its temporary files.
struct TemporaryFiles {
    QStringList paths;
    // After a successful backup the files have moved to their final names, so these removals find
    // nothing. The journal is removed too, as a copy cut short can leave one beside its database.
    ~TemporaryFiles() {
        for (const QString& path : std::as_const(paths)) {
            QFile::remove(path);
            QFile::remove(path + QStringLiteral("-journal"));
        }
    }
};

// The progress bar of the main window while a copy runs.
class ProgressShown {
public:
    ProgressShown() {
        // Without a registered view the bar stays null and the copy runs with no display.
        if (DbFileView* view = RegisteredDbFileView()) {
            m_bar = &view->TreeProgress();
            m_bar->SetMin(0);
            m_bar->SetMax(100);
            m_bar->SetValue(0);
            m_bar->setVisible(true);
        }
    }
    ~ProgressShown() {
        if (m_bar) m_bar->setVisible(false);
    }
    // A copy of this object would hide the bar when destroyed, while the first one still needs it.
    ProgressShown(const ProgressShown&) = delete;
    ProgressShown& operator=(const ProgressShown&) = delete;

    // The returned function refers to this object and to progress, so both must outlive the copy
    // that calls it.
    std::function<void()> Follow(const db::CopyProgress& progress) {
        return [this, &progress] {
            const std::int64_t total = progress.total;
            // A total of zero is skipped to avoid dividing by it. With 30 of 120 done the bar
            // shows 25; the clamp covers a done count that passes the total.
            if (m_bar && total > 0)
                m_bar->SetValue(int(std::clamp<std::int64_t>(100 * progress.done / total, 0, 100)));
        };
    }

private:
    ui::ProgressBar* m_bar = nullptr;
};

// One entry of the manifest's file list; modified is in milliseconds since the epoch, and sha256
// is in hex.
struct StoredFile {
    QString name;
    std::int64_t size = 0;
    qint64 modified = 0;
    QString sha256;
};

// Throws when the file can't be opened, which ends the backup before its manifest is written.
QString Sha256Of(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Failure(platform::errnum::PathFileAccess,
                                QStringLiteral("cannot read ") + path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

// The stored files the knowledge base names, as they are now; a file whose
// size and time are those the previous manifest recorded keeps its hash.
std::vector<StoredFile> DescribeStoredFiles(const QStringList& names, const QJsonObject& previous) {
    QHash<QString, QJsonObject> known;
    for (const QJsonValue& v : previous.value(QStringLiteral("files")).toArray())
        known.insert(v.toObject().value(QStringLiteral("name")).toString(), v.toObject());
    std::vector<StoredFile> files;
    std::set<QString> seen;
    for (const QString& name : names) {
        const QFileInfo info(RefFileFolder() + u'/' + name);
        // Skips what can't be a file directly in the folder: empty names, names with a slash and
        // names with no file. The insert comes last, so only usable names are remembered, and a
        // name occurring twice is described once.
        if (name.isEmpty() || name.contains(u'/') || !info.isFile() || !seen.insert(name).second)
            continue;
        StoredFile f{name, info.size(), info.lastModified().toMSecsSinceEpoch(), {}};
        const QJsonObject old = known.value(name);
        // Both size and time must match for the old hash to be reused; this spares reading every
        // unchanged file in full on each backup.
        if (!old.isEmpty() && old.value(QStringLiteral("size")).toInteger() == f.size &&
            old.value(QStringLiteral("modified")).toInteger() == f.modified)
            f.sha256 = old.value(QStringLiteral("sha256")).toString();
        else
            f.sha256 = Sha256Of(info.filePath());
        files.push_back(std::move(f));
    }
    return files;
}

// Copies into the backup's RefFile folder the stored files not there yet,
// each under a temporary name first.
void CopyMissingStoredFiles(const std::vector<StoredFile>& files, const QString& into) {
    if (!QDir().mkpath(into))
        throw platform::Failure(platform::errnum::PathFileAccess,
                                QStringLiteral("cannot make ") + into);
    for (const StoredFile& f : files) {
        const QString target = into + u'/' + f.name;
        // The size of a missing file reads as 0, so without the exists test an empty stored file
        // would count as already copied.
        if (QFileInfo(target).size() == f.size && QFileInfo::exists(target)) continue;
        // A name of this copy's own, never one a stored file may have had:
        // nothing but the copy just made is ever removed here.
        const QString part =
            into + QStringLiteral("/.lorivex-copy-%1")
                       .arg(QRandomGenerator::system()->generate64(), 16, 16, QChar(u'0'));
        const platform::FileId copy =
            platform::CopyToNewFile(RefFileFolder() + u'/' + f.name, part);
        // A file of that name already there stays: an older backup may need it.
        if (!platform::RenameNoReplace(part, target)) platform::RemoveIfSame(part, copy);
    }
}

QByteArray ManifestText(const QString& kbPath, const QString& refFolder, const db::CopyFacts& facts,
                        std::int64_t size, bool history, const std::vector<StoredFile>& files) {
    QJsonObject tables;
    // The index links each table name to its count, so the copy must have been given kBackupTables
    // in this same order; at() throws if a count is lacking.
    for (qsizetype i = 0; i < kBackupTables.size(); ++i)
        tables.insert(kBackupTables[i], qint64(facts.counts.at(std::size_t(i))));
    QJsonArray list;
    for (const StoredFile& f : files)
        list.append(QJsonObject{{QStringLiteral("name"), f.name},
                                {QStringLiteral("size"), qint64(f.size)},
                                {QStringLiteral("modified"), f.modified},
                                {QStringLiteral("sha256"), f.sha256}});
    // "verified" is written as true because WriteBackup gets here only after its copying steps
    // returned without throwing. "size" lets ListBackups notice an .mdb whose length has changed
    // since.
    const QJsonObject manifest{
        {QStringLiteral("knowledgeBase"), QFileInfo(kbPath).absoluteFilePath()},
        {QStringLiteral("created"), platform::Now().toString(Qt::ISODate)},
        {QStringLiteral("verified"), true},
        {QStringLiteral("size"), qint64(size)},
        {QStringLiteral("tables"), tables},
        {QStringLiteral("history"), history},
        {QStringLiteral("refFileFolder"), refFolder},
        {QStringLiteral("files"), list}};
    return QJsonDocument(manifest).toJson();
}

// QSaveFile puts the bytes under the final name only at commit, so a full disk leaves no
// half-written manifest there.
void WriteNewFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw platform::Failure(platform::errnum::DiskFull, QStringLiteral("cannot write ") + path);
}

// Frees room for a backup of `need` bytes by removing the oldest backups
// rotation would drop first, then the oldest kept ones, never the newest
// verified; false when it still does not fit.
bool MakeRoom(const QString& folder, const QString& kbPath, std::int64_t need) {
    if (FreeSpace(folder) >= need) return true;
    const std::vector<BackupEntry> backups = ListBackups(kbPath);
    const std::vector<bool> keeps = RotationKeeps(backups, platform::Now());
    // When no backup is verified this is the end iterator, which equals no position, so all of
    // them may be removed.
    const auto newestVerified = std::find_if(backups.begin(), backups.end(),
                                             [](const BackupEntry& b) { return b.verified; });
    // Pass 0 collects what rotation would drop, pass 1 what it would keep, each from the oldest
    // up. With three backups, keeps {true, false, true} and the first one the newest verified, the
    // order is 1, then 2.
    std::vector<std::size_t> order;
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = backups.size(); i-- > 0;)
            if (keeps[i] == (pass == 1) && backups.begin() + std::ptrdiff_t(i) != newestVerified)
                order.push_back(i);
    // Space is measured again after each removal, so no more backups go than the need calls for.
    for (std::size_t i : order) {
        RemoveBackup(backups[i]);
        if (FreeSpace(folder) >= need) return true;
    }
    return false;
}

// Runs once the new backup has its name, so that one counts among the newest 20.
void Rotate(const QString& kbPath) {
    const std::vector<BackupEntry> backups = ListBackups(kbPath);
    const std::vector<bool> keeps = RotationKeeps(backups, platform::Now());
    for (std::size_t i = 0; i < backups.size(); ++i)
        if (!keeps[i]) RemoveBackup(backups[i]);
}

std::int64_t SizeOf(const QString& path) {
    return QFileInfo(path).size();
}

// The backup itself; false (and nothing written) when it does not fit.
bool WriteBackup(const QString& kbPath, QString& made) {
    auto& database = Required(gdbData);
    const QString folder = BackupFolderOf(kbPath);
    if (!QDir().mkpath(folder))
        throw platform::Failure(platform::errnum::PathFileAccess,
                                QStringLiteral("cannot make ") + folder);
    // Done before space is measured, so what leftovers occupied is available to this backup.
    RemoveLeftovers(folder, kbPath);

    const QString history = HistoryPathOf(kbPath);
    const bool withHistory = QFileInfo(history).isFile();
    const QString refFolder = BackupRefFileFolderOf(kbPath);
    // Estimates the bytes to be written: the database, its history, and the stored files whose
    // names are not in the backup folder yet.
    std::int64_t size = SizeOf(kbPath) + (withHistory ? SizeOf(history) : 0);
    if (!refFolder.isEmpty())
        for (const QFileInfo& f : QDir(RefFileFolder()).entryInfoList(QDir::Files))
            if (!QFileInfo::exists(refFolder + u'/' + f.fileName())) size += f.size();
    // At 400 MiB the margin is a tenth, so 440 MiB must be free; at 50 MiB the 16 MiB minimum
    // applies, so 66 MiB must be.
    if (!MakeRoom(folder, kbPath, size + std::max(kMinimumMargin, size / 10))) return false;

    const QString stem = NewStem(folder, kbPath);
    const QString name = QFileInfo(stem).fileName();
    // A tag of its own: the leftover of a backup killed in the same second
    // (not removed yet, being young) never stands in the way.
    const QString tag = QString::number(QRandomGenerator::global()->generate(), 36);
    const QString mdbPart =
        folder + QStringLiteral("/.") + name + QStringLiteral(".mdb.") + tag + kPartSuffix;
    const QString historyPart = folder + QStringLiteral("/.") + name +
                                QStringLiteral(".lorivex-history.") + tag + kPartSuffix;
    // Declared before the copying starts, so a throw from any later step still removes both
    // temporary files.
    TemporaryFiles temporary{{mdbPart, historyPart}};
    // Listed after MakeRoom, which may have removed some. The newest one's manifest supplies the
    // hashes that can be reused.
    const std::vector<BackupEntry> earlier = ListBackups(kbPath);
    const QJsonObject previous =
        earlier.empty() ? QJsonObject() : ReadManifest(earlier.front().path);

    ProgressShown shown;
    db::CopyProgress progress;
    // Besides copying, this returns the row counts in table order and, in facts.texts, the Name
    // values of RefFile, which below serve as the list of stored files.
    const db::CopyFacts facts = database.BackupTo(
        mdbPart, {kBackupTables, QStringLiteral("RefFile"), QStringLiteral("Name")}, &progress,
        shown.Follow(progress));
    QByteArray manifest;
    // The work fills manifest and uses other locals by reference, so it must have ended before the
    // next statement reads them.
    platform::RunAndWait({[&] {
        if (withHistory) {
            const db::CopyFacts none = db::CopyDatabase(history, historyPart, {});
            db::VerifyCopy(historyPart, {}, none.counts);
        }
        const std::vector<StoredFile> files = DescribeStoredFiles(facts.texts, previous);
        if (!refFolder.isEmpty()) CopyMissingStoredFiles(files, refFolder);
        // Without copies of its own the backup names the live RefFile folder as the place of its
        // stored files.
        manifest = ManifestText(kbPath, refFolder.isEmpty() ? RefFileFolder() : refFolder, facts,
                                SizeOf(mdbPart), withHistory, files);
    }});

    // The backup's own name comes last: until then nothing stands under it.
    WriteNewFile(stem + QStringLiteral(".manifest.json"), manifest);
    // The history is named before the database, so no listed backup lacks a history it should
    // have. Stopping in between leaves files that RemoveLeftovers clears.
    if (withHistory)
        platform::RenameToNewName(historyPart, stem + QStringLiteral(".lorivex-history"));
    platform::RenameToNewName(mdbPart, stem + QStringLiteral(".mdb"));
    // Set only now, so an empty result tells callers that no backup was finished.
    made = stem + QStringLiteral(".mdb");
    Rotate(kbPath);
    return true;
}

// Called through the before-write hook, so it must return quickly in the usual case: switched off,
// no database open, a backup already running, or one tried within the hour.
void AutomaticBackup() {
    if (!AutomaticOn() || !gdbData || Backing()) return;
    const QString kb = QFileInfo(gdbData->path()).absoluteFilePath();
    const QDateTime now = platform::Now();
    const auto last = LastAutomatic().constFind(kb);
    // After a try at 10:00, a write at 10:59 (3540 s) makes none and one at 11:00 does. A negative
    // difference means the clock was set back; without the second test the next backup could be
    // held off far beyond an hour.
    if (last != LastAutomatic().cend() && last->secsTo(now) < kAutomaticIntervalSecs &&
        last->secsTo(now) >= 0)
        return;
    // Tried once an hour whatever the outcome: a failing backup is reported
    // once, not before every command.
    LastAutomatic().insert(kb, now);
    MakeBackup(BackupReason::Automatic);
}

}  // namespace

QString BackupFolderOf(const QString& kbPath) {
    return BackupRoot() + u'/' + KbName(kbPath);
}

// The folder sits beside the folders of the single knowledge bases and is shared by them. An empty
// result means the stored files are not copied.
QString BackupRefFileFolderOf(const QString& kbPath) {
    Q_UNUSED(kbPath);
    const QString root = BackupRoot();
    return InProgramFolder(root) ? QString() : root + QStringLiteral("/RefFile");
}

QString HistoryOf(const QString& backupPath) {
    return StemOf(backupPath) + QStringLiteral(".lorivex-history");
}

QString ManifestOf(const QString& backupPath) {
    return StemOf(backupPath) + QStringLiteral(".manifest.json");
}

// Returns the backups newest first, an order that RotationKeeps, MakeRoom and NewestVerifiedBackup
// rely on. Files in the folder with other names are passed over.
std::vector<BackupEntry> ListBackups(const QString& kbPath) {
    const QRegularExpression pattern = BackupNamePattern(kbPath);
    std::vector<std::pair<std::pair<QString, int>, BackupEntry>> found;
    const QDir dir(BackupFolderOf(kbPath));
    for (const QFileInfo& file : dir.entryInfoList({QStringLiteral("*.mdb")}, QDir::Files)) {
        const QRegularExpressionMatch m = pattern.match(file.fileName());
        if (!m.hasMatch()) continue;
        BackupEntry b;
        b.path = file.filePath();
        b.when = QDateTime::fromString(m.captured(1), kStampFormat);
        b.size = file.size();
        const QJsonObject manifest = ReadManifest(b.path);
        // The flag alone is not enough: an .mdb cut or grown since the manifest was written has
        // another size and is no longer taken as verified.
        b.verified = manifest.value(QStringLiteral("verified")).toBool() &&
                     manifest.value(QStringLiteral("size")).toInteger() == b.size;
        const QJsonObject tables = manifest.value(QStringLiteral("tables")).toObject();
        // A table the manifest doesn't mention gets -1, which sets it apart from an empty table's
        // 0 and keeps the positions in step with kBackupTables.
        for (const QString& table : kBackupTables)
            b.counts.push_back(tables.value(table).toInteger(-1));
        // The number is compared as an integer, so "-10" is newer than "-9". A name without one
        // yields 0 and sorts as the oldest of its second.
        found.push_back({{m.captured(1), m.captured(2).toInt()}, std::move(b)});
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<BackupEntry> backups;
    for (auto& f : found) backups.push_back(std::move(f.second));
    return backups;
}

std::optional<BackupEntry> NewestVerifiedBackup(const QString& kbPath) {
    for (BackupEntry& b : ListBackups(kbPath))
        if (b.verified) return std::move(b);
    return std::nullopt;
}

// Decides without touching files; the list must be newest first, because the first backup met for
// a day or month is the one kept for it.
std::vector<bool> RotationKeeps(const std::vector<BackupEntry>& newestFirst, const QDateTime& now) {
    std::vector<bool> keeps(newestFirst.size(), false);
    std::set<QDate> days;
    std::set<int> months;
    bool verifiedKept = false;
    // Months are numbered through the years so that a difference works across New Year: December
    // 2024 is 24300 and January 2025 is 24301, one month apart.
    const int thisMonth = now.date().year() * 12 + now.date().month();
    for (std::size_t i = 0; i < newestFirst.size(); ++i) {
        const BackupEntry& b = newestFirst[i];
        const QDate day = b.when.date();
        const int month = day.year() * 12 + day.month();
        if (i < std::size_t(kKeepLast)) keeps[i] = true;
        // On 31 May a backup of 2 May is 29 days old and can hold its day; one of 1 May, at 30
        // days, can't. The insert succeeds only for the first backup of a day, even if that one
        // was already kept by its place in the list.
        if (day.daysTo(now.date()) < kKeepDays && days.insert(day).second) keeps[i] = true;
        if (thisMonth - month < kKeepMonths && months.insert(month).second) keeps[i] = true;
        // The newest verified backup stays however old it is, so a run of unverified ones can't
        // push it out.
        if (b.verified && !verifiedKept) keeps[i] = verifiedKept = true;
    }
    return keeps;
}

// Returns the path of the new .mdb, or an empty string when another backup is running, space is
// short or a step failed.
QString MakeBackup(BackupReason reason) {
    QString made;
    if (Backing()) return made;
    bool fits = true;
    {
        // The rollback clears the flag on every way out of the block, a throw included, and before
        // a message box opens below.
        const QScopedValueRollback<bool> busy(Backing(), true);
        WithHandler(kLocation, [&] {
            const QString kb = QFileInfo(Required(gdbData).path()).absoluteFilePath();
            fits = WriteBackup(kb, made);
        });
    }
    // Lack of space is told whatever the reason for the backup, success only after the user's own
    // command. After a failure inside the handler fits is still true and made is empty, so neither
    // box appears.
    if (!fits)
        ui::MsgBox(QStringLiteral("バックアップ先の空き容量が不足しているため、"
                                  "バックアップを作成できませんでした。"),
                   ui::mb::OKOnly | ui::mb::Exclamation, title::Operation);
    else if (!made.isEmpty() && reason == BackupReason::Command)
        ui::MsgBox(
            QStringLiteral("バックアップを作成しました。") + kCrLf + QFileInfo(made).fileName(),
            ui::mb::OKOnly | ui::mb::Information, title::Operation);
    return made;
}

// Follows the automatic switch but not the hourly interval: it makes a backup even minutes after
// the last one, and doesn't move the time of the next automatic one.
void BackupBeforeChange() {
    if (AutomaticBackupsEnabled()) MakeBackup(BackupReason::BeforeRepair);
}

void CreateBackupCommand() {
    Required(gdbData);
    MakeBackup(BackupReason::Command);
}

void ChooseBackupFolderCommand() {
    const QString current = gdbData ? BackupFolderOf(gdbData->path()) : BackupRoot();
    const QString folder =
        ui::BrowseForFolder(QStringLiteral("バックアップ先の選択"), QFileInfo(current).path());
    // An empty answer means the dialog was cancelled, and the earlier choice stays.
    if (folder.isEmpty()) return;
    // Existing backups are not moved, and listing and rotation look only under the current root.
    SetChosenBackupFolder(folder);
    ui::MsgBox(QStringLiteral("バックアップ先を変更しました。") + kCrLf + folder, ui::mb::OKOnly,
               title::Operation);
}

// Switch and hook change together; turning off installs an empty hook, so writes no longer call
// into this code.
void EnableAutomaticBackups(bool on) {
    AutomaticOn() = on;
    SetBeforeWriteHook(on ? BeforeWriteHook(AutomaticBackup) : BeforeWriteHook());
}

bool AutomaticBackupsEnabled() {
    return AutomaticOn();
}

// Replaces the measuring of free space for MakeRoom; an empty probe brings back the volume's real
// figure.
void SetFreeSpaceProbe(FreeSpaceProbe probe) {
    Probe() = std::move(probe);
}

// Returns the switch, the hook, the hourly record and the probe to their starting state. The
// chosen backup folder is left as it is.
void ResetBackupState() {
    EnableAutomaticBackups(false);
    LastAutomatic().clear();
    Probe() = {};
}
