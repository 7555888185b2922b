#pragma once
// The program as a benchmark runs it: offscreen (unless QT_QPA_PLATFORM says
// otherwise), with a state folder of its own, every box recorded by the
// responder and never shown, the main window loaded.
//
//     int main(int argc, char** argv) {
//         BenchProgram program(argc, argv);
//         if (!program.Open(GeneratedKb(kShape))) return 1;
//         return program.Run();
//     }

#include <QApplication>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "platform/ui/responder.h"

class BenchProgram {
public:
    BenchProgram(int& argc, char** argv);
    ~BenchProgram();
    BenchProgram(const BenchProgram&) = delete;
    BenchProgram& operator=(const BenchProgram&) = delete;

    // Opens the knowledge base in the main window; says on stderr when it
    // cannot.
    bool Open(const QString& path);
    // Runs the benchmarks the command line selects; the exit status.
    int Run();

    platform::ui::Responder& responder() { return *m_responder; }

private:
    QTemporaryDir m_stateHome;
    std::unique_ptr<QApplication> m_app;
    std::unique_ptr<platform::ui::Responder> m_responder;
};

// Lets windows that were closed go and posted events run, as the event loop
// would between two commands.
void Settle();
