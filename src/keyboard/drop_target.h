// The keyboard panel's drop target for files dragged in from the desktop:
// while files are dragged over a key the keyboard previews a new zone there,
// and a drop hands the audio files among them (by extension) to the view,
// which imports them at that key. The private stroke format is accepted by
// the target and refused at the drop, like a drop without audio files.
#pragma once

#include <wx/dataobj.h>
#include <wx/dnd.h>

namespace Kbd {

class CEngine;
class CKeyboardPanelBase;

class CWavFileDataObject : public wxFileDataObject {
public:
    // The dragged paths that a drop accepts as audio files; refilled at every drop.
    wxArrayString& GetAcceptedFiles() { return m_accepted; }

private:
    wxArrayString m_accepted;
};

// The program's private format of a dragged stroke: carries no data.
class CStrokeDataObject : public wxDataObjectSimple {
public:
    static const wxDataFormat& GetStrokeFormat();
    CStrokeDataObject() : wxDataObjectSimple(GetStrokeFormat()) {}
    size_t GetDataSize() const override { return 0; }
    bool GetDataHere(void*) const override { return false; }
    bool SetData(size_t, const void*) override { return true; }
};

class CDropTarget : public wxDropTarget {
public:
    // Neither is owned; both outlive the target (the panel's window owns it).
    CDropTarget(CEngine* engine, CKeyboardPanelBase* panel);
    ~CDropTarget() override;

    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested) override;
    void OnLeave() override;
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult suggested) override;

    CWavFileDataObject* GetFileData() const { return m_files; }
    CStrokeDataObject* GetStrokeData() const { return m_strokes; }

private:
    CEngine* m_engine;
    CKeyboardPanelBase* m_panel;
    wxDataObjectComposite* m_composite; // owned by the base
    CWavFileDataObject* m_files;        // owned by the composite
    CStrokeDataObject* m_strokes;       // owned by the composite
};

} // namespace Kbd
