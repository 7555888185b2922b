#pragma once
// Files of every kind the text reader reads, made by code: for the tests'
// fixtures and the benchmarks' generated sets. PDFs need a QGuiApplication
// (their fonts). And what the reading process has used, for both.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <utility>
#include <vector>

namespace docfiles {

using Entries = std::vector<std::pair<QString, QByteArray>>;

bool WriteFile(const QString& path, const QByteArray& bytes);
// One page per text, in a Japanese font.
bool WritePdf(const QString& path, const QStringList& pages);
// A PNG of a line of black text on white, as a scan shows it.
bool WriteImage(const QString& path, const QString& text);
// Every entry deflated.
bool WriteZip(const QString& path, const Entries& entries);
// The text in an encoding iconv knows.
QByteArray Encode(const QString& text, const char* encoding);
// XML text with &, < and > escaped.
QString Escaped(const QString& text);

// The least a word processor, a spreadsheet or a text of OpenDocument holds
// around these paragraphs (cells: one shared string each, in one column).
Entries Docx(const QStringList& paragraphs);
Entries Xlsx(const QStringList& cells);
Entries Odt(const QStringList& paragraphs);

// The processor time a process that still runs has used, from /proc
// (getrusage counts only the children that have ended); 0 when it is gone.
double ProcessorSeconds(qint64 pid);

}  // namespace docfiles
