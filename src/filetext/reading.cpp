#include "filetext/reading.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QScopeGuard>
#include <QSet>
#include <QThreadPool>
#include <QWaitCondition>
#include <algorithm>
#include <deque>
#include <optional>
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
    return Extractor();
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
    FileTextExtractor extractor;  // none: each worker's own Reader
    int threads = 1;
    std::atomic<bool> cancel{false};
    // Stopped for a fresh look at the same knowledge base: what was read is
    // written first.
    std::atomic<bool> keep{false};
    std::atomic<int> done{0};
    std::atomic<int> total{0};
    std::atomic<bool> finished{false};
    std::thread thread;

    struct StoredFile {
        QString name;
        QString path;
        std::int64_t size;
        std::int64_t modified;
    };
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
    Result ReadOne(const StoredFile& file, const db::StoredDocument* known,
                   const std::function<extract::Text(const QString&)>& read);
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

auto FileTextReading::Run::ReadOne(const StoredFile& file, const db::StoredDocument* known,
                                   const std::function<extract::Text(const QString&)>& read)
    -> Result {
    Result r;
    r.document.name = file.name;
    r.document.size = file.size;
    r.document.modified = file.modified;
    r.document.sha256 = Sha256Of(file.path, cancel);
    if (known && !r.document.sha256.isEmpty() && r.document.sha256 == known->sha256) {
        // Touched, not changed: only its time is new.
        r.textChanged = false;
        r.document.outcome = known->outcome;
        r.document.paged = known->paged;
        r.document.reason = known->reason;
    } else if (!cancel.load()) {
        const extract::Text text = read(file.path);
        r.document.outcome = OutcomeCode(text.outcome);
        r.document.paged = text.paged;
        r.document.reason = text.reason;
        if (text.outcome == extract::Outcome::Read) r.pages = text.pages;
    }
    return r;
}

void FileTextReading::Run::Pass() {
    std::vector<StoredFile> present;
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

    std::vector<const StoredFile*> todo;
    for (const StoredFile& p : present) {
        const auto it = known.constFind(p.name);
        if (it == known.cend() || it->size != p.size || it->modified != p.modified)
            todo.push_back(&p);
    }
    total.store(int(todo.size()));
    if (todo.empty()) return;

    // Each worker reads file after file through a reading process of its
    // own, kept from file to file, which ends with the worker: no process
    // outlives the reading.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> quit{false};  // the writing failed: the workers stop
    int working = threads;          // under `mutex`
    const std::size_t resultsMax = std::size_t(threads) * 2;
    QWaitCondition taken;
    const auto work = [&] {
        std::optional<extract::Reader> reader;
        if (!extractor) reader.emplace();
        const auto read = [&](const QString& path) {
            return reader ? reader->Read(path, &cancel) : extractor(path, cancel);
        };
        for (std::size_t i; !cancel.load() && !quit.load() && (i = next++) < todo.size();) {
            const auto it = known.constFind(todo[i]->name);
            Result r = ReadOne(*todo[i], it == known.cend() ? nullptr : &*it, read);
            QMutexLocker lock(&mutex);
            while (results.size() >= resultsMax && !cancel.load() && !quit.load())
                taken.wait(&mutex, 100);
            results.push_back(std::move(r));
            arrived.wakeOne();
        }
        reader.reset();
        const QMutexLocker lock(&mutex);
        --working;
        arrived.wakeOne();
    };
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    // Declared after the pool, so gone before it: a failure of the writing
    // stops the workers before the pool waits for them.
    const auto stopOnFailure = qScopeGuard([&] { quit.store(true); });
    for (int t = 0; t < threads; ++t) pool.start(work);

    qsizetype batchChars = 0;
    QElapsedTimer sinceWrite;
    sinceWrite.start();
    const auto writeBatch = [&] {
        if (!batch.empty()) index->Write(batch);
        batch = {};
        batchChars = 0;
        sinceWrite.restart();
    };
    for (bool more = true; more;) {
        std::deque<Result> arrivedNow;
        {
            QMutexLocker lock(&mutex);
            if (results.empty() && working > 0) arrived.wait(&mutex, 100);
            arrivedNow.swap(results);
            more = working > 0 || !arrivedNow.empty();
            taken.wakeAll();
        }
        for (Result& r : arrivedNow) {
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
