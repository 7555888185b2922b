#pragma once
// Knowledge bases for the benchmarks, generated once into a cache folder
// with raw SQLite inside one transaction.

#include <QString>

struct KbShape {
    int definitions = 0;
    int documents = 0;
    int files = 0;
    int categories = 0;
    int classifications = 0;
};

// The path of a file of this shape, generated when it is not cached yet.
QString GeneratedKb(const KbShape& shape);
