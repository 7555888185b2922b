#pragma once
// The text inside a file: PDF, OpenDocument and Office Open XML, plain text
// in any common Japanese encoding, HTML, and images through OCR. A file of
// an unknown kind is skipped; a damaged, encrypted or hostile one is
// unreadable, never the end of the program: ExtractIsolated reads it in a
// process of its own, under a time and memory limit.

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>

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

// Reads the file in a process of the helper program, under the limits; a
// crash, a hang or a runaway of that process makes the file unreadable.
// Safe to call from several worker threads at once, each waiting in its own
// thread (no event loop needed). `cancel` is looked at every 50 ms: once it
// is set the process is killed and the file is Unreadable ("stopped").
// The process has `seconds` of processor time and twice that of wall-clock
// time, `memoryBytes` of address space, a lower priority, and no core dump.
Text ExtractIsolated(const QString& path, const Limits& limits = {},
                     const std::atomic<bool>* cancel = nullptr);

// The helper program's path (the program `lorivex-extract`), for
// ExtractIsolated. Unset, it is `lorivex-extract` beside the running program
// (QCoreApplication::applicationDirPath()). Set it before the first
// extraction; an empty path goes back to the default.
void SetHelperProgram(const QString& path);
QString HelperProgram();

}  // namespace platform::extract
