#pragma once
// Internal to filetext: what marks the text index as the program's, and how
// it codes what reading a file gave.

#include "platform/db/textstore.h"
#include "platform/extract/extract.h"

// "LRVT", format 1.
inline constexpr platform::db::TextStoreMark kTextIndexMark{.applicationId = 0x4C525654,
                                                            .formatVersion = 1};

// The index's code of an outcome; kept in the file, so fixed.
inline int OutcomeCode(platform::extract::Outcome outcome) {
    switch (outcome) {
        case platform::extract::Outcome::Read:
            return 0;
        case platform::extract::Outcome::NotText:
            return 1;
        case platform::extract::Outcome::Unreadable:
            return 2;
    }
    return 2;
}
