// Widgets that show pictures: a passive picture, a button drawn from a
// normal and a highlighted picture, and a toolbar button made of such a
// button above a text label that highlights and reports clicks as a whole.
#pragma once

#include "widgets/pnl_custom_base.h"
#include "widgets/widget_base.h"

class CText;

class CBitmap : public CWidgetBase {
public:
    CBitmap() = default;
    CBitmap(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize, long style = 0)
        : CWidgetBase(parent, id, pos, size, style)
    {
    }
    // Stores the picture and sizes the widget (also its smallest size) to it.
    void SetBitmap(const wxBitmap& bitmap, const wxColour& colour);
    // Stores the picture only.
    void ReplaceBitmap(const wxBitmap& bitmap)
    {
        m_bitmap = bitmap;
        Refresh();
    }
    const wxBitmap& GetBitmap() const { return m_bitmap; }

protected:
    void Draw(wxDC& dc, int width, int height, const ColourSet& colours) override;
    bool TakesInput() const override { return false; }

private:
    wxBitmap m_bitmap;
    wxColour m_colour;
    wxColour m_background;

    wxDECLARE_DYNAMIC_CLASS(CBitmap);
};

class CButtonBitmap : public CWidgetBase {
public:
    CButtonBitmap() = default;
    CButtonBitmap(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = 0)
        : CWidgetBase(parent, id, pos, size, style)
    {
    }
    // Sizes the widget (also its smallest size) to the first picture.
    void SetBitmaps(const wxBitmap& first, const wxBitmap& second, const wxColour& colour);
    void ReplaceBitmaps(const wxBitmap& first, const wxBitmap& second);
    // No repaint: the caller repaints.
    void SetHighlighted(bool highlighted)
    {
        m_highlighted = highlighted;
        Refresh();
    }
    bool IsHighlighted() const { return m_highlighted; }

protected:
    void Draw(wxDC& dc, int width, int height, const ColourSet& colours) override;

private:
    wxBitmap m_first;
    wxBitmap m_second;
    wxColour m_colour;
    wxColour m_background;
    bool m_highlighted = false;

    wxDECLARE_DYNAMIC_CLASS(CButtonBitmap);
};

class CButtonToolbar : public CPnlCustomBase {
public:
    enum { ID_BUTTON = 30510, ID_LABEL = 30511 };

    CButtonToolbar() = default;
    ~CButtonToolbar() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;
    // Creates the picture button and the label; once, after the layout.
    void Setup(const wxBitmap& first, const wxBitmap& second, const wxString& label, const wxColour& colour,
               const wxFont& font);
    void SetBitmaps(const wxBitmap& first, const wxBitmap& second);
    // Switches the reporting of clicks and the label colour; the panel
    // window itself stays enabled.
    bool Enable(bool enable = true) override;
    void SetSelected(bool selected);
    void SetHoverHighlight(bool on);
    // Reports one click to the owner when enabled.
    void SendClick();

    CButtonBitmap* GetInnerButton() const { return m_button; }
    CText* GetLabelText() const { return m_label; }
    bool IsClickEnabled() const { return m_enabled; }

    void OnMouse(wxMouseEvent& event);

private:
    void UpdateLook();
    void ShowSelected(bool selected);
    void OnTextMouse(wxMouseEvent& event);
    void OnBitmapEnterLeave(wxMouseEvent& event);
    void OnInnerClick(wxCommandEvent& event);

    CButtonBitmap* m_button = nullptr;
    CText* m_label = nullptr;
    wxBitmap m_first;
    wxBitmap m_second;
    wxColour m_labelColour;
    wxColour m_background;
    bool m_hoverPanel = false;
    bool m_hoverLabel = false;
    bool m_hoverButton = false;
    bool m_pressed = false;
    bool m_selected = false;
    bool m_hoverHighlight = true;
    bool m_enabled = false;

    wxDECLARE_DYNAMIC_CLASS(CButtonToolbar);
    wxDECLARE_EVENT_TABLE();
};
