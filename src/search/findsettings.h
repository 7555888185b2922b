#pragma once
// The search window's remembered choices, among the program's settings
// (app/settings.h). Both are off until the user ticks them, so that a search
// with the defaults searches the names and explanations only, exactly.

// Whether the search also looks into the text inside the stored files.
bool SearchesFileTexts();
void SetSearchesFileTexts(bool on);
// Whether hiragana and katakana match each other.
bool SearchIgnoresKana();
void SetSearchIgnoresKana(bool on);
