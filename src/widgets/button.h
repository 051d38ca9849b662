// The drawn push button with a text label, and a drawn static text that
// sizes itself to its text (captions inside drawn controls; the layouts'
// plain labels use the framework's native static text).
#pragma once

#include "widgets/widget_base.h"

class CButton : public CWidgetBase {
public:
    // For layouts; the label starts empty.
    CButton();
    // Creates the window at once; the label starts as the window name until
    // the owner sets the real one.
    CButton(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize, long style = 0);

    void SetLabel(const wxString& label) override;
    wxString GetLabel() const override { return m_label; }

protected:
    void Draw(wxDC& dc, int width, int height, const ColourSet& colours) override;

private:
    wxString m_label;

    wxDECLARE_DYNAMIC_CLASS(CButton);
};

class CText : public CWidgetBase {
public:
    CText() = default;
    CText(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
          const wxSize& size = wxDefaultSize, long style = 0);

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;

    // Text, font (also the widget font) and colour, then FitToText.
    void Setup(const wxString& text, const wxColour& colour, const wxFont& font);
    // Window size and smallest size become the text's extent.
    void FitToText();
    const wxString& GetText() const { return m_text; }
    const wxColour& GetTextColour() const { return m_textColour; }
    // Replaces the colour given to Setup and repaints.
    void SetTextColour(const wxColour& colour);

protected:
    void Draw(wxDC& dc, int width, int height, const ColourSet& colours) override;
    bool TakesInput() const override { return false; }

private:
    wxString m_text;
    wxColour m_textColour;

    wxDECLARE_DYNAMIC_CLASS(CText);
};
