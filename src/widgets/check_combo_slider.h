// Drawn replacements of native controls: a check box with a label and an
// undetermined look, a combo button that pops up its items as a menu, a
// separator line and a horizontal slider drawn as a segmented wedge.
#pragma once

#include "widgets/widget_base.h"

#include <wx/arrstr.h>

#include <memory>
#include <vector>

class wxClientData;
class wxMenu;

class CCheckBox : public CWidgetBase {
public:
    CCheckBox() = default;
    CCheckBox(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = 0)
        : CWidgetBase(parent, id, pos, size, style)
    {
    }

    bool GetValue() const { return m_value; }
    // Also clears the undetermined look; sends nothing.
    void SetValue(bool value);
    void SetUndetermined();
    bool IsUndetermined() const { return m_undetermined; }
    // A label wider than the box leaves room for widens the box to it.
    void SetLabel(const wxString& label) override;
    wxString GetLabel() const override { return m_label; }
    // The width the box and its label need at the given height.
    int WidthForLabel(int height) const;

protected:
    void Draw(wxDC& dc, int width, int height, const ColourSet& colours) override;
    bool ClickAction() override;
    wxSize DoGetBestSize() const override;

private:
    void DrawTick(wxDC& dc, int x, int y, int side);
    // Where the label starts at a height: one and a half boxes in.
    int LabelOffset(int height) const;

    wxString m_label;
    bool m_value = false;
    bool m_undetermined = false;

    wxDECLARE_DYNAMIC_CLASS(CCheckBox);
};

class CCombo : public CWidgetBase {
public:
    // The menu id of the first item; the others follow. Above the toolkit's
    // stock ids, whose accelerators the desktop would draw beside the items
    // and whose commands the window has.
    static constexpr int kFirstMenuId = wxID_HIGHEST + 1;

    CCombo() = default;
    CCombo(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
           const wxSize& size = wxDefaultSize, long style = 0)
        : CWidgetBase(parent, id, pos, size, style)
    {
    }
    ~CCombo() override;

    // Takes ownership of the client object (null allowed); no repaint, the
    // item shows at the next paint.
    void Append(const wxString& text, wxClientData* data = nullptr);
    // Replaces all items by texts without client data; keeps the selection.
    void Set(const wxArrayString& texts);
    // Removes all items and their client objects; selection 0.
    void Clear();
    wxArrayString GetStrings() const;
    int GetCount() const { return static_cast<int>(m_items.size()); }
    // Null for an item without data and for an index outside the items.
    wxClientData* GetClientObject(int index) const;
    int GetSelection() const { return m_selection; }
    // No range check: a selection outside the items shows an empty text.
    void SetSelection(int index);
    // The text shown for the selection (empty outside the items).
    wxString GetShownText() const;

    // The popup of the items: one entry per item, the selected one checked.
    std::unique_ptr<wxMenu> BuildMenu() const;
    // As a pick of the entry with that menu id.
    void PickMenuId(int menuId);

protected:
    void Draw(wxDC& dc, int width, int height, const ColourSet& colours) override;
    bool ClickAction() override;

private:
    void OnMenu(wxCommandEvent& event);

    struct SItem {
        wxString text;
        std::unique_ptr<wxClientData> data;
    };
    std::vector<SItem> m_items;
    int m_selection = 0;

    wxDECLARE_DYNAMIC_CLASS(CCombo);
    wxDECLARE_EVENT_TABLE();
};

class CLine : public CWidgetBase {
public:
    CLine() = default;
    CLine(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
          const wxSize& size = wxDefaultSize, long style = 0)
        : CWidgetBase(parent, id, pos, size, style)
    {
    }
    void SetVertical(bool vertical);
    bool IsVertical() const { return m_vertical; }

protected:
    void Draw(wxDC& dc, int width, int height, const ColourSet& colours) override;
    bool TakesInput() const override { return false; }

private:
    bool m_vertical = false;

    wxDECLARE_DYNAMIC_CLASS(CLine);
};

class CSlider : public CWidgetBase {
public:
    CSlider() = default;
    explicit CSlider(int maximum) : m_max(maximum < 0 ? 0 : maximum) {}
    CSlider(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize, long style = 0, int maximum = 100)
        : m_max(maximum < 0 ? 0 : maximum)
    {
        Create(parent, id, pos, size, style);
    }

    // Limited to 0 ... maximum; repaints, sends nothing.
    void SetValue(int value);
    int GetValue() const { return m_value; }
    int GetMax() const { return m_max; }
    int PositionToValue(int x) const;
    int ValueToPosition(int value) const;
    void UpdateThumbRect();
    const wxRect& GetThumbRect() const { return m_thumb; }
    void SetThumbHover(bool hover);
    bool IsThumbHovered() const { return m_thumbHover; }
    bool IsDragging() const { return m_dragging; }
    // Queues the slider event with the value as its integer.
    void PostValue(int value);

protected:
    void Draw(wxDC& dc, int width, int height, const ColourSet& colours) override;
    // The slider moves with the mouse only: Space and Return stay the window's.
    bool TakesKey(int) const override { return false; }
    void OnLeave() override;
    void OnLeftDown() override;
    void OnLeftUp() override;
    void OnMotion(const wxPoint& pos) override;
    void OnDrag(const wxPoint& pressPoint, const wxPoint& current) override;

private:
    void OnMouseWheel(wxMouseEvent& event);
    // The thumb x of the value over the track (0 with a maximum of 0).
    int ThumbOffset(int value, int track) const;

    int m_value = 0;
    int m_thumbWidth = 9;
    int m_margin = 5;
    int m_thumbInset = 1;
    int m_width = 150;
    int m_height = 25;
    wxRect m_thumb{0, 0, 0, 0};
    bool m_dragging = false;
    bool m_thumbHover = false;
    int m_max = 100;

    wxDECLARE_DYNAMIC_CLASS(CSlider);
    wxDECLARE_EVENT_TABLE();
};
