// Drawn buttons of the simple page with a behaviour or picture of their own:
// the record light (dark, lit or blinking), play/stop, the loudspeaker volume
// button, the labelled zoom buttons with a magnifier, and a panel of three
// adjoining segment buttons of which one is selected.
#pragma once

#include "widgets/button.h"
#include "widgets/pnl_custom_base.h"

#include <array>

class CButtonRecord : public CWidgetBase {
public:
    static constexpr int kBlinkMs = 500;

    CButtonRecord();
    CButtonRecord(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = 0);
    ~CButtonRecord() override;

    void StartBlinking();
    void SetLit();
    void SetUnlit();
    bool IsLit() const { return m_lit; }
    const wxTimer& GetBlinkTimer() const { return m_blink; }

protected:
    void Draw(wxDC& dc, int width, int height, const ColourSet& colours) override;

private:
    void OnBlinkTimer(wxTimerEvent& event);

    bool m_lit = false;
    wxTimer m_blink;

    wxDECLARE_DYNAMIC_CLASS(CButtonRecord);
    wxDECLARE_EVENT_TABLE();
};

class CButtonPlay : public CWidgetBase {
public:
    CButtonPlay() = default;
    CButtonPlay(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0)
        : CWidgetBase(parent, id, pos, size, style)
    {
    }
    void SetPlaying(bool playing);
    bool IsPlaying() const { return m_playing; }

protected:
    void Draw(wxDC& dc, int width, int height, const ColourSet& colours) override;

private:
    bool m_playing = false;

    wxDECLARE_DYNAMIC_CLASS(CButtonPlay);
};

// Its volume events are button-click events whose string is kVolumeTag and
// whose integer is the new volume; the owner shows it through SetValue.
class CButtonVolume : public CWidgetBase {
public:
    static const char* const kVolumeTag;

    CButtonVolume() = default;
    CButtonVolume(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = 0)
        : CWidgetBase(parent, id, pos, size, style)
    {
    }
    // Stored as given and repainted.
    void SetValue(int volume);
    int GetValue() const { return m_volume; }
    void PostVolume(int volume);

protected:
    void Draw(wxDC& dc, int width, int height, const ColourSet& colours) override;
    bool ClickAction() override;

private:
    void OnMouseWheel(wxMouseEvent& event);

    int m_volume = 80;

    wxDECLARE_DYNAMIC_CLASS(CButtonVolume);
    wxDECLARE_EVENT_TABLE();
};

class CButtonZoom : public CButton {
public:
    enum { ICON_NONE = 0, ICON_FIT = 1, ICON_IN = 2, ICON_OUT = 3 };

    CButtonZoom() = default;
    CButtonZoom(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0)
        : CButton(parent, id, pos, size, style)
    {
    }
    // No repaint: the icon shows at the next paint.
    void SetState(int kind)
    {
        m_icon = kind;
        MarkPictureStale();
    }
    int GetIconState() const { return m_icon; }
    void DrawIcon(wxDC& dc, const wxRect& rect, const ColourSet& colours);

protected:
    void Draw(wxDC& dc, int width, int height, const ColourSet& colours) override;

private:
    int m_icon = ICON_NONE;

    wxDECLARE_DYNAMIC_CLASS(CButtonZoom);
};

class CButtonSegment : public CButton {
public:
    CButtonSegment() = default;
    CButtonSegment(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = 0)
        : CButton(parent, id, pos, size, style)
    {
    }
    // Repaints when the flag changes.
    void SetSelected(bool selected);
    bool IsSelected() const { return m_selected; }
    void SetIndex(int index)
    {
        m_index = index;
        Refresh();
    }
    int GetIndex() const { return m_index; }

protected:
    void Draw(wxDC& dc, int width, int height, const ColourSet& colours) override;

private:
    bool m_selected = false;
    int m_index = 0;

    wxDECLARE_DYNAMIC_CLASS(CButtonSegment);
};

class CButtonSegment3 : public CPnlCustomBase {
public:
    enum { ID_LEFT = 30510, ID_MIDDLE = 30511, ID_RIGHT = 30512 };

    CButtonSegment3() = default;
    CButtonSegment3(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = 0)
    {
        Create(parent, id, pos, size, style);
    }

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;
    // Index 0 to 2; others are ignored.
    void SetSegmentLabel(int index, const wxString& text);
    int GetSelection() const { return m_selection; }
    // Sends nothing.
    void SetSelection(int index);
    // Enables the three segments; the panel keeps its own state.
    bool Enable(bool enable = true) override;
    void PostClick();
    CButtonSegment* GetSegment(int index) const { return m_segments.at(index); }

private:
    void OnSegmentClick(wxCommandEvent& event);
    void UpdateSelected();

    std::array<CButtonSegment*, 3> m_segments{};
    int m_selection = 0;

    wxDECLARE_DYNAMIC_CLASS(CButtonSegment3);
    wxDECLARE_EVENT_TABLE();
};
