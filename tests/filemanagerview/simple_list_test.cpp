// The column texts the partition descriptions make (the formatters), and the
// simple file list of the dialogs over the simulated instrument: one
// partition's files with the space each takes and whether a program uses
// it, what a program uses, what uses a sample, and row locations that stay
// valid when the file manager reads the partition again.
#include "colour_contrast.h"
#include "lib_fixture.h"

#include "kestor/filemanagerview/file_list_simple.h"
#include "kestor/product/categories.h"
#include "kestor/product/partition.h"
#include "kestor/product/partitions.h"
#include "kestor/product/product_factory.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/settings.h>

namespace LibTest {

namespace {

using Kestor::FileManager::CFile;

class SimpleList : public CLibrarianTest {
protected:
    // Attaches the program partition too, so the samples' users are known.
    void ReadPrograms()
    {
        program = PartitionIndex("Program");
        programs = MakeControl(program);
        ASSERT_EQ(programs->Refresh(program), 0u);
        Settle();
        Pump();
    }
    CFileListSimple* Make(CFileListSimple::SOptions options)
    {
        return new CFileListSimple(frame, wxID_ANY, wxSize(700, 300), options,
                                   wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    }
    static std::vector<std::string> Row(CFileListSimple& list, long row)
    {
        std::vector<std::string> texts;
        for (int column = CFileListSimple::COL_SLOT; column < CFileListSimple::COL_COUNT; ++column)
            texts.push_back(list.GetItemText(row, column).utf8_string());
        return texts;
    }

    std::int32_t program = -1;
    CPartitionCtrl* programs = nullptr;
};

} // namespace

TEST(Formatters, TextsOfThePartitionDescriptions)
{
    std::unique_ptr<Kestor::Product::CProductBase> model = Kestor::Product::CreateProduct(46);
    ASSERT_TRUE(model);
    const Kestor::Product::SPartition& programs = model->GetPartitionByName("Program");
    const Kestor::Product::SPartition& samples = model->GetPartitionByName("Samp Lib");
    const IFormatter& plain = programs;
    const IFormatter& sample = samples;
    // Locations are shown from 1; versions as whole numbers up to 99, above as
    // major and minor with one trailing zero dropped; sizes in B, KB and MB.
    const struct {
        std::uint32_t value;
        const char* location;
        const char* version;
        const char* size;
    } numbers[] = {
        {0, "1", "0", "0 B"},
        {7, "8", "7", "7 B"},
        {99, "100", "99", "99 B"},
        {100, "101", "1.0", "100 B"},
        {123, "124", "1.23", "123 B"},
        {250, "251", "2.5", "250 B"},
        {4095, "4096", "40.95", "4095 B"},
        {4096, "4097", "40.96", "4 KB"},
        {999999, "1000000", "9999.99", "977 KB"},
        {1000000, "1000001", "10000.0", "1.0 MB"},
        {1572864, "1572865", "15728.64", "1.5 MB"},
        {0xFFFFFFFFu, "0", "", "4096.0 MB"},
    };
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.value);
        EXPECT_EQ(sample.FormatLocation(n.value).utf8_string(), n.location);
        EXPECT_EQ(plain.FormatVersion(n.value).utf8_string(), n.version);
        EXPECT_EQ(plain.FormatSize(n.value).utf8_string(), n.size);
        EXPECT_EQ(sample.FormatSize(n.value).utf8_string(), n.size);
    }
    // Plain partitions show the name as it is and no info; sample libraries
    // take the name apart at its last "_".
    const struct {
        const char* name;
        const char* plainInfo;
        const char* sampleName;
        const char* sampleInfo;
    } names[] = {
        {"Organ", "", "Organ", ""},
        {"Warm_Pad_Soft", "", "Warm Pad", "Soft"},
        {"Grand_Bright 1.20", "", "Grand", "Bright "},
        {"Concert 5.12", "", "Concert", ""},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(plain.FormatName(n.name).utf8_string(), n.name);
        EXPECT_EQ(plain.FormatInfo(n.name).utf8_string(), n.plainInfo);
        EXPECT_EQ(sample.FormatName(n.name).utf8_string(), n.sampleName);
        EXPECT_EQ(sample.FormatInfo(n.name).utf8_string(), n.sampleInfo);
    }
    // Categories: the partition's own names ("Undefined" for an id it does
    // not have); the sample library's from the sound categories, none for -1.
    ASSERT_FALSE(programs.GetCategoryList().empty());
    const auto& first = programs.GetCategoryList().front();
    EXPECT_EQ(plain.FormatCategory(static_cast<std::int32_t>(first.id)), first.name);
    EXPECT_EQ(plain.FormatCategory(987654), "Undefined");
    EXPECT_EQ(sample.FormatCategory(-1), "");
    EXPECT_EQ(sample.FormatCategory(static_cast<std::int32_t>(Kestor::Product::MakeCategoryKey(0, 0))),
              Kestor::Product::FormatSampleCategory(0));
    // The shared empty formatter of settings no model has filled.
    const IFormatter& dummy = CFormatDummy::Get();
    EXPECT_EQ(dummy.FormatLocation(3) + dummy.FormatCategory(1) + dummy.FormatName("x") + dummy.FormatInfo("x") +
                  dummy.FormatVersion(100) + dummy.FormatSize(4096),
              "");
    EXPECT_EQ(SViewSettings().formatter, &dummy);
}

