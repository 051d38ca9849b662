// The real frame with its simple page and encode page, the program's own
// scratch folder and the import's file chooser answered from a list: the
// keys of the page (pressed on the test's own display) that import, start
// a new project, generate and save, each waited for until it has arrived.
#pragma once

#include <wx/xrc/xmlres.h>

#include <functional>
#include <string>
#include <utility>

#include "app_settings.h"
#include "chosen_files.h"
#include "demo_recordings.h"
#include "display_input.h"
#include "frame_fixture.h"
#include "main_frame.h"
#include "panel/config_settings.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/stroke.h"
#include "project/sync_scope.h"
#include "tab/tab_encode.h"
#include "tab/tab_simple.h"

namespace FrameTest {

class CSimplePageFrameTest : public CFrameTest {
protected:
    void SetUp() override
    {
        // A generate saves a project never saved into the program's own folder.
        fs::create_directories(m_scratch / "scratch");
        m_tempFolder = Path("scratch");
        CFrameTest::SetUp();
        // The import remembers its folder where the program keeps it.
        IConfigSettings::SetApplicationSettings(m_settings.get());
        m_simple = SimplePage();
        ASSERT_NE(m_simple, nullptr);
        m_encode = dynamic_cast<CTabEncode*>(Frame().GetView()->GetPage(CTabBase::kPageEncode));
        ASSERT_NE(m_encode, nullptr);
        ASSERT_TRUE(ShowForKeys());
    }
    void TearDown() override
    {
        IConfigSettings::SetApplicationSettings(nullptr);
        CFrameTest::TearDown();
    }

    wxString In(const std::string& folder, const std::string& name) const
    {
        return wxString::FromUTF8((m_scratch / folder / name).string());
    }
    uint32_t CrcProj() { return Project().GetInstrumentParam(Project::InstrumentParam::kCrcProj).AsUInt(); }
    // The key (with Ctrl, or the modifiers given) pressed with the pointer
    // on the status text, which takes no clicks and shows no help.
    bool Press(int key, const std::function<bool()>& arrived, int modifiers = wxMOD_CONTROL)
    {
        return PressKey(*m_simple->FindWindow(XRCID("ID_TEXT_STATUS")), wxPoint(2, 2), key, modifiers, arrived);
    }
    // Ctrl+N; a question about the changes is answered No.
    bool New()
    {
        return Press('n', [&] { return Project().GetStrokeCount() == 0 && !Project().IsModified(); });
    }
    // Ctrl+I with the recording chosen.
    bool Import(const wxString& recording)
    {
        m_chooser.files.push_back({recording});
        return Press('i', [&] { return Project().GetStrokeCount() == 1; });
    }
    // Until the library's run (a generate, or the one a save in the simple
    // page starts) has ended.
    bool RunEnded()
    {
        return VeskTest::PumpUntil([&] { return m_encode->GetRunState() == CTabEncode::kIdle; });
    }
    // A generate started by the key or the button: it asked its question, or
    // it ran to its end.
    bool Generated(const std::function<bool(const std::function<bool()>&)>& start)
    {
        const size_t questions = m_host.questions.size();
        const uint32_t crc = CrcProj();
        const bool started = start([&] {
            return m_host.questions.size() > questions || m_encode->GetRunState() != CTabEncode::kIdle ||
                   CrcProj() != crc;
        });
        return started && RunEnded();
    }
    bool PressToGenerate(int key)
    {
        return Generated([&](const std::function<bool()>& arrived) { return Press(key, arrived); });
    }
    // The key, until the library's run started or a box of the project
    // manager came, and until the run ended.
    bool PressUntilRunOrBox(int key)
    {
        const size_t boxes = m_ui.messages.size();
        return Generated([&](const std::function<bool()>& arrived) {
            return Press(key, [&] { return arrived() || m_ui.messages.size() > boxes; });
        });
    }

    // Ctrl+N and a recording of 2 s imported from L (L/Long C5.wav), its
    // sample set through the project to BEGIN and START 60000 and LOOP
    // START 70000, its second start left where the import put it, before the
    // start: the coder refuses the sample. The project is to be saved at
    // the path given (the file chooser's answer).
    void ProjectTheCoderRefuses(const wxString& saveAs)
    {
        namespace SP = Project::StrokeParam;
        fs::create_directories(m_scratch / "L");
        VeskTest::WriteDecayingTone(In("L", "Long C5.wav"), 0.8, 523.25, 2.0);
        ASSERT_TRUE(New());
        ASSERT_TRUE(Import(In("L", "Long C5.wav")));
        Project::CStroke* stroke = Project().GetFocusedStroke();
        {
            Project::CSyncScope scope(&Project());
            for (auto [id, value] :
                 {std::pair{SP::kLoopStart, 70000.0}, {SP::kBegin, 60000.0}, {SP::kStart, 60000.0}})
                Project().SetStrokeParam(stroke, id, Project::ParamValue::Double(value));
        }
        ASSERT_EQ(stroke->GetParam(SP::kStart).GetNumber(), 60000);
        ASSERT_EQ(stroke->GetParam(SP::kLoopStart).GetNumber(), 70000);
        ASSERT_LT(stroke->GetParam(SP::kStartSecondary).GetNumber(), 60000);
        m_ui.files = {saveAs};
    }

    CTabSimple* m_simple = nullptr;
    CTabEncode* m_encode = nullptr;
    CChosenFiles m_chooser;
};

} // namespace FrameTest
