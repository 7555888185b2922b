#include "filetext/reading.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QSet>
#include <QThreadPool>
#include <QWaitCondition>
#include <algorithm>
#include <deque>
#include <thread>

#include "app/globals.h"
#include "app/handler.h"
#include "db/storedfiles.h"
#include "filetext/filetext.h"
#include "filetext/textindex.h"
#include "platform/busy.h"
#include "platform/db/dberrors.h"
#include "platform/db/recordset.h"
#include "platform/db/textstore.h"
#include "platform/failure.h"

namespace db = platform::db;
namespace extract = platform::extract;

namespace {

Q_LOGGING_CATEGORY(lcFileText, "lorivex.filetext")

// The panel is written this often at most while the reading runs.
constexpr int kTickMs = 150;
// A batch is written once it holds this many files or bytes of text, or
// this long after the last one: few transactions, little lost on a stop.
constexpr std::size_t kBatchFiles = 32;
constexpr qsizetype kBatchTextChars = 8 << 20;
constexpr qint64 kBatchMs = 500;

QMutex& ExtractorMutex() {
    static QMutex mutex;
    return mutex;
}

FileTextExtractor& Extractor() {
    static FileTextExtractor extractor;
    return extractor;
}

int& ExtractorThreads() {
    static int threads = 0;
    return threads;
}

FileTextExtractor CurrentExtractor() {
    const QMutexLocker lock(&ExtractorMutex());
    if (Extractor()) return Extractor();
    return [](const QString& path, const std::atomic<bool>& cancel) {
        return extract::ExtractIsolated(path, {}, &cancel);
    };
}

// The file's SHA-256, or an empty array when it cannot be read or the
// reading stopped.
QByteArray Sha256Of(const QString& path, const std::atomic<bool>& cancel) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        if (cancel.load()) return {};
        const qint64 n = file.read(chunk.data(), chunk.size());
        if (n < 0) return {};
        if (n == 0) break;
        hash.addData(QByteArrayView(chunk.constData(), n));
    }
    return hash.result();
}

// Worker threads for the reading: a few, so that the search and the
// windows keep the rest of the machine.
int ReadingThreads() {
    const QMutexLocker lock(&ExtractorMutex());
    if (ExtractorThreads() > 0) return ExtractorThreads();
    return std::clamp(int(std::thread::hardware_concurrency()) / 2, 1, 4);
}

}  // namespace

void SetFileTextExtractor(FileTextExtractor extractor, int threads) {
    const QMutexLocker lock(&ExtractorMutex());
    Extractor() = std::move(extractor);
    ExtractorThreads() = threads;
}

QString FileTextReadingStatus(int done, int total) {
    return QStringLiteral("ファイルの内容を読み込み中です。 (%1/%2)").arg(done).arg(total);
}

// One reading of one knowledge base, shared by the interface's thread and
// the reading's own.
struct FileTextReading::Run {
    QString indexPath;
    QStringList names;  // last registered first
    QString folder;
    FileTextExtractor extractor;
    int threads = 1;
    std::atomic<bool> cancel{false};
    // Stopped for a fresh look at the same knowledge base: what was read is
    // written first.
    std::atomic<bool> keep{false};
    std::atomic<int> done{0};
    std::atomic<int> total{0};
    std::atomic<bool> finished{false};
    std::thread thread;

    // One file's outcome, from a worker.
    struct Result {
        db::StoredDocument document;
        QStringList pages;
        bool textChanged = true;  // false: the same content under a new time
    };
    QMutex mutex;
    QWaitCondition arrived;
    std::deque<Result> results;

    void Body();
    void Pass();
};

