// The loop page in the real view: samples at the instrument's rate (35002
// Hz, so the page's frames are the file's), the page shown, and the events a
// user's typing, sliding, spinning, choosing and pressing on the graph raise,
// each followed by the sync it causes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/scrolbar.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include "audio/audio_stroke.h"
#include "panel/graph/plot_events.h"
#include "project/manager/undo_history.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "tab/tab_loop.h"
#include "tab_fixture.h"

namespace TabTest {

namespace LP = Project::StrokeParam;

constexpr int kInstrumentRate = 35002;

// Deterministic white noise, quiet enough for the card (no clipping).
inline std::vector<float> Noise(int frames, unsigned seed = 1)
{
    std::vector<float> out(static_cast<size_t>(frames));
    uint32_t x = seed * 2654435761u + 1;
    for (float& v : out) {
        x = x * 1664525u + 1013904223u;
        v = static_cast<float>((static_cast<double>(x >> 8) / (1 << 24)) - 0.5) * 0.6f;
    }
    return out;
}

// Noise without its highs (below about 600 Hz): it repeats recognisably
// after resampling at any fraction of a frame.
inline std::vector<float> SmoothNoise(int frames, unsigned seed = 1)
{
    std::vector<float> out = Noise(frames, seed);
    for (int pass = 0; pass < 2; ++pass) {
        float y = 0;
        for (float& v : out)
            v = y = 0.9f * y + 0.1f * v;
    }
    float peak = 0;
    for (float v : out)
        peak = std::max(peak, std::abs(v));
    for (float& v : out)
        v *= 0.5f / peak;
    return out;
}

// A sine of the frequency at the rate, mono.
inline std::vector<float> Tone(int frames, int rate, double frequency)
{
    std::vector<float> out(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        out[static_cast<size_t>(i)] =
            static_cast<float>(0.5 * std::sin(2 * M_PI * frequency * i / rate + 0.3));
    return out;
}

class CLoopTest : public CTabTest {
protected:
    void ShowLoop()
    {
        ShowPage(CTabBase::kPageLoop);
        m_page = Page<CTabLoop>(CTabBase::kPageLoop);
        ASSERT_NE(m_page, nullptr);
    }
    template <class T> T* Ctl(const char* id) { return Control<T>(m_page, id); }

    // One value of a stroke, in one change, synchronised.
    void Set(Project::CStroke* stroke, int id, double value)
    {
        {
            Project::CSyncScope scope(&Project());
            Project().SetStrokeParamAs(stroke, id, Project::ParamValue(stroke->GetParam(id).GetType(), value),
                                       0);
        }
        Pump();
    }
    static double Get(const Project::CStroke* stroke, int id) { return stroke->GetParam(id).GetNumber(); }

    // The page's frames of the focused sample (its preview at 35002 Hz).
    std::shared_ptr<VAudio::CAStroke> Preview() const { return m_page->GetPreviewStroke(); }

    void Type(const char* id, const wxString& text)
    {
        auto* field = Ctl<wxTextCtrl>(id);
        ASSERT_NE(field, nullptr) << id;
        Enter(field, text);
        Pump();
    }
    void Slide(const char* id, int position)
    {
        wxWindow* control = m_page->FindWindow(wxXmlResource::GetXRCID(id));
        ASSERT_NE(control, nullptr) << id;
        if (auto* slider = dynamic_cast<wxSlider*>(control))
            slider->SetValue(position);
        if (auto* bar = dynamic_cast<wxScrollBar*>(control))
            bar->SetThumbPosition(position);
        wxScrollEvent scroll(wxEVT_SCROLL_THUMBTRACK, control->GetId(), position);
        Send(control, scroll);
        Pump();
    }
    void Step(const char* id, bool up, int times = 1)
    {
        auto* button = Ctl<wxSpinButton>(id);
        ASSERT_NE(button, nullptr) << id;
        for (int i = 0; i < times; ++i) {
            Spin(button, up);
            Pump();
        }
    }
    void Choose(const char* id)
    {
        auto* radio = Ctl<wxRadioButton>(id);
        ASSERT_NE(radio, nullptr) << id;
        radio->SetValue(true);
        wxCommandEvent select(wxEVT_RADIOBUTTON, radio->GetId());
        select.SetInt(1);
        Send(radio, select);
        Pump();
    }
    void Check(const char* id, bool on)
    {
        auto* box = Ctl<wxCheckBox>(id);
        ASSERT_NE(box, nullptr) << id;
        Click(box, on);
        Pump();
    }
    void PressOn(const char* id)
    {
        auto* button = Ctl<wxButton>(id);
        ASSERT_NE(button, nullptr) << id;
        Press(button);
        Pump();
    }
    // A mouse event of a graph (plot 0 the whole sample, 1 the seam).
    void Mouse(int plot, int action, int frame)
    {
        CGraphMouseEvent mouse(plot);
        mouse.SetAction(action);
        mouse.SetSample(frame);
        Send(m_page->GetGraph(plot), mouse);
        Pump();
    }

    int UndoCount() const { return CUndoHistory::Get()->GetUndoCount(); }
    void Undo()
    {
        CUndoHistory::Get()->Undo();
        Pump();
    }

    CTabLoop* m_page = nullptr;
};

} // namespace TabTest
