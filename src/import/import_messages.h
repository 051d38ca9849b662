// The message boxes of the import engine. They go to the user interface that
// the project manager was given, or to one installed here (tests, tools);
// with neither, to the log.
#pragma once

#include <wx/string.h>

#include "project/manager/shell_hooks.h"

// Installs the user interface of the import boxes (null: back to the
// project manager's); returns the previous one.
IProjectUI* SetImportUI(IProjectUI* ui);
// The user interface the boxes go to now, or null.
IProjectUI* GetImportUI();

// How many boxes the import engine has shown since the program started: a
// caller compares two counts to learn whether an import told the user
// something itself.
int GetImportMessageCount();

// A box with an OK button.
void ShowImportMessage(const wxString& caption, const wxString& text, EMessageIcon icon);
// "Unable to open %s." with the full path, caption "Unable to open audio
// file", error icon.
void ShowUnableToOpen(const wxString& path);
// The same box with the cause below it when one is known (the reader's text:
// a damaged header, more than two channels, ...).
void ShowUnableToOpen(const wxString& path, const wxString& reason);
