// The strip most editing pages carry above their editor: the drawn keyboard
// on the left and up to three boxed sections to its right: Focus (note name
// of the focused zone, Auto Focus, zone count), Instrument (Generate, size of
// the generated instrument, Transfer) and Player (play, stop, volume). It
// fits the keyboard into the width the shown sections leave, shows the
// system settings behind its controls and writes them back when the user
// changes them. The pages forward their sync events to it. The Generate,
// play and stop buttons are handled by the main frame.
#pragma once

#include <array>

#include <wx/gdicmn.h>

#include "keyboard/key_geometry.h"
#include "project/sync_handler.h"
#include "widgets/pnl_custom_base.h"
#include "widgets/tooltip.h"

class CPnlKeyboard;
class wxBitmapButton;
class wxButton;
class wxCheckBox;
class wxCommandEvent;
class wxScrollEvent;
class wxSizeEvent;
class wxSlider;
class wxStaticBoxSizer;
class wxStaticText;

namespace Kbd {
class CKeyboardPanelBase;
}

class CTopPanel : public CPnlCustomBase, public Project::IView, public Tooltip::IHelpText {
public:
    enum ESection : int { kKeyboard = 0, kFocus = 1, kInstrument = 2, kPlayer = 3, kSectionCount = 4 };
    static constexpr int kMinKeyboardWidth = 700;

    CTopPanel() = default;
    ~CTopPanel() override;

    // Sets the parent, builds the controls and fits to the sizer.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0) override;
    void CreateControls();
    // Also the keyboard's.
    bool SetBackgroundColour(const wxColour& colour) override;

    // Project::IView: the pages pass their syncs on.
    void OnSync(Project::CProject* project, const Project::CSyncDescriptor& descriptor) override;
    void OnProjectOpened(Project::CProject*) override {}
    void OnProjectClosed(Project::CProject*) override {}

    void ShowSection(int section, bool show);
    bool IsSectionShown(int section) const;
    // The keyboard's key positions and colours (null before the controls exist).
    Kbd::CKeyboardPanelBase* GetKeyboard() const;
    CPnlKeyboard* GetKeyboardPanel() const { return m_keyboard; }
    void EnableKeyboard(bool enable);
    void ClearKeyboardHover();
    void SetKeyboardOption(uint8_t option);
    // "Size 12 KB", "Size 1.5 MB", "Size n/a"; compact leaves out "Size ".
    static wxString FormatSizeText(int64_t bytes, bool compact);
    // Tooltip::IHelpText: the keyboard's help id for a point on the screen
    // (15999 without a keyboard); offset moves the tip's anchor.
    int32_t GetHelpId(const wxPoint& screenPoint, wxPoint& offset) override;

    // The controls, for the pages and the tests.
    wxStaticText* GetNoteText() const { return m_noteText; }
    wxStaticText* GetZoneCountText() const { return m_zoneCountText; }
    wxStaticText* GetSizeText() const { return m_sizeText; }
    wxCheckBox* GetAutoFocusBox() const { return m_autoFocus; }
    wxCheckBox* GetDownloadBox() const { return m_download; }
    wxSlider* GetVolumeSlider() const { return m_volume; }
    wxBitmapButton* GetPlayButton() const { return m_play; }
    wxBitmapButton* GetStopButton() const { return m_stop; }
    // The width the shown sections leave to the keyboard in a panel this wide.
    int KeyboardWidthFor(int width) const;
    // Fits the keyboard into the panel's width now (what a size event does).
    void FitKeyboard(int width, int height);

private:
    // Texts light on a dark background, the toolkit's own on a light one.
    void UpdateTextColours();
    wxStaticBoxSizer* FindBox(const char* id) const;
    wxSizerItem* FindKeyboardItem() const;

    void OnDownload(wxCommandEvent& event);
    void OnAutoFocus(wxCommandEvent& event);
    void OnVolume(wxScrollEvent& event);
    void OnSize(wxSizeEvent& event);

    wxWindow* m_content = nullptr;
    CPnlKeyboard* m_keyboard = nullptr;
    wxBitmapButton* m_play = nullptr;
    wxBitmapButton* m_stop = nullptr;
    wxCheckBox* m_download = nullptr;
    wxCheckBox* m_autoFocus = nullptr;
    wxSlider* m_volume = nullptr;
    wxStaticText* m_sizeText = nullptr;
    wxStaticText* m_noteText = nullptr;
    wxStaticText* m_zoneCountText = nullptr;
    std::array<bool, kSectionCount> m_shown{true, true, true, true};
    int m_resizeDepth = 0;
    Kbd::SKeyMetrics m_lastMetrics;
    wxSize m_lastSize{0, 0};

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CTopPanel);
    wxDECLARE_EVENT_TABLE();
};
