#include "app/frmSplash.h"

#include <QVBoxLayout>

#include "app/handler.h"
#include "app/version.h"

namespace ui = platform::ui;

namespace {
constexpr int kSplashTicks = 30;  // 30 ticks of 100 ms: three seconds
}

frmSplash::frmSplash() : Form(QStringLiteral("frmSplash")) {
    // No caption text and no close box: the start-up splash is a bare panel
    // that only its clock ends. It does not stay above other windows.
    setWindowFlag(Qt::FramelessWindowHint);
    setAccessibleName(QStringLiteral("LORIVEX 起動画面"));

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    // Without a title a screen reader would stop at a blank group.
    Frame1->setAccessibleName(QStringLiteral("製品情報"));
    lblProductName = new QLabel(QStringLiteral("LORIVEX"), Frame1);
    lblProductName->setObjectName(QStringLiteral("lblProductName"));
    QFont big = lblProductName->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    lblProductName->setFont(big);
    lblPlatform = new QLabel(
        QStringLiteral("Library Of Reference, Information, Vocabulary and EXplanation"), Frame1);
    lblPlatform->setObjectName(QStringLiteral("lblPlatform"));
    lblCompanyProduct = new QLabel(QStringLiteral("参照・情報・語彙・解説のライブラリ"), Frame1);
    lblCompanyProduct->setObjectName(QStringLiteral("lblCompanyProduct"));
    lblLicenseTo = new QLabel(QStringLiteral("Developed by VELMIRA"), Frame1);
    lblLicenseTo->setObjectName(QStringLiteral("lblLicenseTo"));
    lblVersion = new QLabel(QStringLiteral("Version"), Frame1);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));

    auto* frameLayout = new QVBoxLayout(Frame1);
    for (QLabel* l : {lblProductName, lblPlatform, lblCompanyProduct, lblLicenseTo, lblVersion})
        frameLayout->addWidget(l);

    pgbSplash = new ui::ProgressBar(this);
    pgbSplash->setObjectName(QStringLiteral("pgbSplash"));
    pgbSplash->setAccessibleName(QStringLiteral("起動の進み具合"));
    pgbSplash->setTextVisible(false);
    pgbSplash->setVisible(false);

    tmrSwitch = new ui::Timer(this);
    tmrSwitch->setObjectName(QStringLiteral("tmrSwitch"));
    tmrSwitch->SetInterval(100);
    tmrSwitch->SetEnabled(false);

    cmdClose = new QPushButton(QStringLiteral("閉じる(&C)"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addWidget(pgbSplash);
    layout->addWidget(cmdClose, 0, Qt::AlignRight);

    connect(tmrSwitch, &ui::Timer::Timeout, this,
            Guard(this, QStringLiteral("tmrSwitch_Timer"), [this] { tmrSwitch_Timer(); }));
    ConnectClick(cmdClose, "cmdClose_Click", this, &frmSplash::cmdClose_Click);
}

void frmSplash::Form_Load() {
    pgbSplash->SetMin(0);
    pgbSplash->SetMax(kSplashTicks);
}

// While the start-up clock runs, a close request from outside (Alt+F4, the
// window manager) is refused: the splash stays its three seconds.
void frmSplash::Form_Unload(int& cancel) {
    if (tmrSwitch->Enabled()) cancel = 1;
}

void frmSplash::tmrSwitch_Timer() {
    ++m_ticks;
    pgbSplash->SetValue(m_ticks);
    if (m_ticks >= kSplashTicks) {
        tmrSwitch->SetEnabled(false);
        Unload();
    }
}

void frmSplash::cmdClose_Click() {
    Unload();
}

// One version display: a second request brings the open one forward. Unlike
// the start-up splash it is a window of its own, which the user may move and
// close by its close box as well as by its button.
frmSplash* frmSplash::ShowVersionDisplay() {
    auto* splash = ui::Forms::Instance<frmSplash>();
    if (!splash->isVisible())
        splash->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowCloseButtonHint);
    splash->Show();
    splash->lblVersion->setText(kVersionText);
    splash->cmdClose->setVisible(true);
    splash->cmdClose->setDefault(true);
    splash->cmdClose->setFocus();
    return splash;
}
