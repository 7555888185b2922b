#pragma once
// Small knowledge-base files made by the test code.

#include <QString>
#include <QStringList>
#include <vector>

namespace testsupport {

struct TableRows {
    QString table;
    std::vector<QStringList> rows;  // field values in column order
};

// A new file with the seven tables of the program and the given rows.
void MakeKnowledgeBase(const QString& path, const std::vector<TableRows>& tables);

}  // namespace testsupport
