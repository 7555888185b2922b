#include "platform/ui/statusbar.h"

#include "platform/clock.h"
#include "platform/failure.h"
#include "platform/ui/errors.h"
#include "platform/ui/twips.h"

namespace platform::ui {

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(true);
    // The interval is set but the clock stands still until AddPanel adds the first date or time
    // panel.
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &StatusBar::RefreshClock);
}

QLabel* StatusBar::AddPanel(const QString& key, PanelKind kind, int widthTwips, const QString& text,
                            const QString& toolTip) {
    auto* label = new QLabel(text, this);
    label->setObjectName(key);
    // Assistive technology reads a panel by what it shows: with no name of
    // its own, a label is named by its text, and Qt announces each new text.
    // The tool tip is its description and its longer help; the key is the
    // program's alone.
    label->setToolTip(toolTip);
    label->setWhatsThis(toolTip);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    if (widthTwips > 0 || widthTwips == kFitText) {
        // A panel never cuts what it shows: its width is at least its text's
        // at the font in use (Qt keeps a label's size hint to its text), and
        // the designed width where the text is shorter.
        if (widthTwips > 0) label->setMinimumWidth(TwipsToPixelsX(widthTwips));
        label->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        addWidget(label, 0);
    } else {
        label->setMinimumWidth(0);
        addWidget(label, 1);
    }
    m_panels.push_back({key, kind, label});
    if (kind != PanelKind::Text) {
        RefreshClock();
        if (!m_clock.isActive()) m_clock.start();
    }
    return label;
}

int StatusBar::PanelCount() const {
    return static_cast<int>(m_panels.size());
}

QLabel* StatusBar::Panel(int index) const {
    if (index < 1 || index > PanelCount()) return nullptr;
    return m_panels[index - 1].label;
}

QLabel* StatusBar::Panel(const QString& key) const {
    for (const PanelInfo& p : m_panels)
        if (p.key == key) return p.label;
    return nullptr;
}

void StatusBar::SetText(int index, const QString& text) {
    existing(index)->setText(text);
}
void StatusBar::SetText(const QString& key, const QString& text) {
    existing(key)->setText(text);
}
QString StatusBar::Text(int index) const {
    return existing(index)->text();
}
QString StatusBar::Text(const QString& key) const {
    return existing(key)->text();
}

void StatusBar::RefreshClock() {
    // Read once for all panels, so a date and a time shown together belong to the same moment,
    // even around midnight.
    const QDateTime now = platform::Now();
    for (const PanelInfo& p : m_panels) {
        if (p.kind == PanelKind::Date)
            p.label->setText(DateText(now));
        else if (p.kind == PanelKind::Time)
            p.label->setText(TimeText(now));
    }
}

// The short date and time of Japanese Windows, whatever the locale here.
QString StatusBar::DateText(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyy/MM/dd"));
}
QString StatusBar::TimeText(const QDateTime& t) {
    // The hour has no leading zero: five past nine in the morning gives "9:05".
    return t.toString(QStringLiteral("H:mm"));
}

QLabel* StatusBar::existing(int index) const {
    QLabel* label = Panel(index);
    if (!label)
        throw Failure(IndexOutOfBounds,
                      QStringLiteral("status panel %1 of %2").arg(index).arg(PanelCount()));
    return label;
}

QLabel* StatusBar::existing(const QString& key) const {
    QLabel* label = Panel(key);
    if (!label) throw Failure(errnum::ElementNotFound, QStringLiteral("status panel ") + key);
    return label;
}

}  // namespace platform::ui
