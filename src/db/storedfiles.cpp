#include "db/storedfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

#include "app/globals.h"
#include "db/lookups.h"
#include "db/required.h"
#include "platform/db/database.h"
#include "platform/db/dberrors.h"
#include "platform/db/recordset.h"
#include "platform/failure.h"

// The leading dot hides it; a stored name never takes it (NameTaken).
const QString kStoredFilesWorkFolder = QStringLiteral(".lorivex-work");

// A registration, in the order that makes a kill at any moment leave either
// no item and no file under a name in RefFile, or the item with its file:
//   1. the record (<token>.record, locked) and the copy (<token>.part) are
//      made in the work folder; the token is this process's and random;
//   2. the record names the knowledge base, the stored name chosen and the
//      copy's inode, then the copy is renamed to that name without replacing
//      (a name taken meanwhile: the next one, record rewritten first);
//   3. the RefFile folder is synced, and the item is committed;
//   4. the record goes.
// A kill in 1 or 2 leaves a dead record without a committed row: recovery
// removes the copy, under its stored name only while that is still the
// copy's inode. A kill after 3 leaves the item with its file: recovery
// removes the record.

QString StoredFilePath(const QString& folder, const QString& name) {
    // A plain file name: anything that would lead out of the folder (a
    // database made elsewhere) names no file.
    if (name.isEmpty() || name.contains(u'/') || name == QLatin1String(".") ||
        name == QLatin1String(".."))
        return {};
    // A regular file whose real path is inside the folder: a link in the
    // folder that leads out of it names no file.
    const QString path = folder + u'/' + name;
    const QString real = QFileInfo(path).canonicalFilePath();
    const QString inside = QFileInfo(folder).canonicalFilePath();
    if (inside.isEmpty() || real.isEmpty() || !QFileInfo(real).isFile() ||
        !real.startsWith(inside + u'/'))
        return {};
    return path;
}

namespace {

constexpr qsizetype kNameMax = 50;  // field 0 of table RefFile
const QString kRecordSuffix = QStringLiteral(".record");
const QString kPartSuffix = QStringLiteral(".part");
const QByteArray kRecordMark = "LORIVEX stored file copy 1";
constexpr qint64 kRecordMax = 64 * 1024;

QString WorkFolder() {
    return RefFileFolder() + u'/' + kStoredFilesWorkFolder;
}

// The names the program gives its own work files: none other is touched.
const QRegularExpression& TokenRecord() {
    static const QRegularExpression pattern(QStringLiteral("^[0-9]+-[0-9a-f]{16}\\.record$"));
    return pattern;
}

QString NewToken() {
    return QStringLiteral("%1-%2")
        .arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::system()->generate64(), 16, 16, QChar(u'0'));
}

// The knowledge base a record belongs to: RefFile serves every one opened
// from the program folder.
QString KnowledgeBase() {
    const QString path = Required(gdbData).path();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical;
}

bool IsPlainName(const QString& name) {
    return !name.isEmpty() && !name.contains(u'/') && name != QLatin1String(".") &&
           name != QLatin1String("..") && name != kStoredFilesWorkFolder;
}

bool StoredItemNamed(const QString& name) {
    const QString criteria = QStringLiteral("Name ='") + CriteriaValue(name) + u'\'';
    return Required(GetFilterResult(grsRefFile, criteria)).RecordCount() > 0;
}

// A name is taken when anything lies in the folder under it (a dangling link
// too) or a stored item names it: its file may only be missing for now.
bool NameTaken(const QString& name) {
    if (name == kStoredFilesWorkFolder) return true;
    const QFileInfo stored(RefFileFolder() + u'/' + name);
    return stored.exists() || stored.isSymLink() || StoredItemNamed(name);
}

struct Contents {
    QString knowledgeBase;
    QString name;
    platform::FileId copy;
};

QByteArray Encoded(const Contents& r) {
    return kRecordMark + '\n' + QUrl::toPercentEncoding(r.knowledgeBase) + '\n' +
           QUrl::toPercentEncoding(r.name) + '\n' + QByteArray::number(r.copy.device) + ' ' +
           QByteArray::number(r.copy.inode) + "\n.\n";
}

