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

// The path of a file of this shape, generated when it is not cached yet.
QString GeneratedKb(const KbShape& shape);

// The Object_ID of the i-th generated item of a kind: 'M', 'R' or 'F'.
QString GeneratedObjectId(char kind, int i);