TEST_F(SimpleList, ThePartitionsFilesWithTheirSpaceAndUse)
{
    Start(Content(), [](VeskSim::CFlashFamily& flash) {
        for (auto& p : flash.Partitions())
            if (p.name == "Samp Lib") {
                VeskSim::SSimFile lonely = p.files[{0, 0}];
                lonely.name = "Lonely";
                p.files[{1, 2}] = lonely;
            }
    });
    ReadPrograms();
    CFileListSimple::SOptions options(CFileListSimple::KIND_FILES);
    options.showSize = true;
    options.showInfo = true;
    CFileListSimple* list = Make(options);
    list->SetFiles(manager.get(), static_cast<std::uint32_t>(samples));
    ASSERT_EQ(list->GetItemCount(), 6);
    // Slot, bank, location, name, size (whole blocks of 4096 after 64 bytes), category, info.
    EXPECT_EQ(Row(*list, 0), (std::vector<std::string>{"", "Bank A", " 1", "Sample 1", " 40 KB", "", ""}));
    EXPECT_EQ(Row(*list, 4), (std::vector<std::string>{"", "Bank A", " 5", "Sample 5", " 40 KB", "", ""}));
    EXPECT_EQ(Row(*list, 5),
              (std::vector<std::string>{"", "Bank B", " 3", "Lonely", " 40 KB", "", "Not used by any program"}));
    EXPECT_EQ(list->GetColumnWidth(CFileListSimple::COL_SLOT), 0);
    EXPECT_EQ(list->GetColumnWidth(CFileListSimple::COL_CATEGORY), 0);
    EXPECT_GT(list->GetColumnWidth(CFileListSimple::COL_INFO), 0);
    EXPECT_EQ(list->GetColumnWidth(CFileListSimple::COL_LOC) > 0, true);
    EXPECT_FALSE(list->HasSelection());
    EXPECT_EQ(list->GetFirstSelected(), nullptr);

    // The selected rows' locations stay what they were when the file
    // manager reads the partition again (its records are new ones then).
    list->SetMultiSelection(true);
    list->Select(1);
    list->Select(5);
    const SFileLocation* first = list->GetFirstSelected();
    ASSERT_NE(first, nullptr);
    Reread();
    EXPECT_EQ(*first, SFileLocation(samples, 0, 1));
    std::vector<const SFileLocation*> rows;
    list->GetSelected(rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(*rows[1], SFileLocation(samples, 1, 2));
    LocationList values;
    list->GetSelected(values);
    EXPECT_EQ(values, (LocationList{SFileLocation(samples, 0, 1), SFileLocation(samples, 1, 2)}));
    // Single selection again.
    list->SetMultiSelection(false);
    EXPECT_TRUE(list->HasFlag(wxLC_SINGLE_SEL));
    list->Destroy();

    // An information list: hidden while empty, else disabled and just high enough for its rows.
    CFileListSimple* info = Make(CFileListSimple::SOptions(CFileListSimple::KIND_INFORMATION));
    EXPECT_FALSE(info->HasFlag(wxLC_SINGLE_SEL));
    info->SetFiles(manager.get(), 31); // no such partition
    EXPECT_FALSE(info->IsShown());
    info->SetFiles(manager.get(), static_cast<std::uint32_t>(samples));
    EXPECT_TRUE(info->IsShown());
    EXPECT_FALSE(info->IsEnabled());
    for (int i = 0; i < 5; ++i)
        wxTheApp->Yield(true);
    EXPECT_EQ(info->GetCountPerPage(), info->GetItemCount());
    info->Destroy();
}

TEST_F(SimpleList, WhatAProgramUsesAndWhatUsesASample)
{
    Start();
    ReadPrograms();
    const CFile* program1 = manager->GetPartition(static_cast<std::uint32_t>(program))
                                ->FindFile(SFileLocation(program, 0, 0));
    ASSERT_NE(program1, nullptr);
    ASSERT_EQ(program1->GetDependencies().size(), 2u);
    CFileListSimple::SOptions options(CFileListSimple::KIND_DEPENDENCY_CHOICE);
    options.showSize = true;
    options.showCategory = true;
    CFileListSimple* list = Make(options);
    EXPECT_TRUE(list->HasFlag(wxLC_SINGLE_SEL));
    list->SetDependencies(*program1, manager.get(), CFileListSimple::USES);
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetRowCount(), 2);
    // The piano partition was never read: its file is not found (a warning row without location).
    const std::vector<std::string> piano = Row(*list, 0);
    EXPECT_EQ(piano[0], "Piano A");
    EXPECT_EQ(piano[3].rfind("Not found: ", 0), 0u) << piano[3];
    EXPECT_EQ(list->GetItemBackgroundColour(0), GetListColours().warningBackground);
    // Its text reads on the light row (4.5:1 and more) in a colour of its
    // own: a dark desktop writes rows in a light grey.
    const wxColour warningText = list->GetItemTextColour(0);
    ASSERT_TRUE(warningText.IsOk());
    EXPECT_GE(VeskTest::ContrastRatio(warningText, list->GetItemBackgroundColour(0)), 4.5)
        << warningText.GetAsString(wxC2S_HTML_SYNTAX);
    // The sample is found: its place, its size in bytes as the partition shows sizes, its category
    // (the one of its bank, the first of the model's sample banks).
    EXPECT_EQ(Row(*list, 1), (std::vector<std::string>{"Synth A", "Bank A", " 1", "Sample 1", " 39 KB",
                                                       " Accordion/Harm", ""}));
    EXPECT_NE(list->GetItemBackgroundColour(1), GetListColours().warningBackground);
    // The slot column, titled by the partition, shows for this fill only.
    wxListItem column;
    column.SetMask(wxLIST_MASK_TEXT);
    list->GetColumn(CFileListSimple::COL_SLOT, column);
    EXPECT_EQ(column.GetText(), "Slot");
    EXPECT_GT(list->GetColumnWidth(CFileListSimple::COL_SLOT), 0);
    list->Select(0);
    EXPECT_EQ(list->GetFirstSelected(), nullptr);
    list->Select(1);
    ASSERT_NE(list->GetFirstSelected(), nullptr);
    EXPECT_EQ(*list->GetFirstSelected(), SFileLocation(samples, 0, 0));

    // What uses Sample 1: Program 1; the slot column is hidden again.
    const CFile* sample1 = manager->GetPartition(static_cast<std::uint32_t>(samples))
                               ->FindFile(SFileLocation(samples, 0, 0));
    ASSERT_NE(sample1, nullptr);
    list->SetDependencies(*sample1, manager.get(), CFileListSimple::USED_BY);
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(list->GetRowCount(), 1);
    EXPECT_EQ(Row(*list, 0)[3], "Program 1");
    EXPECT_EQ(list->GetColumnWidth(CFileListSimple::COL_SLOT), 0);
    list->Select(0);
    ASSERT_NE(list->GetFirstSelected(), nullptr);
    EXPECT_EQ(*list->GetFirstSelected(), SFileLocation(program, 0, 0));
    // A record that names no partition gives no row.
    CFile lonely(*program1);
    auto deps = lonely.GetDependencies();
    deps[0].partition = -1;
    lonely.SetDependencies(deps);
    list->SetDependencies(lonely, manager.get(), CFileListSimple::USES);
    EXPECT_EQ(list->GetItemCount(), 1);
    list->Destroy();
}

} // namespace LibTest