// A record cut short by a kill while it was written is no record: its copy
// was not renamed yet.
std::optional<Contents> Decoded(const QByteArray& bytes) {
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.size() != 6 || lines[0] != kRecordMark || lines[4] != "." || !lines[5].isEmpty())
        return std::nullopt;
    const QList<QByteArray> id = lines[3].split(' ');
    bool deviceOk = false, inodeOk = false;
    Contents r{QUrl::fromPercentEncoding(lines[1]),
               QUrl::fromPercentEncoding(lines[2]),
               {id.value(0).toULongLong(&deviceOk), id.value(1).toULongLong(&inodeOk)}};
    if (id.size() != 2 || !deviceOk || !inodeOk || !IsPlainName(r.name)) return std::nullopt;
    return r;
}

}  // namespace

QString FreeStoredName(const QString& name, const QStringList& refused) {
    auto free = [&](const QString& candidate) {
        if (candidate.toUcs4().size() > kNameMax)
            throw platform::Failure(platform::db::err::FieldTooSmall, QStringLiteral("Name"));
        return !refused.contains(candidate) && !NameTaken(candidate);
    };
    if (free(name)) return name;
    // The number goes before the extension; a leading dot starts no extension.
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int n = 2;; ++n) {
        const QString candidate = stem + QStringLiteral(" (%1)").arg(n) + extension;
        if (free(candidate)) return candidate;
    }
}

StoredFileCopy::StoredFileCopy(const QString& source) {
    platform::MakeFolder(WorkFolder());
    QString token;
    while (!m_record.file) {
        token = NewToken();
        m_record.file =
            platform::LockedFile::CreateNew(WorkFolder() + u'/' + token + kRecordSuffix);
    }
    m_part = WorkFolder() + u'/' + token + kPartSuffix;
    m_id = platform::CopyToNewFile(source, m_part);
}

StoredFileCopy::~StoredFileCopy() {
    if (!m_kept && !m_stored.isEmpty()) platform::RemoveIfSame(m_stored, m_id);
    platform::RemoveIfSame(m_part, m_id);
}

void StoredFileCopy::WriteRecord(const QString& name) {
    m_record.file->Write(Encoded({KnowledgeBase(), name, m_id}));
}

QString StoredFileCopy::TakeName(const QString& name) {
    QStringList refused;
    for (;;) {
        const QString candidate = FreeStoredName(name, refused);
        WriteRecord(candidate);
        const QString stored = RefFileFolder() + u'/' + candidate;
        if (platform::RenameNoReplace(m_part, stored)) {
            m_stored = stored;
            platform::SyncFolder(RefFileFolder());
            return candidate;
        }
        refused << candidate;
    }
}

bool StoredFileCopy::TakeExactName(const QString& name) {
    if (!IsPlainName(name)) return false;
    WriteRecord(name);
    const QString stored = RefFileFolder() + u'/' + name;
    if (!platform::RenameNoReplace(m_part, stored)) return false;
    m_stored = stored;
    platform::SyncFolder(RefFileFolder());
    return true;
}

void RecoverStoredFiles() {
    if (!gdbData || !QFileInfo(WorkFolder()).isDir()) return;
    const QDir folder(WorkFolder());
    const QString knowledgeBase = KnowledgeBase();
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        if (!TokenRecord().match(entry).hasMatch()) continue;
        auto record = platform::LockedFile::TryTake(folder.filePath(entry));
        if (!record) continue;  // its registration is still at work
        const QString part = folder.filePath(entry.chopped(kRecordSuffix.size()) + kPartSuffix);
        const std::optional<Contents> what = Decoded(record->Read(kRecordMax));
        if (!what) {
            if (const auto id = platform::IdOf(part)) platform::RemoveIfSame(part, *id);
        } else {
            if (what->knowledgeBase != knowledgeBase) continue;
            if (!StoredItemNamed(what->name))
                platform::RemoveIfSame(RefFileFolder() + u'/' + what->name, what->copy);
            platform::RemoveIfSame(part, what->copy);
        }
        record->Remove();
    }
}
