// Generate and transfer from the view: the output format by the setting and
// by the connected model, the save under the instrument's name, the run on
// the encode page (here a real render, encode and download to the simulated
// instrument), the checksum recorded in the project and the protection of a
// library that another project generated.
#include "view_fixture.h"

#include <fstream>
#include <memory>

#include <wx/filename.h>
#include <wx/panel.h>

#include "audio/stroke_cache.h"
#include "audio_fixture.h"
#include "kestor/codec/format.h"
#include "kestor/coderun/project_input.h"
#include "kestor/filestream/meta_data.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"
#include "project/manager/project_manager.h"
#include "project/manager/sample_warnings.h"
#include "project/manager/undo_history.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_scope.h"
#include "road.h"
#include "test_pages.h"

namespace ViewTest {
namespace {

using AudioTest::Sine;
namespace IP = Project::InstrumentParam;
constexpr uint32_t kNoCrc = Kestor::FileStream::CMetaData::NO_CRC;

// A model by the file type its sample partition takes: the first product id
// whose "Samp Lib" accepts that extension alone (null when none does).
std::unique_ptr<Kestor::Product::CProductBase> ModelTaking(const char* extension)
{
    for (int32_t id = 1; id < 256; ++id) {
        auto model = Kestor::Product::CProductRegistry::Get().CreateProduct(id);
        if (!model || !model->HasPartition("Samp Lib"))
            continue;
        const Kestor::Product::SPartition& samples = model->FindPartition("Samp Lib");
        int accepted = 0;
        for (const char* e : {"vsmp4", "vsmp3", "vsmp"})
            accepted += samples.CheckExtension(e) == 0 ? 1 : 0;
        if (accepted == 1 && samples.CheckExtension(extension) == 0)
            return model;
    }
    return nullptr;
}

// The library file of an output path without its extension (the generate
// run adds the format's own).
Road::fs::path LibraryTarget(const wxString& outputPath)
{
    wxFileName name(outputPath);
    name.ClearExt();
    return Road::fs::path(name.GetFullPath().utf8_string());
}

class ViewGenerate : public CViewTest {
protected:
    void SetUp() override
    {
        CViewTest::SetUp();
        m_encode = new CTestEncodePage(m_frame);
        View().SetPage(CTabBase::kPageEncode, m_encode);
        // The encode page's run: render and encode the project into the
        // library file, then send it to the instrument when asked.
        m_encode->run = [this](const Kestor::Codec::SFormat& format, const Codec::EncodeOutputFiles& output,
                               bool transfer) {
            m_renderingDuringRun = VAudio::CStrokeCache::GetInstance()->GetRenderer().IsEnabled();
            if (m_failRuns)
                return 3;
            if (!m_writeFile)
                return 0;
            Road::CGenerate generate(format, Project(), LibraryTarget(output.GetOutputPath()));
            if (generate.Render() != 0)
                return 1;
            const int result = generate.Encode(2);
            if (result == 0 && transfer && m_rig) {
                const Road::Bytes bytes = Road::ReadBytes(generate.GetOutputPath().utf8_string());
                if (!m_rig->Download(bytes, wxFileName(output.GetOutputPath()).GetName(), 0, 0))
                    return 2;
            }
            return result;
        };
        AddStroke("a.wav", 44100, 1, Sine(22050, 1, 44100, 440, 0.5), 60);
        SetName("Bells");
    }
    void TearDown() override
    {
        m_rig.reset();
        CViewTest::TearDown();
    }
    void SetName(const wxString& name)
    {
        Project().SetInstrumentParamScoped(IP::kName, Project::ParamValue(name));
        Pump();
    }
    // A file beside the project: the folder it was saved to under the
    // instrument's name (the work folder for a project that had no file).
    wxString Beside(const std::string& name) const { return wxString::FromUTF8((m_scratch / name).string()); }
    uint32_t Crc(int id) { return Project().GetInstrumentParam(id).AsUInt(); }
    // A library of another project at the path: another sound, another checksum.
    uint32_t ForeignLibrary(const wxString& path)
    {
        AudioTest::CProjectBuilder other;
        const std::string wav = File("other.wav");
        AudioTest::WriteWav(wav, 44100, 1, Sine(22050, 1, 44100, 660, 0.3));
        other.AddStroke(other.AddMedia(wav, 44100), 64, 0, 22050, 0, 22050);
        Road::CGenerate generate(::Codec::GetGenerateFormats().at(3).format, other.Get(),
                                 LibraryTarget(path));
        EXPECT_EQ(generate.Render(), 0);
        EXPECT_EQ(generate.Encode(2), 0);
        return Road::LibraryCrc(Road::fs::path(path.utf8_string()));
    }
    void Connect(std::unique_ptr<Kestor::Product::CProductBase> model)
    {
        ASSERT_NE(model, nullptr);
        Kestor::Product::CProductRegistry::Get().ReplaceCurrentProduct(std::move(model), 0);
        View().OnInstrumentReady(true);
    }

