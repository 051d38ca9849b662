// The library that a generate writes, from the keys and the transfer button
// of the real frame with the real encode page: a project never saved that
// finds at its library's place a library it did not write (another project
// generated it) asks "File mismatch" before replacing it, on every road that
// generates; No leaves the other library byte for byte, Yes replaces it, and
// the library of the project's own earlier run is replaced without a word.
#include "frame_fixture.h"

#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app_settings.h"
#include "chosen_files.h"
#include "demo_recordings.h"
#include "display_input.h"
#include "kestor/filestream/container_streams.h"
#include "kestor/filestream/meta_data.h"
#include "panel/config_settings.h"
#include "project/manager/project_manager.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "tab/tab_encode.h"
#include "tab/tab_simple.h"

namespace FrameTest {
namespace {

using Bytes = std::vector<char>;

Bytes ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The checksum that the library's header records.
uint32_t LibraryCrc(const fs::path& path)
{
    Kestor::FileStream::CMetaData meta;
    Kestor::Stream::IInput* raw = nullptr;
    const uint32_t code = Kestor::FileStream::OpenFileStream(wxString::FromUTF8(path.string()), raw, &meta,
                                                             Kestor::FileStream::IConvert::GetDefault(), 0);
    std::unique_ptr<Kestor::Stream::IInput> stream(raw);
    return code == 0 ? meta.GetCRC() : Kestor::FileStream::CMetaData::NO_CRC;
}

class FrameGenerate : public CFrameTest {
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
        // Two recordings of strings in one folder, B.
        fs::create_directories(m_scratch / "B");
        VeskTest::WriteDecayingTone(In("B", "Strings B4.wav"), 0.8, 493.88, 0.6);
        VeskTest::WriteDecayingTone(In("B", "Strings C5.wav"), 0.8, 523.25, 0.3);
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
    // The keys are pressed with the pointer on the status text, which takes
    // no clicks and shows no help.
    bool Press(int key, const std::function<bool()>& arrived)
    {
        return PressKey(*m_simple->FindWindow(XRCID("ID_TEXT_STATUS")), wxPoint(2, 2), key, wxMOD_CONTROL,
                        arrived);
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
        return started && VeskTest::PumpUntil([&] { return m_encode->GetRunState() == CTabEncode::kIdle; });
    }
    bool PressToGenerate(int key)
    {
        return Generated([&](const std::function<bool()>& arrived) { return Press(key, arrived); });
    }
    // "SAVE & TRANSFER TO VESK" (without an instrument "SAVE").
    bool PressTransferButton()
    {
        wxWindow* button = m_simple->FindWindow(XRCID("ID_BUTTON_SAMPLE_TRANSFER"));
        return button && Generated([&](const std::function<bool()>& arrived) {
                   wxCommandEvent click(wxEVT_BUTTON, button->GetId());
                   click.SetEventObject(button);
                   button->GetEventHandler()->ProcessEvent(click);
                   return WaitFor(arrived);
               });
    }

