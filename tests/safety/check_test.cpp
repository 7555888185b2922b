// The forms of the identifiers the check takes for the program's own.

#include <gtest/gtest.h>

#include "safety/check.h"
#include "support/fixtures.h"

namespace {

TEST(IdentifierFormTest, ObjectIdsOfTheProgramsFormOnly) {
    struct Case {
        const char* id;
        char kind;
        bool ofForm;
    };
    const Case cases[] = {
        {"M-240101-001", 'M', true},   {"R-000229-999", 'R', true},   {"F-991231-010", 'F', true},
        {"M-240101-001", 'R', false},                                 // another kind's letter
        {"m-240101-001", 'M', false},  {"M-240101-000", 'M', false},  // no number 0
        {"M-241301-001", 'M', false},  {"M-240230-001", 'M', false},  // no such day
        {"M-240101-1000", 'M', false}, {"M-24010-001", 'M', false},   {"M_240101_001", 'M', false},
        {"M-2401O1-001", 'M', false},  {"M-２40101-001", 'M', false}, {"", 'M', false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ObjectIdOfForm(QString::fromUtf8(c.id), QLatin1Char(c.kind)), c.ofForm) << c.id;
}

TEST(IdentifierFormTest, CategoryIdsOfOneCharacterLevels) {
    struct Case {
        const char* id;
        bool ofForm;
    };
    const Case cases[] = {
        {"A", true},   {"A-B-Z", true}, {"[-a-あ", true},  // codes past "Z" and beyond ASCII
        {"AB", false}, {"A-", false},   {"-A", false},    {"A--B", false},
        {"", false},   {"A-\t", false}, {"A- ", true},  // a blank is a printable code
    };
    for (const Case& c : cases)
        EXPECT_EQ(CategoryIdOfForm(QString::fromUtf8(c.id)), c.ofForm) << c.id;
}

}  // namespace
