#pragma once
// The text inside a file: PDF, OpenDocument and Office Open XML, plain text
// in any common Japanese encoding, HTML, and images through OCR. A file of
// an unknown kind is skipped; a damaged, encrypted or hostile one is
// unreadable, never the end of the program: a Reader reads it in a process
// of its own, under a time and memory limit.

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <memory>

class QProcess;

namespace platform::extract {

enum class Outcome {
    Read,        // the text is there (it may be empty)
    NotText,     // a kind with no text to read: skipped
    Unreadable,  // damaged, encrypted, or over a limit
};

struct Limits {
    int seconds = 30;                          // of processor time, per file
    std::int64_t memoryBytes = 1024ll << 20;   // address space of the reading process
    std::int64_t textBytes = 64ll << 20;       // UTF-8 text kept, per file
    std::int64_t unpackedBytes = 512ll << 20;  // read out of a zip, per file
    // A reading process gives way to a new one after this many files, or
    // once it holds more than this in memory, so that what the readers'
    // libraries leak never piles up.
    int filesPerProcess = 1000;
    std::int64_t residentBytes = 256ll << 20;
};

struct Text {
    Outcome outcome = Outcome::NotText;
    // One text per page for a PDF, one text for any other kind.
    QStringList pages;
    bool paged = false;  // pages are the pages of a document (a PDF)
    QString reason;      // why it is unreadable, for the log
};

// Reads the file in the calling process and thread. Only for what the
// reading process runs, and for tests: it is in the library
// lorivex_platform_extract_readers, which links the readers' libraries;
// the program itself links only lorivex_platform_extract.
Text ExtractHere(const QString& path, const Limits& limits = {});

// Reads files, one after another, in a process of the helper program that
// it keeps from file to file, under the limits; a crash, a hang or a
// runaway of that process makes the file unreadable, and the next file is
// read by a new process. The process has a lower priority, no core dump,
// `memoryBytes` of address space; each file has `seconds` of its processor
// time (to the whole second) and twice that of wall-clock time, and
// `textBytes` of text. After any unreadable file the process is ended, as
// it is after `filesPerProcess` files and when it holds more than
// `residentBytes`.
//
// One per thread: a Reader is used on the thread that made it (its process
// ends with that thread); several threads read at once each with its own,
// waiting in its own thread (no event loop needed). The process ends with
// the Reader, and is started at the first file.
class Reader {
public:
    explicit Reader(const Limits& limits = {});
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // `cancel` is looked at every 50 ms: once it is set the process is
    // killed and the file is Unreadable ("stopped").
    Text Read(const QString& path, const std::atomic<bool>* cancel = nullptr);
    // Ends the process now; the next Read starts another.
    void Close();
    // The process that serves now, 0 when none does.
    qint64 ProcessId() const;

private:
    bool Start(QString& failure);
    Text Answer(const std::atomic<bool>* cancel);

    Limits m_limits;
    std::unique_ptr<QProcess> m_process;
    int m_files = 0;  // read by this process
};

// One file read by a Reader of its own, whose process ends with it.
Text ExtractIsolated(const QString& path, const Limits& limits = {},
                     const std::atomic<bool>* cancel = nullptr);

// The helper program's path (the program `lorivex-extract`), for
// the Reader. Unset, it is `lorivex-extract` beside the running program
// (QCoreApplication::applicationDirPath()). Set it before the first
// extraction; an empty path goes back to the default.
void SetHelperProgram(const QString& path);
QString HelperProgram();

}  // namespace platform::extract