    CTabSimple* m_simple = nullptr;
    CTabEncode* m_encode = nullptr;
    CChosenFiles m_chooser;
};

} // namespace

// Ctrl+N, Strings B4 imported from B, its library generated into B; Ctrl+N,
// No, Strings C5 imported from B: the same library path, holding the first
// project's library, which the second project never wrote.
TEST_F(FrameGenerate, ANeverSavedProjectAsksBeforeReplacingALibraryItDidNotWrite)
{
    const fs::path library = m_scratch / "B" / "Instrument.vsmp3";
    const wxString mismatch = "The file " + wxString::FromUTF8(library.string()) +
                              "\nis not generated by the current project.\n\nDo you want to overwrite?";
    const struct {
        const char* road;
        int key;
        bool transfer;
    } roads[] = {{"Ctrl+G", 'g', false}, {"Ctrl+T", 't', true}};
    // Without an instrument, Ctrl+T says that nothing is transferred once
    // its run has begun: never beside the question, nor after a No.
    const auto notices = [&] {
        return std::count_if(m_host.messages.begin(), m_host.messages.end(), [](const wxString& m) {
            return m.StartsWith("Save and Transfer: No Vesk Connected.");
        });
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        fs::remove(library);
        m_host.questions.clear();
        m_host.questionTexts.clear();
        m_host.messages.clear();
        ASSERT_TRUE(New());
        ASSERT_TRUE(Import(In("B", "Strings B4.wav")));
        ASSERT_TRUE(PressToGenerate(road.key));
        EXPECT_TRUE(m_host.questions.empty()) << "nothing lay there";
        EXPECT_EQ(notices(), road.transfer ? 1 : 0);
        ASSERT_TRUE(fs::exists(library));
        const Bytes first = ReadAll(library);
        ASSERT_EQ(LibraryCrc(library), CrcProj());

        ASSERT_TRUE(New());
        ASSERT_TRUE(Import(In("B", "Strings C5.wav")));
        ASSERT_EQ(CrcProj(), Project::InstrumentParam::kNoLibraryCrc) << "never generated";
        ASSERT_TRUE(PressToGenerate(road.key));
        ASSERT_EQ(m_host.questions, std::vector<wxString>{"File mismatch"});
        EXPECT_EQ(m_host.questionTexts[0], mismatch);
        EXPECT_EQ(ReadAll(library), first) << "No keeps the first project's library";
        EXPECT_EQ(CrcProj(), Project::InstrumentParam::kNoLibraryCrc);
        EXPECT_EQ(notices(), road.transfer ? 1 : 0) << "No starts nothing";

        m_host.answers = {wxYES};
        ASSERT_TRUE(PressToGenerate(road.key));
        EXPECT_EQ(m_host.questions.size(), 2u);
        const Bytes second = ReadAll(library);
        EXPECT_NE(second, first) << "Yes replaces it";
        EXPECT_EQ(LibraryCrc(library), CrcProj());
        EXPECT_EQ(notices(), road.transfer ? 2 : 0);

        // The project's own library: replaced without a word.
        ASSERT_TRUE(PressToGenerate(road.key));
        EXPECT_EQ(m_host.questions.size(), 2u);
        EXPECT_EQ(LibraryCrc(library), CrcProj());
    }

    // The transfer button saves a project never saved into a folder of its
    // own in the program's scratch folder under the instrument's name and
    // makes the library to send beside it; a second instrument given the first one's name finds there
    // the first one's library.
    SCOPED_TRACE("the transfer button");
    const fs::path sent = m_scratch / "scratch" / ".unsaved" / "Road Strings.vsmp3";
    m_host.questions.clear();
    m_host.questionTexts.clear();
    ASSERT_TRUE(New());
    ASSERT_TRUE(Import(In("B", "Strings B4.wav")));
    Change("Road Strings");
    ASSERT_TRUE(PressTransferButton());
    EXPECT_TRUE(m_host.questions.empty());
    ASSERT_TRUE(fs::exists(sent));
    const Bytes first = ReadAll(sent);

    ASSERT_TRUE(New());
    ASSERT_TRUE(Import(In("B", "Strings C5.wav")));
    Change("Road Strings");
    ASSERT_EQ(CrcProj(), Project::InstrumentParam::kNoLibraryCrc);
    ASSERT_TRUE(PressTransferButton());
    ASSERT_EQ(m_host.questions, std::vector<wxString>{"File mismatch"});
    EXPECT_EQ(m_host.questionTexts[0], "The file " + wxString::FromUTF8(sent.string()) +
                                           "\nis not generated by the current project.\n\nDo you want to overwrite?");
    EXPECT_EQ(ReadAll(sent), first);
    m_host.answers = {wxYES};
    ASSERT_TRUE(PressTransferButton());
    EXPECT_EQ(m_host.questions.size(), 2u);
    EXPECT_NE(ReadAll(sent), first);
    EXPECT_EQ(LibraryCrc(sent), CrcProj());
    ASSERT_TRUE(PressTransferButton());
    EXPECT_EQ(m_host.questions.size(), 2u);
}

} // namespace FrameTest
