// The global progress sink and its panel.
#include "progress.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "app_state_event.h"
#include "input_refusal.h"
#include "kestor/base/constants.h"
#include "kestor/ui/widgets.h"
#include "widgets/focus_mark.h"
#include "widgets/progress.h"

wxIMPLEMENT_DYNAMIC_CLASS(CProgressPnl, CPnlCustomBase);

// clang-format off
wxBEGIN_EVENT_TABLE(CProgressPnl, CPnlCustomBase)
    EVT_BUTTON(XRCID("ID_BUTTON_GLOBALPROGRESS_CANCEL"), CProgressPnl::OnCancel)
    EVT_LEFT_DOWN(CProgressPnl::OnLeftDown)
    EVT_MOTION(CProgressPnl::OnMotion)
    EVT_MOUSE_CAPTURE_LOST(CProgressPnl::OnCaptureLost)
wxEND_EVENT_TABLE();
// clang-format on

bool CProgressPnl::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    CPnlCustomBase::Create(parent, id, pos, size, style);
    m_captureMode = false;
    m_cancelled = false;
    m_yield = false;
    CreateControls();
    return true;
}

void CProgressPnl::CreateControls()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    if (wxPanel* content = wxXmlResource::Get()->LoadPanel(this, "ID_DIALOG_PROGRESS"))
        sizer->Add(content, 1, wxGROW);
    else
        wxLogError("%s: %s", "CProgressPnl::CreateControls",
                   "Missing wxXmlResource::Get()->Load() in OnInit()?");
    // Missing in the layout: hidden controls of the expected classes, so that
    // the sink always has something to show on.
    m_cancel = FindOrCreateChild<wxButton>(this, "ID_BUTTON_GLOBALPROGRESS_CANCEL", "wxButton");
    m_text = FindOrCreateChild<wxStaticText>(this, "wxID_TEXT_GLOBAL", "wxStaticText");
    m_connection = FindOrCreateChild<wxStaticText>(this, "wxID_STATIC_CONNECTED", "wxStaticText");
    m_gauge = FindOrCreateChild<wxGauge>(this, "ID_GAUGE_GLOBAL", "wxGauge");
    if (m_connection) {
        // Room for the longer connection texts.
        wxSize size = m_connection->GetSize();
        size.x += 40;
        m_connection->SetMinSize(size);
        m_connection->SetSize(size);
        m_connection->SetLabel("Connected: ----");
    }
    InstallSizer(sizer, GetSize());
}

void CProgressPnl::SetText(const wxString& text)
{
    if (m_text)
        m_text->SetLabel(text);
}

void CProgressPnl::SetPercent(int percent)
{
    // Clamped to the gauge's own range: with a range of 100, 120 shows as 100 and -1 as 0.
    if (m_gauge)
        m_gauge->SetValue(std::clamp(percent, 0, m_gauge->GetRange()));
}

void CProgressPnl::SetConnectionText(const wxString& text)
{
    if (m_connection)
        m_connection->SetLabel(text);
}

void CProgressPnl::BeginJob(bool cancelable)
{
    m_cancelled = false;
    if (m_cancel)
        m_cancel->Enable(cancelable);
}

// Stops nothing by itself: the flag stays set until BeginJob clears it, and the running job learns
// of it from the return value of CProgress::SetPercent.
void CProgressPnl::Cancel()
{
    m_cancelled = true;
    if (m_cancel)
        m_cancel->Disable();
}

void CProgressPnl::SetCaptureMode(bool capture)
{
    if (capture == m_captureMode)
        return;
    m_captureMode = capture;
    // HasCapture is asked before the release because the system can take the capture away while
    // m_captureMode stays true, and wxWidgets treats releasing a capture that is not held as an
    // error.
    if (capture)
        CaptureMouse();
    else if (HasCapture())
        ReleaseMouse();
}

void CProgressPnl::OnCancel(wxCommandEvent&)
{
    Cancel();
}

bool CProgressPnl::IsOverCancel(const wxPoint& position) const
{
    if (!m_cancel || !m_cancel->IsEnabled())
        return false;
    // GetRight() is x + width - 1, so the extra 1 takes in the pixel just past the edge: a button
    // at x 10 with width 80 accepts 10 to 90.
    const wxRect rect = m_cancel->GetRect();
    // Edges included.
    return position.x >= rect.x && position.x <= rect.GetRight() + 1 && position.y >= rect.y &&
           position.y <= rect.GetBottom() + 1;
}

void CProgressPnl::OnLeftDown(wxMouseEvent& event)
{
    if (m_captureMode && IsOverCancel(event.GetPosition()))
        Cancel();
    event.Skip();
}

void CProgressPnl::OnMotion(wxMouseEvent& event)
{
    if (m_captureMode)
        SetCursor(IsOverCancel(event.GetPosition()) ? *wxSTANDARD_CURSOR : *wxHOURGLASS_CURSOR);
    event.Skip();
}

