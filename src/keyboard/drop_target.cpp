/*
 * Turns a drag from the desktop over the keyboard into calls on the engine. The composite data
 * object receives either a file list or the private stroke format. OnDragOver previews the key
 * under the mouse and OnLeave takes the preview down, while OnData filters the dropped paths by
 * extension and has the engine post the audio files to the view.
 */
#include "keyboard/drop_target.h"

#include <memory>

#include <wx/app.h>
#include <wx/toplevel.h>

#include "keyboard/engine.h"
#include "keyboard/keyboard_panel_base.h"
#include "kestor/audiofile/audio_file_reader.h"
#include "kestor/base/file_collection.h"

namespace Kbd {

namespace {

// Brings the main window to the front, as a drop on it should.
void RaiseMainFrame()
{
    if (wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr)
        top->Raise();
}

} // namespace

const wxDataFormat& CStrokeDataObject::GetStrokeFormat()
{
    static const wxDataFormat format("CStrokeDataObject");
    return format;
}

CDropTarget::CDropTarget(CEngine* engine, CKeyboardPanelBase* panel)
    : m_engine(engine), m_panel(panel), m_composite(new wxDataObjectComposite), m_files(new CWavFileDataObject),
      m_strokes(new CStrokeDataObject)
{
    m_composite->Add(m_files, false);
    m_composite->Add(m_strokes, false);
    SetDataObject(m_composite);
}

CDropTarget::~CDropTarget() = default;

wxDragResult CDropTarget::OnDragOver(wxCoord x, wxCoord y, wxDragResult)
{
    int key;
    if (!m_panel->KeyAtPoint(wxPoint(x, y), key)) {
        m_engine->ClearPreview();
        return wxDragNone;
    }
    m_engine->PreviewFileDrop(key);
    return wxDragCopy;
}

void CDropTarget::OnLeave()
{
    m_engine->ClearPreview();
}

wxDragResult CDropTarget::OnData(wxCoord x, wxCoord y, wxDragResult)
{
    RaiseMainFrame();
    // Has to come before the code below, because it fills the data objects that are read there.
    if (!GetData())
        return wxDragNone;
    int key;
    if (!m_panel->KeyAtPoint(wxPoint(x, y), key)) {
        m_engine->ClearPreview();
        return wxDragNone;
    }
    wxArrayString& accepted = m_files->GetAcceptedFiles();
    // The list lives in the data object and outlasts the drop. Left uncleared, a drop in the
    // stroke format would post the files of the previous one.
    accepted.Clear();
    // Only a list of files brings files: the file object keeps the names of
    // an earlier drop when the private format arrived.
    if (m_composite->GetReceivedFormat() == m_files->GetFormat()) {
        std::unique_ptr<Kestor::FileSystem::CFileCollection> files(
            Kestor::FileSystem::CFileCollection::FromPaths(m_files->GetFilenames()));
        wxArrayString extensions;
        for (const wxString& extension : GetSupportedAudioExtensions())
            extensions.Add(extension);
        if (files)
            files->GetPathsByExtension(extensions, accepted);
    }
    if (accepted.IsEmpty()) {
        m_engine->ClearPreview();
        return wxDragNone;
    }
    // The preview stays up here; the engine's next OnSync or ClearPreview brings the committed
    // picture back.
    m_engine->PostFilesDropped(1, key, accepted);
    return wxDragCopy;
}

} // namespace Kbd
