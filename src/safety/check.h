#pragma once
// The check of a knowledge base: the engine's check of its file and the
// program's own rules over its tables and its RefFile folder. It reads the
// file through a connection of its own and touches no window, so it runs on
// a worker thread.

#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

// What the check looks for, in the order the window lists it.
enum class Finding {
    Damaged,                            // the engine finds the file damaged
    LinkToMissingItem,                  // a Link row names an item that is not stored
    ClassificationOfMissingItem,        // a Category row names an item that is not stored
    ClassificationIntoMissingCategory,  // a Category row names a category that does not exist
    RepeatedObjectId,                   // two item rows hold one Object_ID
    UnknownObjectId,                    // an item's Object_ID is not of the program's form
    UnknownCategoryId,                  // a category's Category_ID is not of the program's form
    MissingFile,                        // a file item whose file is not in RefFile
    UnnamedFile,                        // a file in RefFile that no file item names
    UnreadableFile,  // a file item's file whose text the text index could not read
};
inline constexpr std::size_t kFindingKinds = 10;

// The caption the window shows for a kind of finding.
QString FindingCaption(Finding kind);

// One finding: the item, category or file concerned and what is wrong.
struct FindingRow {
    QString target;
    QString detail;
};

struct CheckReport {
    std::array<std::vector<FindingRow>, kFindingKinds> found;
    // The rows the repair removes: Link rows and Category rows that point
    // at nothing (a row with two such faults counts once).
    int danglingLinks = 0;
    int danglingClassifications = 0;
    // The committed state the check read (Database::FileVersion); 0 when the
    // file could not be read far enough to tell.
    std::uint32_t stamp = 0;

    const std::vector<FindingRow>& operator[](Finding kind) const {
        return found[std::size_t(kind)];
    }
    bool Damaged() const { return !(*this)[Finding::Damaged].empty(); }
    int Count() const;
};

// Checks the knowledge base in `file` and the files of `refFileFolder`; the
// file items' files that the text index beside it lists as unreadable are
// listed too (none without an index).
// The rules are not applied to a damaged file: what it holds cannot be
// trusted. `progress` is told the share done, 0 to 1; `cancel` stops the
// check with a failure.
CheckReport CheckKnowledgeBase(const QString& file, const QString& refFileFolder,
                               const std::atomic<bool>& cancel,
                               const std::function<void(double)>& progress);

// Whether a text has the form of an Object_ID of the kind letter (the
// letter, "-", the day as YYMMDD, "-", three digits from 001), and of a
// Category_ID (one-character level codes joined by "-").
bool ObjectIdOfForm(const QString& id, QChar kind);
bool CategoryIdOfForm(const QString& id);