namespace Progress {

const wxString CProgress::kNoMessage = NO_MSG;

namespace {
CProgress* g_sink = nullptr;
} // namespace

CProgress* CProgress::Create()
{
    if (!g_sink)
        g_sink = new CProgress; // registers its exit hook
    return g_sink;
}

CProgress* CProgress::Get()
{
    return g_sink;
}

void CProgress::Destroy()
{
    delete g_sink;
    g_sink = nullptr;
}

CProgress::CProgress() = default;

CProgress::~CProgress() = default;

void CProgress::SetListener(bool enable, wxEvtHandler* handler)
{
    wxEvtHandler* listener = enable ? handler : nullptr;
    if (listener == m_listener)
        return;
    // Replaced before the cancel state is told, because TellCancelState sends to m_listener;
    // turning the listener off stores null and tells nobody.
    m_listener = listener;
    TellCancelState();
}

void CProgress::Post(CEventAppState& event)
{
    if (m_posting && m_listener)
        m_listener->ProcessEvent(event);
}

void CProgress::ShowPercent(int percent)
{
    if (!m_panel)
        return;
    m_panel->SetPercent(percent);
    if (!m_panel->GetYield())
        return;
    // Decided once per blocking stretch, at its first yield: HoldYield clears m_refusalRan when
    // the block count leaves 0. A cancelable job that begins or ends later in the same stretch
    // does not change the choice.
    if (m_blockHolds > 0 && !m_refusalRan) {
        m_refusalRan = true;
        // A live cancel takes its click: the windows it is in stay enabled.
        if (m_cancelHolds == 0)
            m_disabler = std::make_unique<wxWindowDisabler>();
    }
    // Does nothing when a yield is already under way, so a report made by a handler inside this
    // yield does not start another one.
    wxYieldIfNeeded();
}

void CProgress::SetState(int state, const wxString& text, int percent)
{
    m_state = state;
    if (text != kNoMessage)
        m_text = text;
    // The sink's marker kNoMessage is translated to the event's own marker kNoText, which HasText
    // tests. SetState(2) with the defaults thus sends neither text nor percent, and leaves the
    // label and the gauge alone.
    CEventAppState event(state, text == kNoMessage ? CEventAppState::kNoText : text, percent);
    Post(event);
    // Post drops events while this is off. It goes off after this report's own event is sent and
    // before ShowPercent, whose yield can run handlers that report in turn.
    m_posting = false;
    if (text != kNoMessage && m_panel)
        m_panel->SetText(text);
    if (percent != -1)
        ShowPercent(percent);
    m_posting = true;
}

void CProgress::SetText(const wxString& text)
{
    m_text = text;
    CEventAppState event(m_state, text);
    Post(event);
    if (m_panel)
        m_panel->SetText(text);
}

bool CProgress::SetPercent(int percent)
{
    CEventAppState event(m_state, percent);
    Post(event);
    ShowPercent(percent);
    // Read after ShowPercent, so a cancel clicked during its yield is returned by this same call.
    // Without a panel the answer is false.
    return m_panel && m_panel->IsCancelled();
}

bool CProgress::SetPercent(const Kestor::ProtocolManager::SProgressRecord& record)
{
    return SetPercent(static_cast<int>(record.percent));
}

void CProgress::ShowError(const wxString& message, const wxString& caption)
{
    if (message.empty() || caption.empty())
        return;
    if (m_errorBox) {
        m_errorBox(message, caption);
        return;
    }
    wxMessageDialog box(nullptr, message, caption, wxOK | wxICON_ERROR | wxCENTRE);
    box.ShowModal();
}

void CProgress::SetConnectionText(const wxString& text)
{
    if (m_panel)
        m_panel->SetConnectionText(text);
}

void CProgress::BeginJob(bool cancelable)
{
    if (m_panel)
        m_panel->BeginJob(cancelable);
}

void CProgress::Cancel()
{
    if (m_panel)
        m_panel->Cancel();
    // A job run through EnableCancel holds no CCancelScope; its state reads kNoCancel throughout,
    // so there is no turn to tell.
    if (m_cancelHolds > 0)
        TellCancelState();
}

CProgress::CYieldScope::CYieldScope(bool blockInput) : m_sink(CProgress::Get()), m_blockInput(blockInput)
{
    if (m_sink)
        m_sink->HoldYield(m_blockInput);
}

CProgress::CYieldScope::~CYieldScope()
{
    // After Destroy the stored pointer dangles, so it is compared with the current sink before it
    // is used.
    if (m_sink && m_sink == CProgress::Get())
        m_sink->ReleaseYield(m_blockInput);
}

CProgress::CCancelScope::CCancelScope() : m_sink(CProgress::Get())
{
    if (m_sink)
        m_sink->HoldCancel();
}

CProgress::CCancelScope::~CCancelScope()
{
    if (m_sink && m_sink == CProgress::Get())
        m_sink->ReleaseCancel();
}

void CProgress::HoldYield(bool blockInput)
{
    // The first blocking hold alone records the focus and builds the refusal, so a nested one
    // cannot overwrite what the outer job remembered. A hold that does not block skips the
    // increment, as && stops before it.
    if (blockInput && m_blockHolds++ == 0) {
        m_focusBefore = Kestor::Widget::FindFocus();
        m_giveBackFocus = true;
        m_refusalRan = false;
        m_refusal = std::make_unique<CInputRefusal>([this](const wxWindow& window) { return IsLiveCancel(window); });
    }
    ++m_yieldHolds;
    if (m_panel)
        m_panel->SetYield(true);
}

void CProgress::ReleaseYield(bool blockInput)
{
    // With two blocking scopes alive, the first release takes the count from 2 to 1 and leaves the
    // block on; the second takes it to 0 and unblocks.
    const bool unblocks = blockInput && m_blockHolds > 0 && --m_blockHolds == 0;
    if (m_yieldHolds > 0)
        --m_yieldHolds;
    if (unblocks) {
        // The order matters: the refusal filters events only while it exists, so the queued input
        // is taken before it is reset. The disabler goes before GiveBackFocus, which passes over a
        // window that is still disabled.
        if (m_refusal)
            m_refusal->RefuseWhatIsQueued();
        m_disabler.reset();
        m_refusal.reset();
    }
    if (m_panel)
        m_panel->SetYield(m_yieldHolds > 0);
    if (unblocks && m_giveBackFocus)
        GiveBackFocus();
}

void CProgress::HoldCancel()
{
    // BeginJob clears the panel's cancelled flag, so it runs before TellCancelState reads that
    // flag. A nested hold skips both, which keeps a cancel already asked for.
    if (m_cancelHolds++ == 0) {
        BeginJob(true);
        TellCancelState();
    }
}

void CProgress::ReleaseCancel()
{
    if (m_cancelHolds > 0 && --m_cancelHolds == 0) {
        BeginJob(false);
        TellCancelState();
    }
}

ECancelState CProgress::GetCancelState() const
{
    if (m_cancelHolds == 0)
        return kNoCancel;
    // The cancelled flag lives in the panel, so without one a running job reads as kCancelLive.
    return m_panel && m_panel->IsCancelled() ? kCancelAsked : kCancelLive;
}

void CProgress::TellCancelState()
{
    if (!m_listener)
        return;
    wxCommandEvent event(EVT_JOB_CANCEL);
    event.SetInt(GetCancelState());
    m_listener->ProcessEvent(event);
}

void CProgress::GiveBackFocus()
{
    // The display takes the focus from a window that is disabled and gives
    // it to none when the window is enabled again. The window that had it
    // takes it itself (a panel would hand it on to a control of its own);
    // one the job took away (a page rebuilt) or hid cannot have it back.
    wxWindow* before = m_focusBefore;
    // Both fields are cleared before the focus moves, so a remembered window serves for one
    // give-back only.
    m_focusBefore = nullptr;
    m_giveBackFocus = false;
    if (before && before->IsShownOnScreen() && before->IsEnabled())
        before->wxWindow::SetFocus();
    else if (m_focusHome)
        m_focusHome->SetFocus();
}

bool CProgress::IsLiveCancel(const wxWindow& window) const
{
    if (m_cancelHolds == 0)
        return false;
    // The event's window may be a child of the button, so a window inside either button counts
    // too; a null button is skipped.
    for (const wxWindow* cancel : {static_cast<const wxWindow*>(m_panel ? m_panel->GetCancelButton() : nullptr),
                                   static_cast<const wxWindow*>(m_pageCancel)})
        if (cancel && (cancel == &window || cancel->IsDescendant(const_cast<wxWindow*>(&window))))
            return true;
    return false;
}

void CProgress::KeepFocusFrom(wxWindow* hiding)
{
    wxWindow* focus = Kestor::Widget::FindFocus();
    // When the focus is elsewhere, or there is no home to give it to, both focus and mark stay as
    // they are.
    if (!focus || !hiding || !(focus == hiding || hiding->IsDescendant(focus)) || !m_focusHome)
        return;
    // The mark Tab gave goes with the window: the home hands the focus back
    // to a window that shows the mark.
    wxWindow* marked = CFocusMark::GetMarkedWindow();
    if (marked && (marked == hiding || hiding->IsDescendant(marked)))
        CFocusMark::ClearMark();
    m_focusHome->SetFocus();
}

void CProgress::ShowPanel(bool show)
{
    if (!m_panel)
        return;
    m_panel->Show(show);
    // Showing or hiding the strip changes the room its siblings have, so the parent is laid out
    // again.
    if (wxWindow* parent = m_panel->GetParent())
        parent->Layout();
}

} // namespace Progress
