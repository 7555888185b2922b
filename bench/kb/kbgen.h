#pragma once
// Knowledge bases for the benchmarks, generated once into the build folder
// (kb/) with raw SQLite inside one transaction.

#include <QString>

struct KbShape {
    int definitions = 0;
    int documents = 0;
    int files = 0;
    int categories = 0;
    int classifications = 0;
    int definitionLinks = 0;  // links of each definition to documents
    int documentLinks = 0;    // links of each document to files
    // A file made by another tool: every column plain TEXT, no constraint,
    // no index and no mark of the program.
    bool madeElsewhere = false;
};

// The two large knowledge bases the benchmarks share: 100,000 items (half
// definitions, 40 % documents, 10 % files, one category per twenty items,
// about 1.5 classifications per item) and ten times as many.
inline constexpr KbShape kLargeKb{.definitions = 50000,
                                  .documents = 40000,
                                  .files = 10000,
                                  .categories = 5000,
                                  .classifications = 150000};
inline constexpr KbShape kMillionKb{.definitions = 500000,
                                    .documents = 400000,
                                    .files = 100000,
                                    .categories = 50000,
                                    .classifications = 1500000};

// The path of a file of this shape, generated when it is not cached yet.
QString GeneratedKb(const KbShape& shape);

// The Object_ID of the i-th generated item of a kind: 'M', 'R' or 'F'.
QString GeneratedObjectId(char kind, int i);

// A generated knowledge base under a label, generated at its first use: a
// run filtered to other cases never waits for it.
struct KbFile {
    const char* label;
    const KbShape* shape;
    QString path;
    const QString& Path() {
        if (path.isEmpty()) path = GeneratedKb(*shape);
        return path;
    }
};