void FileTextReading::Run::Body() {
    // The thread boundary: a failure ends this reading quietly (the index
    // is a cache; a read-only folder has none), logged for whoever looks.
    try {
        Pass();
    } catch (const platform::Failure& f) {
        if (f.number() == db::err::Damaged || f.number() == db::err::NotADatabase) {
            // Made anew at once: the index is a cache of what RefFile holds.
            db::TextStore::Discard(indexPath);
            const std::exception_ptr again = platform::CaughtFailure([this] { Pass(); });
            if (again) qCWarning(lcFileText) << "the text index was not made again" << indexPath;
        } else {
            qCWarning(lcFileText) << "reading stopped:" << f.number() << f.detail();
        }
    } catch (...) {
        qCWarning(lcFileText) << "reading stopped by an unexpected failure";
    }
    finished.store(true);
}

void FileTextReading::Run::Pass() {
    struct Present {
        QString name;
        QString path;
        std::int64_t size;
        std::int64_t modified;
    };
    std::vector<Present> present;
    QSet<QString> stored;
    for (const QString& name : names) {
        if (cancel.load()) return;
        const QString path = StoredFilePath(folder, name);
        if (path.isEmpty() || stored.contains(name)) continue;
        const QFileInfo info(path);
        stored.insert(name);
        present.push_back({name, path, info.size(), info.lastModified().toMSecsSinceEpoch()});
    }
    // No index is made for a knowledge base without stored files.
    if (present.empty() && !QFileInfo::exists(indexPath)) return;
    const auto index = db::TextStore::Open(indexPath, kTextIndexMark);

    QHash<QString, db::StoredDocument> known;
    db::TextStore::Batch batch;
    for (db::StoredDocument& d : index->Documents()) {
        if (!stored.contains(d.name))
            batch.removed << d.name;
        else
            known.insert(d.name, std::move(d));
    }
    if (cancel.load()) return;
    index->Write(batch);
    batch = {};

    std::vector<const Present*> todo;
    for (const Present& p : present) {
        const auto it = known.constFind(p.name);
        if (it == known.cend() || it->size != p.size || it->modified != p.modified)
            todo.push_back(&p);
    }
    total.store(int(todo.size()));
    if (todo.empty()) return;

    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    const std::size_t inFlightMax = std::size_t(pool.maxThreadCount()) * 2;
    std::size_t next = 0, inFlight = 0;
    qsizetype batchChars = 0;
    QElapsedTimer sinceWrite;
    sinceWrite.start();
    const auto writeBatch = [&] {
        if (!batch.empty()) index->Write(batch);
        batch = {};
        batchChars = 0;
        sinceWrite.restart();
    };
    while ((!cancel.load() && next < todo.size()) || inFlight > 0) {
        while (!cancel.load() && next < todo.size() && inFlight < inFlightMax) {
            const Present* p = todo[next++];
            ++inFlight;
            const auto it = known.constFind(p->name);
            const QByteArray knownSha = it == known.cend() ? QByteArray() : it->sha256;
            const int knownOutcome = it == known.cend() ? 0 : it->outcome;
            const bool knownPaged = it != known.cend() && it->paged;
            const QString knownReason = it == known.cend() ? QString() : it->reason;
            pool.start([this, file = *p, knownSha, knownOutcome, knownPaged, knownReason] {
                Result r;
                r.document.name = file.name;
                r.document.size = file.size;
                r.document.modified = file.modified;
                r.document.sha256 = Sha256Of(file.path, cancel);
                if (!r.document.sha256.isEmpty() && r.document.sha256 == knownSha) {
                    // Touched, not changed: only its time is new.
                    r.textChanged = false;
                    r.document.outcome = knownOutcome;
                    r.document.paged = knownPaged;
                    r.document.reason = knownReason;
                } else if (!cancel.load()) {
                    const extract::Text text = extractor(file.path, cancel);
                    r.document.outcome = OutcomeCode(text.outcome);
                    r.document.paged = text.paged;
                    r.document.reason = text.reason;
                    if (text.outcome == extract::Outcome::Read) r.pages = text.pages;
                }
                const QMutexLocker lock(&mutex);
                results.push_back(std::move(r));
                arrived.wakeOne();
            });
        }
        std::deque<Result> arrivedNow;
        {
            QMutexLocker lock(&mutex);
            if (results.empty()) arrived.wait(&mutex, 100);
            arrivedNow.swap(results);
        }
        for (Result& r : arrivedNow) {
            --inFlight;
            // A file read half-way when the reading stopped is read again
            // next time.
            if (cancel.load() || r.document.sha256.isEmpty()) continue;
            done.fetch_add(1);
            if (r.textChanged) {
                for (const QString& page : r.pages) batchChars += page.size();
                batch.put.emplace_back(std::move(r.document), std::move(r.pages));
            } else {
                batch.touched.push_back(std::move(r.document));
            }
        }
        if (cancel.load() && !keep.load()) {
            batch = {};
            continue;
        }
        if (batch.put.size() + batch.touched.size() >= kBatchFiles ||
            batchChars >= kBatchTextChars || sinceWrite.elapsed() >= kBatchMs)
            writeBatch();
    }
    pool.waitForDone();
    if (!cancel.load() || keep.load()) writeBatch();
}

