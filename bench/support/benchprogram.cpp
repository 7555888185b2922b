/*
 * Builds the Qt application and main form a benchmark needs, opens a database, runs the benchmarks
 * and tears the forms down. The constructor's order matters, because later steps rely on earlier
 * ones.
 */
#include "support/benchprogram.h"

#include <benchmark/benchmark.h>

#include <cstdio>

#include "db/dbfile.h"
#include "mainwin/frmMainMenu.h"
#include "platform/extract/extract.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"

namespace ui = platform::ui;

BenchProgram::BenchProgram(int& argc, char** argv) {
    // Offscreen unless told otherwise: QT_QPA_PLATFORM=xcb under an X server
    // measures the real windows.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The event log of a failure goes here, not into the user's own.
    qputenv("XDG_STATE_HOME", m_stateHome.path().toUtf8());
    // Qt picks its platform plugin during this construction, so QT_QPA_PLATFORM must already be
    // set.
    m_app = std::make_unique<QApplication>(argc, argv);
    platform::extract::SetHelperProgram(QStringLiteral(LORIVEX_EXTRACT_HELPER));
    ui::SetApplicationTitle(QStringLiteral("LORIVEX"));
    m_responder = std::make_unique<ui::Responder>();
    ui::Responder::setFailureHook(
        [](const QString& problem) { std::fprintf(stderr, "box: %s\n", qPrintable(problem)); });
    benchmark::Initialize(&argc, argv);
    ui::Forms::Instance<frmMainMenu>();
}

BenchProgram::~BenchProgram() {
    // Forms go while m_app is still alive, since no widget may outlive the QApplication; members
    // are destroyed only after this body.
    ui::Forms::DestroyAll();
    Settle();
}

bool BenchProgram::Open(const QString& path) {
    if (OpenDbFile(path)) return true;
    std::fprintf(stderr, "could not open %s\n", qPrintable(path));
    return false;
}

int BenchProgram::Run() {
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

void Settle() {
    // processEvents alone leaves deleteLater objects pending, so deferred deletions need this
    // explicit pass.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