    CTestEncodePage* m_encode = nullptr;
    std::unique_ptr<Road::CInstrumentRig> m_rig;
    bool m_writeFile = true;
    bool m_failRuns = false;
    bool m_renderingDuringRun = true;
};

TEST_F(ViewGenerate, TheLibraryIsSavedUnderTheInstrumentsNameSentToTheInstrumentAndItsChecksumRecorded)
{
    m_rig = std::make_unique<Road::CInstrumentRig>();
    ASSERT_TRUE(m_rig->Open());
    Connect(ModelTaking("vsmp4"));
    View().GenerateAndTransfer(true);
    Pump();

    ASSERT_EQ(m_encode->runs.size(), 1u);
    const CTestEncodePage::SRun& run = m_encode->runs[0];
    EXPECT_EQ(run.formatKind, 4) << "the model's sample partition takes the newest generation";
    EXPECT_EQ(run.path, Beside("Bells.vsmp4"));
    EXPECT_TRUE(run.transfer);
    EXPECT_EQ(m_settings->GetOutputCodec(), 2) << "the setting follows the connected model";
    EXPECT_FALSE(m_renderingDuringRun) << "background rendering rests while the codec runs";
    EXPECT_TRUE(VAudio::CStrokeCache::GetInstance()->GetRenderer().IsEnabled());
    EXPECT_TRUE(m_host.questions.empty());

    // Saved under the instrument's name, before and after the run.
    EXPECT_EQ(Manager().GetProjectPath(), Beside("Bells.vsmpproj"));
    EXPECT_TRUE(Manager().IsSavedToFile());
    EXPECT_FALSE(Project().IsModified());

    // The checksum of the library, in the project and on the instrument.
    const uint32_t crc = Road::LibraryCrc(Road::fs::path(run.path.utf8_string()));
    ASSERT_NE(crc, kNoCrc);
    EXPECT_EQ(Crc(IP::kCrc), crc);
    EXPECT_EQ(Crc(IP::kCrcProj), crc);
    ASSERT_TRUE(m_rig->List());
    ASSERT_EQ(m_rig->Log().listed.GetCount(), 1);
    Road::CInstrumentRig::CFile* listed =
        m_rig->Log().listed.Find(Road::CInstrumentRig::SFileLocation(0, 0, 0));
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->meta.GetName(), "Bells");
    EXPECT_EQ(listed->meta.GetCRC(), crc);
}

// The library goes beside the project's own file, whatever folder a project
// was last opened from or saved to (a setting of the whole program).
TEST_F(ViewGenerate, TheLibraryGoesBesideTheProjectFileNotIntoTheFolderLastUsed)
{
    m_writeFile = false;
    View().GenerateAndTransfer(false);
    ASSERT_EQ(Manager().GetProjectPath(), Beside("Bells.vsmpproj"));
    m_settings->SetProjectFileDir(Beside("elsewhere"));
    View().GenerateAndTransfer(false);
    EXPECT_EQ(Manager().GetProjectPath(), Beside("Bells.vsmpproj")) << "not saved again";
    ASSERT_EQ(m_encode->runs.size(), 2u);
    EXPECT_EQ(m_encode->runs[0].path, Beside("Bells.vsmp3"));
    EXPECT_EQ(m_encode->runs[1].path, Beside("Bells.vsmp3"));
}

TEST_F(ViewGenerate, TheOutputFormatFollowsTheSettingUnlessAReadyModelDecides)
{
    struct SCase {
        int codec;
        int model; // 0 none, 1 takes vsmp3, 2 no sample partition, 3 takes vsmp
        int entry;
        int codecAfter;
    };
    for (const SCase c : {SCase{0, 0, 3, 0}, SCase{1, 0, 0, 1}, SCase{2, 0, 4, 2}, SCase{2, 1, 3, 0},
                          SCase{2, 2, 4, 2}, SCase{0, 3, 0, 1}}) {
        SCOPED_TRACE(testing::Message() << "codec " << c.codec << " model " << c.model);
        m_settings->SetOutputCodec(c.codec);
        Kestor::Product::CProductRegistry::Get().Reset();
        View().OnInstrumentDisconnected();
        if (c.model == 1)
            Connect(ModelTaking("vsmp3"));
        else if (c.model == 3)
            Connect(ModelTaking("vsmp"));
        else if (c.model == 2)
            View().OnInstrumentReady(true); // the plain start-up model: no sample partition
        EXPECT_EQ(View().GetOutputFormat(), c.entry);
        m_writeFile = false;
        View().GenerateAndTransfer(false);
        EXPECT_EQ(m_settings->GetOutputCodec(), c.codecAfter);
        // Not ready: the model no longer decides.
        View().OnInstrumentNotReady();
        EXPECT_EQ(View().GetOutputFormat(), c.codecAfter == 1 ? 0 : c.codecAfter == 2 ? 4 : 3);
    }
    // The plain generate commands always make "v3 B (vsmp3)" in the media files' folder.
    m_encode->runs.clear();
    View().GenerateNoTransfer();
    ASSERT_EQ(m_encode->runs.size(), 1u);
    EXPECT_EQ(m_encode->runs[0].formatKind, 3);
    EXPECT_EQ(m_encode->runs[0].formatVariant, 1);
    EXPECT_FALSE(m_encode->runs[0].transfer);
    Project().SetSystemParam(Project::SystemParam::kDownload, Project::ParamValue::Bool(true));
    View().Generate();
    ASSERT_EQ(m_encode->runs.size(), 2u);
    EXPECT_TRUE(m_encode->runs[1].transfer);
}

TEST_F(ViewGenerate, ALibraryAnotherProjectMadeIsOverwrittenOnlyOnYes)
{
    const wxString path = Beside("Bells.vsmp3");
    const uint32_t foreign = ForeignLibrary(path);
    ASSERT_NE(foreign, kNoCrc);
    const std::vector<unsigned char> before = Road::ReadBytes(path.utf8_string());

    // This project has never generated (its checksum is none): it still asks.
    ASSERT_EQ(Crc(IP::kCrcProj), kNoCrc);
    {
        Project::CSyncScope scope(&Project());
        Project().SetStrokeParamAs(Project().GetFocusedStroke(), Project::StrokeParam::kStrokeWarnInfo,
                                   Project::ParamValue::Int32(1), 0);
    }
    Pump();
    ASSERT_TRUE(CSampleWarnings::Get()->ZoneHasWarning(60));
    View().GenerateAndTransfer(false);
    EXPECT_FALSE(CSampleWarnings::Get()->ZoneHasWarning(60)) << "warnings are cleared whatever the answer";
    ASSERT_EQ(m_host.questions.size(), 1u);
    EXPECT_EQ(m_host.questions[0].caption, "File mismatch");
    EXPECT_EQ(m_host.questions[0].text,
              "The file " + path + "\nis not generated by the current project.\n\nDo you want to overwrite?");
    EXPECT_EQ(m_host.questions[0].style & (wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION),
              wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION);
    EXPECT_TRUE(m_encode->runs.empty()) << "No starts nothing";
    EXPECT_EQ(Road::ReadBytes(path.utf8_string()), before);

    // Yes: the run writes over it and the project records the new checksum.
    m_host.answers.push_back(wxYES);
    View().GenerateAndTransfer(false);
    ASSERT_EQ(m_encode->runs.size(), 1u);
    const uint32_t ours = Road::LibraryCrc(Road::fs::path(path.utf8_string()));
    EXPECT_NE(ours, foreign);
    EXPECT_EQ(Crc(IP::kCrcProj), ours);

    // Edited and generated again: the file is this project's (an earlier
    // state of it), so no question.
    Project::CStroke* stroke = Project().GetFocusedStroke();
    {
        Project::CSyncScope scope(&Project());
        Project().SetStrokeParamAs(stroke, Project::StrokeParam::kGain, Project::ParamValue::Double(0.5), 0);
    }
    Pump();
    View().GenerateAndTransfer(false);
    EXPECT_EQ(m_host.questions.size(), 2u);
    EXPECT_EQ(m_encode->runs.size(), 2u);
    // A file at the path that is no library at all is not ours either.
    std::ofstream(path.utf8_string(), std::ios::binary) << "not a library";
    View().GenerateAndTransfer(false);
    EXPECT_EQ(m_host.questions.size(), 3u);
    EXPECT_EQ(m_encode->runs.size(), 2u);
}

// (The command that waits for the run is sent again by the main frame once
// the window is no longer busy; the view keeps it and notes a failure.)
TEST_F(ViewGenerate, TheEndOfARunRecordsSavesRestartsRenderingAndNotesAFailureForThePendingCommand)
{
    std::vector<int> commands;
    m_frame->Bind(wxEVT_MENU, [&](wxCommandEvent& e) { commands.push_back(e.GetId()); });
    const int kClose = 4711;
    View().SetPendingCommand(kClose);
    EXPECT_TRUE(View().HasPendingCommand());
    EXPECT_FALSE(View().PendingRunFailed());

    // A run that ends in an error: nothing recorded, rendering back on, the
    // command kept (until the frame clears it) with the failure noted.
    m_failRuns = true;
    View().GenerateAndTransfer(false);
    EXPECT_EQ(Crc(IP::kCrc), kNoCrc);
    EXPECT_TRUE(VAudio::CStrokeCache::GetInstance()->GetRenderer().IsEnabled());
    EXPECT_TRUE(commands.empty());
    EXPECT_TRUE(View().HasPendingCommand());
    EXPECT_TRUE(View().PendingRunFailed());
    View().SetPendingCommand(-1);
    EXPECT_FALSE(View().PendingRunFailed());

    // A run that made no file: in simple mode the "no file" checksum, saved.
    m_failRuns = false;
    m_writeFile = false;
    Project().SetInstrumentParamScoped(IP::kDetune, Project::ParamValue::Double(3));
    Pump();
    View().GenerateAndTransfer(false);
    EXPECT_EQ(Crc(IP::kCrc), CView::kNoFileCrc);
    EXPECT_EQ(Crc(IP::kCrcProj), CView::kNoFileCrc);
    EXPECT_FALSE(Project().IsModified());
    EXPECT_TRUE(commands.empty());

    // In expert mode a run records the checksum of its file but does not save.
    View().SetExpertMode(true);
    m_writeFile = true;
    {
        Project::CSyncScope scope(&Project());
        Project().SetStrokeParamAs(Project().GetFocusedStroke(), Project::StrokeParam::kGain,
                                   Project::ParamValue::Double(0.5), 0);
    }
    Pump();
    ASSERT_TRUE(Project().IsModified());
    View().GenerateAndTransfer(false);
    const uint32_t crc = Road::LibraryCrc(Road::fs::path(Beside("Bells.vsmp3").utf8_string()));
    ASSERT_NE(crc, kNoCrc);
    EXPECT_EQ(Crc(IP::kCrcProj), crc);
    EXPECT_TRUE(Project().IsModified());
    // ... and a run without a file records nothing there.
    m_writeFile = false;
    std::remove(Beside("Bells.vsmp3").utf8_str());
    View().GenerateAndTransfer(false);
    EXPECT_EQ(Crc(IP::kCrcProj), crc);
}

// A generate saves the project before and after its run; neither save makes
// a cached stroke render again (nothing it sounds by changed), however many
// media files the project has.
TEST_F(ViewGenerate, AGenerateAndItsSavesRenderNoCachedStrokeAgain)
{
    AddStroke("b.wav", 44100, 1, Sine(22050, 1, 44100, 660, 0.5), 64);
    AddStroke("c.wav", 44100, 2, Sine(22050, 2, 44100, 880, 0.5), 67);
    VAudio::CStrokeCache* cache = VAudio::CStrokeCache::GetInstance();
    for (const auto& zone : Project().GetZones())
        for (const auto& stroke : zone->GetStrokes())
            ASSERT_NE(cache->GetStroke(Project(), *stroke), nullptr);
    ASSERT_EQ(cache->GetHandles().size(), 3u);
    const int64_t before = cache->GetRenderer().GetRequeueCount();

    View().GenerateAndTransfer(false);
    Pump();
    ASSERT_EQ(m_encode->runs.size(), 1u);
    EXPECT_TRUE(Manager().IsSavedToFile());
    EXPECT_EQ(cache->GetHandles().size(), 3u);
    EXPECT_EQ(cache->GetRenderer().GetRequeueCount(), before);

    // A change of what a stroke sounds by still renders that one again.
    {
        Project::CSyncScope scope(&Project());
        Project().SetStrokeParamAs(Project().GetFocusedStroke(), Project::StrokeParam::kStop,
                                   Project::ParamValue::Double(20000), 0);
    }
    Pump();
    EXPECT_EQ(cache->GetRenderer().GetRequeueCount(), before + 1);
}

TEST_F(ViewGenerate, WithoutTheEncodePageNothingRunsAndTheProgressLineSaysSo)
{
    // A window that is no encode page stands where the page would be.
    View().SetPage(CTabBase::kPageEncode, new wxPanel(m_frame));
    CSampleWarnings::Get()->ClearAll();
    View().GenerateAndTransfer(false);
    EXPECT_EQ(Progress::CProgress::Get()->GetState(), 7);
    EXPECT_EQ(Crc(IP::kCrc), kNoCrc);
}

} // namespace
} // namespace ViewTest
