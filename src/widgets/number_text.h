// Reading numbers the user typed, the same in every locale: digits with an
// optional sign, and for decimals a point or a comma as the separator.
#pragma once

#include <wx/string.h>

#include <cstdint>

class wxSize;
class wxSpinButton;
class wxTextCtrl;
class wxWindow;

// Removes every blank (spaces and tabs) and, when the unit is not empty,
// every occurrence of the unit (case-sensitive).
wxString StripBlanksAndUnit(const wxString& text, const wxString& unit);

// A whole decimal number with an optional sign that fills the whole text and
// fits a signed 32-bit integer.
bool ParseWholeNumber(const wxString& text, int32_t& out);

// A decimal number with an optional sign, digits and at most one separator
// ("." or ","), filling the whole text; never infinite or not a number.
bool ParseDecimalNumber(const wxString& text, double& out);

// Sends a command event of the type with the window's id, the window as
// event object and the integer, at once through the window's own handler.
void SendCommandEvent(wxWindow* window, int eventType, int value = 0);

// Gives a text field the width of the sample in its font plus the margin,
// or more when the native field needs more room for its frame, keeping its
// position and height; the width becomes its smallest width.
void FitFieldToSample(wxTextCtrl* text, const wxString& sample, int margin);

// The native text field of a spin control, in the colours of the drawn
// controls (the face and text colours of a drawn text editor) and their font,
// so that it does not stand out white among them.
wxTextCtrl* CreateFieldText(wxWindow* parent, int id, const wxString& value, const wxSize& size, long style);

// Native arrows of the requested size, widened to the toolkit's own width
// when that is larger (GTK draws a spin button's two halves side by side),
// in the colours of the text field.
wxSpinButton* CreateArrows(wxWindow* parent, int id, const wxSize& size, long style);
