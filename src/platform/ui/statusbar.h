#pragma once
// The status bar with keyed panels: text panels, and date and time panels
// that keep themselves current. Panels are child labels: assistive
// technology reads each by the text it shows, follows it as it changes, and
// has its key as its description and its tool tip as its help.

#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <vector>

namespace platform::ui {

class StatusBar : public QStatusBar {
    Q_OBJECT
public:
    enum class PanelKind { Text, Date, Time };
    explicit StatusBar(QWidget* parent = nullptr);

    // Adds a panel; widthTwips 0 stretches over the width the others leave,
    // kFitText keeps the width of the panel's text, and a width in twips is
    // the least the panel takes: it grows to any longer text it is given.
    static constexpr int kFitText = -1;
    QLabel* AddPanel(const QString& key, PanelKind kind, int widthTwips, const QString& text,
                     const QString& toolTip);
    int PanelCount() const;
    // By 1-based position or by key; nullptr when there is none.
    QLabel* Panel(int index) const;
    QLabel* Panel(const QString& key) const;
    void SetText(int index, const QString& text);
    void SetText(const QString& key, const QString& text);
    QString Text(int index) const;
    QString Text(const QString& key) const;

    // Refreshes the date and time panels (the bar does it every second).
    void RefreshClock();
    static QString DateText(const QDateTime& t);
    static QString TimeText(const QDateTime& t);

private:
    QLabel* existing(int index) const;           // 35600 when out of range
    QLabel* existing(const QString& key) const;  // 35601 when there is none
    struct PanelInfo {
        QString key;
        PanelKind kind;
        QLabel* label;
    };
    std::vector<PanelInfo> m_panels;
    QTimer m_clock;
};

}  // namespace platform::ui