FileTextReading::FileTextReading() {
    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, [this] { Tick(); });
}

FileTextReading::~FileTextReading() {
    m_waiting.reset();
    if (m_run) {
        m_run->cancel.store(true);
        if (m_run->thread.joinable()) m_run->thread.join();
    }
}

void FileTextReading::ReadOpenKnowledgeBase() {
    if (!gdbData || !grsRefFile || gdbData->path().isEmpty()) {
        Stop();
        return;
    }
    QStringList names;
    grsRefFile->ReadTexts({0}, [&](const std::vector<QString>& row) { names << row[0]; });
    std::reverse(names.begin(), names.end());
    Read(gdbData->path(), names, RefFileFolder());
}

void FileTextReading::Read(const QString& path, const QStringList& names, const QString& folder) {
    auto run = std::make_shared<Run>();
    run->indexPath = TextIndexPathOf(path);
    run->names = names;
    run->folder = folder;
    run->extractor = CurrentExtractor();
    run->threads = ReadingThreads();
    if (m_run && !m_run->finished.load()) {
        m_run->keep.store(m_run->indexPath == run->indexPath);
        m_run->cancel.store(true);
        m_waiting = std::move(run);
        m_tick.start();
        return;
    }
    Start(std::move(run));
}

void FileTextReading::Stop() {
    m_waiting.reset();
    if (m_run) m_run->cancel.store(true);
}

bool FileTextReading::Idle() const {
    return !m_waiting && (!m_run || m_run->finished.load());
}

void FileTextReading::Start(std::shared_ptr<Run> run) {
    if (m_run && m_run->thread.joinable()) m_run->thread.join();
    m_run = std::move(run);
    m_run->thread = std::thread([run = m_run.get()] { run->Body(); });
    m_tick.start();
}

void FileTextReading::Tick() {
    if (m_run && m_run->finished.load()) {
        if (m_run->thread.joinable()) m_run->thread.join();
        if (m_waiting) {
            Start(std::move(m_waiting));
            m_waiting.reset();
        } else {
            m_run.reset();
        }
    }
    ShowProgress();
    if (!m_run) m_tick.stop();
}

void FileTextReading::ShowProgress() {
    const bool running = m_run && !m_run->cancel.load() && m_run->total.load() > 0;
    if (!m_panel) return;
    if (!running) {
        // Unless something else has written the panel since.
        if (!m_shown.isEmpty() && m_panel->text() == m_shown) m_panel->setText(m_before);
        m_shown.clear();
        return;
    }
    if (m_shown.isEmpty() || m_panel->text() != m_shown) m_before = m_panel->text();
    m_shown = FileTextReadingStatus(m_run->done.load(), m_run->total.load());
    m_panel->setText(m_shown);
}
