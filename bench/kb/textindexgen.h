#pragma once
// Text indexes for the benchmarks: random Japanese text for stored files of
// the given names, about 50 KB of UTF-8 each (every third one paged, with
// pages of about 5 KB), generated once, seeded, with the program's own text
// store.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <set>

// Words the generated text is drawn from, for searches whose hits are known:
// the common one often in every file, the one-character one in every tenth
// file, the rare one once in one file of every `rareEvery`.
inline const QString kTextCommonWord = QStringLiteral("会議");
inline const QString kTextOneCharacterWord = QStringLiteral("鯨");
inline const QString kTextRareWord = QStringLiteral("鯱鉾");

// Makes the text index at `path` when it is not there yet: one stored file
// per name, in that order, written under a name of its own first.
void GenerateTextIndex(const QString& path, const QStringList& names, int rareEvery);

// Raw SQLite, for the benchmarks' raw figures: one connection reading the
// pages of rowids first..last in rowid order (sqlite3_column_text, no
// QString) and finding the word's UTF-8 bytes in each with
// std::string_view::find, through SQLite's memory mapping when `mapped`.
// The generated text is its own folding, so nothing is folded. The
// documents (Document ids) with a hit.
std::set<std::int64_t> RawFindInTextIndex(const QString& path, const QString& word,
                                          std::int64_t first, std::int64_t last,
                                          bool mapped = false);
// The highest rowid of the index's pages.
std::int64_t TextIndexPageRows(const QString& path);
// The names of the index's documents by their ids.
std::map<std::int64_t, QString> TextIndexDocumentNames(const QString& path);
