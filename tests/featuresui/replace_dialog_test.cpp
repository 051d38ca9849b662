// The substitute and relink dialogs, shown by the feature on a simulated
// Brom 4 whose programs use pianos and samples, worked with events; the
// links are checked in the simulator.
#include "ui_fixture.h"

#include "kestor/features/feature_base.h"
#include "kestor/featuresui/dlg_replace.h"
#include "kestor/filemanagerview/file_list_simple.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace FeatureUiTest {
namespace {

using Kestor::FileManager::Feature::CDlgDepSelect;
using Kestor::FileManager::Feature::CDlgReplace;
using PmTest::Str;

class ReplaceDialog : public CFeatureUiTest {
protected:
    void SetUp() override
    {
        CFeatureUiTest::SetUp();
        instrument = Start(46);
        program = PartitionIndex("Program");
        samples = PartitionIndex("Samp Lib");
    }
    template <class T> void OnDialog(std::function<int(T&)> work)
    {
        script.steps.push_back([work](wxDialog& dialog) {
            auto* typed = dynamic_cast<T*>(&dialog);
            EXPECT_NE(nullptr, typed) << Str(dialog.GetTitle());
            return typed ? work(*typed) : wxID_CANCEL;
        });
    }
    // The sample link of a program in the simulator, "bank:slot name".
    std::string SampleLink(int slot)
    {
        std::string link;
        OnDevice(instrument.path, [&](VeskSim::CSimDevice&) {
            const auto& f = instrument.flash->Partitions().at(static_cast<std::size_t>(program)).files.at({0, slot});
            for (const VeskSim::SSimDep& d : f.deps)
                if (d.partition == samples)
                    link = std::to_string(d.bank) + ":" + std::to_string(d.location) + " " + d.name;
        });
        return link;
    }
    VeskSim::SInstrument instrument;
    std::int32_t program = -1, samples = -1;
};

// Relink of a sound: the list offers the partition's samples; nothing can be
// confirmed until one is selected; the chosen one is linked.
TEST_F(ReplaceDialog, RelinkOfASound)
{
    OnDialog<CDlgReplace>([&](CDlgReplace& dialog) {
        EXPECT_EQ("Relink", Str(dialog.GetTitle()));
        EXPECT_EQ("This will relink all programs/synth presets using \"Sample 1\" to use the new sample.",
                  Str(dialog.GetDescription()));
        wxButton* relink = Find<wxButton>(&dialog, "Relink");
        EXPECT_FALSE(relink->IsEnabled());
        EXPECT_FALSE(Find<wxComboBox>(&dialog)->IsShown());
        EXPECT_EQ(4, dialog.GetList()->GetItemCount());
        SelectRow(dialog.GetList(), 2);
        EXPECT_TRUE(relink->IsEnabled());
        Click(relink);
        return dialog.GetReturnCode();
    });
    manager->GetFeatureHandler().Relink(SFileLocation(samples, 0, 0));
    Settle();
    EXPECT_EQ("Relink completed successfully.", LastStatus());
    EXPECT_EQ("0:2 Sample 3", SampleLink(0));
}

// Relink of a program: the link is picked first (the program has several),
// then the new sample, chosen with a double click.
TEST_F(ReplaceDialog, RelinkOfOneLinkOfAProgram)
{
    OnDialog<CDlgDepSelect>([&](CDlgDepSelect& dialog) {
        EXPECT_EQ("This program uses 2 pianos/samples. Select which one to relink.", Str(dialog.GetText()));
        EXPECT_EQ(2, dialog.GetList()->GetItemCount());
        EXPECT_EQ("Piano 1", Str(dialog.GetList()->GetItemText(0, 4)));
        EXPECT_FALSE(dialog.FindWindow(wxID_OK)->IsEnabled());
        EXPECT_EQ(-1, dialog.GetSelection());
        SelectRow(dialog.GetList(), 1);
        EXPECT_EQ(1, dialog.GetSelection());
        Click(&dialog, wxID_OK);
        return dialog.GetReturnCode();
    });
    OnDialog<CDlgReplace>([&](CDlgReplace& dialog) {
        EXPECT_EQ("This will relink the selected program to use the new sample instead of the current sample "
                  "\"Sample 1\".",
                  Str(dialog.GetDescription()));
        Activate(dialog.GetList(), 3);
        return dialog.GetReturnCode();
    });
    manager->GetFeatureHandler().Relink(SFileLocation(program, 0, 0));
    Settle();
    EXPECT_EQ("Relink completed successfully.", LastStatus());
    EXPECT_EQ("0:3 Sample 4", SampleLink(0));
}

// Substitute: "Browse" chooses the file; until then nothing can be confirmed.
TEST_F(ReplaceDialog, SubstituteWithAChosenFile)
{
    const Kestor::Product::CFileSpec& spec =
        Kestor::Product::GetCurrentProduct()->GetPartitionByName("Samp Lib").m_fileSpecs[0];
    const VeskSim::Bytes bytes = VeskSim::MakeInstrumentFile(Str(spec.GetTypeTag().ToString()), 0, -1, 3 << 16,
                                                             spec.GetMinVersion(), VeskSim::PatternBytes(3000, 5));
    const std::filesystem::path path = scratch / ("Warm Pad." + Str(spec.GetExtension()));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    OnDialog<CDlgReplace>([&](CDlgReplace& dialog) {
        EXPECT_EQ("Substitute", Str(dialog.GetTitle()));
        EXPECT_EQ("This will delete \"Sample 1\", download a replacement sample and relink the affected "
                  "programs/synth presets to use the replacement instead.",
                  Str(dialog.GetDescription()));
        EXPECT_EQ("No file selected.", Str(dialog.GetNote()));
        wxButton* substitute = Find<wxButton>(&dialog, "Substitute");
        EXPECT_FALSE(substitute->IsEnabled());
        // A chooser that is cancelled leaves the choice as it was.
        Click(&dialog, CDlgReplace::ID_BROWSE);
        EXPECT_FALSE(substitute->IsEnabled());
        script.files.push_back(wxArrayString(1, wxString(path.string())));
        Click(&dialog, CDlgReplace::ID_BROWSE);
        EXPECT_EQ("Substitute with \"Warm Pad\".", Str(dialog.GetNote()));
        EXPECT_TRUE(substitute->IsEnabled());
        Click(substitute);
        return dialog.GetReturnCode();
    });
    manager->GetFeatureHandler().SubstituteNone(SFileLocation(samples, 0, 0));
    Settle();
    EXPECT_EQ("Substitute completed successfully.", LastStatus());
    EXPECT_EQ("0:0 Warm Pad", SampleLink(0));
    EXPECT_EQ("Sound Download", script.titles.at(1));
}

// The instrument goes while the dialog is open: the dialog ends cancelled.
TEST_F(ReplaceDialog, DisconnectionClosesTheDialog)
{
    OnDialog<CDlgReplace>([&](CDlgReplace& dialog) {
        Unplug(instrument.path);
        EXPECT_EQ(wxID_CANCEL, dialog.GetReturnCode());
        EXPECT_FALSE(dialog.IsShown());
        return dialog.GetReturnCode();
    });
    manager->GetFeatureHandler().SubstituteNone(SFileLocation(samples, 0, 0));
    Settle();
    EXPECT_TRUE(script.steps.empty());
}

// The partitions the new sound may come from, offered in the combo box:
// another choice refills the list and changes the texts.
TEST_F(ReplaceDialog, TargetPartitionsInTheComboBox)
{
    const std::int32_t piano = PartitionIndex("Piano");
    CDlgReplace dialog(manager.get(), static_cast<std::uint32_t>(samples), 1, "Sample 1", wxString());
    auto* combo = Find<wxComboBox>(&dialog);
    EXPECT_FALSE(combo->IsShown());
    dialog.SetTargetPartitions({static_cast<std::uint32_t>(piano), static_cast<std::uint32_t>(samples)});
    EXPECT_TRUE(combo->IsShown());
    EXPECT_EQ(1, combo->GetSelection());
    EXPECT_EQ("Piano", Str(combo->GetString(0)));
    Pick(combo, 0);
    EXPECT_EQ(static_cast<std::uint32_t>(piano), dialog.GetTargetPartition());
    EXPECT_EQ("This will relink all programs/synth presets using \"Sample 1\" to use the new piano.",
              Str(dialog.GetDescription()));
    EXPECT_EQ("Choose new piano:", Str(dialog.FindWindow(CDlgReplace::ID_CHOOSE)->GetLabel()));
    EXPECT_EQ("Piano 1", Str(dialog.GetList()->GetItemText(0, 4)));
    SelectRow(dialog.GetList(), 1);
    CDlgReplace::SResult result;
    dialog.GetResult(result);
    EXPECT_TRUE(result.inInstrument);
    EXPECT_EQ(SFileLocation(piano, 0, 1), result.location);
}

} // namespace
} // namespace FeatureUiTest
