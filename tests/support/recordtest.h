#pragma once
// A small knowledge base opened as the program opens one, and the fixture
// the tests of the record windows, links and classification run in.

#include <QMenuBar>
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/ui/forms.h"
#include "records/recordforms.h"
#include "support/program.h"

namespace recordtest {

// Rows per table, field values in column order.
struct Kb {
    std::vector<QStringList> main, refDoc, refFile, link, categoryId, category;
};

// The day the clock is pinned to: new Object_IDs read "M-240506-001".
inline const QString kToday = QStringLiteral("240506");

// Object_IDs of the items the tests store, registered on an earlier day.
inline const QString kM1 = QStringLiteral("M-240101-001");
inline const QString kM2 = QStringLiteral("M-240101-002");
inline const QString kM3 = QStringLiteral("M-240101-003");
inline const QString kR1 = QStringLiteral("R-240101-001");
inline const QString kR2 = QStringLiteral("R-240101-002");
inline const QString kR3 = QStringLiteral("R-240101-003");
inline const QString kF1 = QStringLiteral("F-240101-001");
inline const QString kF2 = QStringLiteral("F-240101-002");

// With the clock pinned to kToday; every scripted answer must be used.
class RecordTest : public testsupport::ProgramTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the file (in the test's folder) with these rows and opens it
    // with OpenDbFile.
    void OpenKb(const Kb& kb, const QString& file = QStringLiteral("kb.mdb"));
    // The rows of a table as they are stored now, in table order.
    std::vector<QStringList> Stored(const QString& table) const;
    // Selects a node of the main window's tree.
    void SelectNode(const QString& key);
    // Shows the item with ShowData and gives its record window.
    template <class W>
    W* Shown(const QString& id) {
        ShowData(id);
        for (platform::ui::Form* f : platform::ui::Forms::All())
            if (auto* w = qobject_cast<W*>(f); w && w->ObjectID() == id) return w;
        ADD_FAILURE() << "no window for " << id.toStdString();
        return nullptr;
    }

    // Message boxes shown so far as "title|text".
    QStringList Boxes() const;
    // Scripts n answers of OK for OK-only boxes.
    void AnswerOk(int n = 1);
};

// The menu bar as rows "name|caption|enabled", each item under its menu
// indented by two blanks; separators read "-".
QStringList MenuRows(const QMenuBar* bar);

QString FullWidth(int n);  // n times "あ"
QString HalfWidth(int n);  // n times "a"

}  // namespace recordtest
