#pragma once
// The background reading of the stored files' texts into the index: after
// a knowledge base is opened and after a file item is registered, every
// stored file of a file item that the index lacks, or holds from before it
// changed, is read on worker threads, last registered first, while the
// windows go on working; what the index holds of files that are no longer
// stored items goes. It is no command: commands run meanwhile.

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

#include "platform/extract/extract.h"

// How a stored file's text is read: by a platform::extract::Reader of each
// worker's own unless a test puts another in its place (a slow one, to be
// stopped half-way; none puts the Reader back), on `threads` workers (0: a
// few, from the machine's cores). Called on worker threads; a reading takes
// the one in place when it starts.
using FileTextExtractor =
    std::function<platform::extract::Text(const QString& path, const std::atomic<bool>& cancel)>;
void SetFileTextExtractor(FileTextExtractor extractor, int threads = 0);

// The status panel's text while the reading runs.
QString FileTextReadingStatus(int done, int total);

class FileTextReading : public QObject {
public:
    FileTextReading();
    // Stops the reading and waits for its workers: what they read and no
    // batch holds yet is dropped.
    ~FileTextReading() override;
    FileTextReading(const FileTextReading&) = delete;
    FileTextReading& operator=(const FileTextReading&) = delete;

    // Where it shows how far it is: the main window's status panel.
    void SetStatusPanel(QLabel* panel) { m_panel = panel; }

    // Reads the stored files of the open knowledge base (nothing open: the
    // reading stops). A reading of another knowledge base stops first, its
    // unwritten texts dropped; one of the same knowledge base stops after
    // it wrote what it holds, and this one goes on from there. Returns at
    // once; takes a snapshot of the RefFile table on the calling thread.
    void ReadOpenKnowledgeBase();
    // The same for a knowledge base given by its path, its stored files'
    // names (last registered first) and their folder.
    void Read(const QString& path, const QStringList& names, const QString& folder);
    // Stops the reading without waiting; its unwritten texts are dropped.
    void Stop();
    // True while nothing runs nor waits to run.
    bool Idle() const;

private:
    struct Run;
    void Start(std::shared_ptr<Run> run);
    void Tick();
    void ShowProgress();

    std::shared_ptr<Run> m_run;      // the one that runs
    std::shared_ptr<Run> m_waiting;  // starts once the one that runs has stopped
    QTimer m_tick;
    QPointer<QLabel> m_panel;
    QString m_before;  // what the panel showed before the progress
    QString m_shown;   // the progress last shown there
};
