#pragma once
// The splash window: shown modally for three seconds at start-up, and, with
// its close button and without progress, as the version display.

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "platform/ui/forms.h"
#include "platform/ui/progressbar.h"
#include "platform/ui/timer.h"

class frmSplash : public platform::ui::Form {
    Q_OBJECT
public:
    frmSplash();

    QGroupBox* Frame1;
    QLabel* lblProductName;
    QLabel* lblPlatform;
    QLabel* lblCompanyProduct;
    QLabel* lblLicenseTo;
    QLabel* lblVersion;
    platform::ui::ProgressBar* pgbSplash;
    platform::ui::Timer* tmrSwitch;
    QPushButton* cmdClose;

    int ticks() const { return m_ticks; }

    // The version display: modeless, with the close button, no progress and
    // no timer, so it stays until the user closes it; one window, reused.
    static frmSplash* ShowVersionDisplay();

protected:
    void Form_Load() override;
    void Form_Unload(int& cancel) override;

private:
    void tmrSwitch_Timer();
    void cmdClose_Click();
    int m_ticks = 0;
};
