// The road's test base: a scratch folder with the recordings, the project
// made from them and saved, and the library generated from the reopened
// project, each step checked on the way.
#pragma once

#include "road.h"
#include "test_support.h"

#include "audio/media_buffer.h"
#include "project/file/project_file.h"
#include "project/param_tables.h"
#include "project/project.h"
#include "project/sync_descriptor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace RoadTest {

using namespace Road;

// The differences between two projects that a project file carries: every
// change record but those of the focus, which is no part of the document.
inline int DocumentDifferences(const Project::CProject& a, const Project::CProject& b)
{
    Project::CSyncDescriptor differences;
    a.Diff(b, differences);
    int count = 0;
    for (const Project::CChangeRecord& record : differences.GetRecords())
        count += record.GetType() == Project::kFocus ? 0 : 1;
    return count;
}

class CRoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VAudio::ClearMediaBuffers();
        recordingFolder = dir / "Recordings";
        projectPath = dir / "Piano.vsmpproj";
        fs::create_directories(recordingFolder);
        ASSERT_TRUE(OutputFormatOfProduct(kProductId, format, extension));
    }
    void TearDown() override { VAudio::ClearMediaBuffers(); }

    // Writes the recordings and imports the folder into a new project with the import job.
    void Import(const std::vector<SRecording>& list, IImportProgress* progress = nullptr,
                const ImportSettings& settings = RoadImportSettings())
    {
        recordings = list;
        WriteRecordings(recordingFolder, recordings);
        project = std::make_unique<Project::CProject>(Wx(projectPath));
        // Named after its file, as the program names it in simple mode.
        project->SetInstrumentParam(Project::InstrumentParam::kName, Project::ParamValue(wxString("Piano")));
        ASSERT_EQ(0, ImportFolder(recordingFolder, *project, progress, settings));
    }
    // Saves the project and reads it back into `reopened`.
    void SaveAndReopen()
    {
        ASSERT_EQ(Project::ProjectFileError::kSuccess, Project::SaveProjectFile(*project, Wx(projectPath)));
        Project::ProjectFileError error = Project::ProjectFileError::kSuccess;
        reopened = Project::LoadProjectFile(Wx(projectPath), error);
        ASSERT_EQ(Project::ProjectFileError::kSuccess, error);
        ASSERT_NE(nullptr, reopened);
    }
    // The recordings imported, the loop point applied, the project saved
    // and reopened, and the library rendered and encoded from the reopened one.
    void BuildLibrary()
    {
        ASSERT_NO_FATAL_FAILURE(Import(TwelveRecordings()));
        ApplyLoop();
        ASSERT_NO_FATAL_FAILURE(SaveAndReopen());
        generate = std::make_unique<CGenerate>(format, *reopened);
        ASSERT_EQ(0, generate->Render());
        ASSERT_EQ(0, generate->Encode(0));
        library = ReadBytes(LibraryPath());
        ASSERT_FALSE(library.empty());
    }
    void ApplyLoop()
    {
        for (const SRecording& r : recordings)
            if (r.loopStart >= 0) {
                Project::CStroke* stroke = StrokeOfRecording(*project, r);
                ASSERT_NE(nullptr, stroke) << r.name;
                ApplyLoopPoint(*project, *stroke, r);
            }
    }
    fs::path LibraryPath() const { return fs::path(generate->GetOutputPath().ToStdString()); }

    VeskTest::CScratchDir dir;
    fs::path recordingFolder;
    fs::path projectPath;
    Kestor::Codec::SFormat format;
    wxString extension;
    std::vector<SRecording> recordings;
    std::unique_ptr<Project::CProject> project;
    std::unique_ptr<Project::CProject> reopened;
    std::unique_ptr<CGenerate> generate;
    Bytes library;
};

} // namespace RoadTest
