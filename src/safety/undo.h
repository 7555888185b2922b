#pragma once
// Undo and redo of the commands that changed the open knowledge base, from
// its history (db/history.h): the captions of the two menu items, the two
// commands, and what the windows show afterwards.

#include <QString>

// "元に戻す(&U): <command>" for the command an undo would take back, and
// "元に戻す(&U)" with nothing to undo; the same for "やり直し(&Y)".
struct UndoState {
    QString undoCaption, redoCaption;
    bool canUndo = false, canRedo = false;
};
// Both captions and whether each command can run, in one look at the
// history.
UndoState CurrentUndoState();

// Undoes the last command (redoes the last undone one) in one transaction
// and shows the new state; says so when there is nothing to undo, or when
// the rows were changed elsewhere since (nothing is changed then).
void UndoCommand();
void RedoCommand();

// The main window's tree and list, and the open record windows, after rows
// changed underneath them.
void ShowChangedData();
