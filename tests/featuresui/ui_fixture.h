// The features' dialogs over a protocol manager on a simulated instrument:
// the program's feature user interface, a script that takes every dialog the
// program shows (noting its title and message) and hands it to the next step,
// which works its controls with events, and helpers that find controls.
#pragma once

#include "kestor/featuresui/feature_ui.h"
#include "kestor/filemanager/prompt.h"
#include "kestor/filemanagerview/view_ui.h"
#include "pm_fixture.h"
#include "sim_content.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/treectrl.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class wxFrame;

namespace FeatureUiTest {

using Kestor::FileManager::CLocalFileCollection;
using Kestor::FileManager::LocationList;
using Kestor::FileManager::SFileLocation;

class CScript : public Kestor::FileManager::View::IViewUI, public Kestor::FileManager::Util::IPrompt {
public:
    using Step = std::function<int(wxDialog&)>;
    int ShowModal(wxDialog& dialog) override;
    int ShowMessage(const wxString& message, const wxString& caption, long style) override;
    bool ChooseFiles(const Kestor::FileManager::Util::SFileChoice& choice, wxArrayString& paths) override;
    void Answer(int result);

    std::deque<Step> steps;
    std::vector<std::string> titles;
    std::vector<std::string> messages;
    std::deque<wxArrayString> files;
};

// The program's feature user interface with folder and file choosers that
// answer as the test says (the toolkit's own choosers cannot be answered).
class CTestFeatureUI : public Kestor::FileManager::Feature::CFeatureUI {
public:
    bool ChooseFolder(const wxString& message, const wxString& start, wxString& folder) override
    {
        folderMessages.push_back(PmTest::Str(message));
        folder = chosenFolder;
        return !folder.empty();
    }
    bool ChooseFile(const Kestor::FileManager::Feature::SFileChoice& choice, wxString& path) override
    {
        fileCaptions.push_back(PmTest::Str(choice.caption));
        path = chosenFile;
        return !path.empty();
    }
    wxString chosenFolder;
    std::vector<std::string> folderMessages;
    wxString chosenFile;
    std::vector<std::string> fileCaptions;
};

class CFeatureUiTest : public PmTest::CManagerTest {
public:
    // Events as the controls send them when the user works them.
    static void Click(wxWindow* window, int id);
    static void Click(wxButton* button);
    static void Choose(wxRadioButton* radio);
    static void Pick(wxComboBox* combo, int selection);
    static void SelectRow(wxListCtrl* list, long row);
    static void Activate(wxListCtrl* list, long row);
    static void Close(wxDialog& dialog);
    // The first child (at any depth) of that class and label.
    template <class T> static T* Find(wxWindow* parent, const wxString& label = wxString())
    {
        for (wxWindow* child : parent->GetChildren()) {
            if (auto* t = dynamic_cast<T*>(child); t && (label.empty() || child->GetLabel() == label))
                return t;
            if (T* deeper = Find<T>(child, label))
                return deeper;
        }
        return nullptr;
    }
    // The texts of a tree's items, depth first, indented by level, with
    // "[grey]" for items in the held colour and the image number.
    static std::vector<std::string> TreeLines(wxTreeCtrl* tree, bool images = false);

protected:
    void SetUp() override;
    void TearDown() override;
    // The manager with every feature, an instrument of the model filled.
    VeskSim::SInstrument Start(int productId, const VeskSim::SPopulateSpec& content = {});
    std::string LastStatus() const;

    CTestFeatureUI featureUi;
    CScript script;
    wxFrame* frame = nullptr;
};

} // namespace FeatureUiTest
