// The sample transcode helper.
#include "kestor/filemanagerview/transcode_helper.h"

#include "kestor/filemanagerview/view_ui.h"
#include "kestor/product/instrument_files.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"
#include "kestor/ui/application.h"

#include <wx/msgdlg.h>

namespace Kestor::FileManager::Util {

namespace {

// Splits a batch of local files by asking the current product which ones need converting, puts one
// question to the user, and runs a single batch conversion for those. PrepareFiles fills two
// lists, StartConversion gives the paths of the first to a transcoder, and the transcoder's
// callbacks pass texts, progress and the outcome on to the host. The second list starts with the
// files that need no conversion, gains the converted ones on success, and is what the host
// receives.
class CLocalInfo : public Kestor::Product::ILocalFileInfo {
public:
    explicit CLocalInfo(const CLocalFile& file) : m_file(file) {}
    wxString GetExt() const override { return m_file.GetExt(); }
    wxString GetName() const override { return m_file.GetName(); }
    wxString GetFullPath() const override { return m_file.GetFullPath(); }

private:
    // Held by reference, so the adapter must not outlive the file; PrepareFiles uses it as a
    // temporary within one call.
    const CLocalFile& m_file;
};

} // namespace

CTranscodeHelper::~CTranscodeHelper() = default;

std::int32_t CTranscodeHelper::ToolIdentifier(const wxString& applicationName)
{
    return applicationName == "Vesk Sample Editor" ? 2 : 4;
}

Kestor::Codec::SFormat CTranscodeHelper::TargetFormat()
{
    Kestor::Product::CProductBase* model = Kestor::Product::GetCurrentProduct();
    if (model) {
        const Kestor::Product::SPartition& samples = model->GetPartitionByName("Samp Lib");
        const bool v4 = samples.m_fileSpecs.CheckExtension("vsmp4") == 0;
        const bool v3 = samples.m_fileSpecs.CheckExtension("vsmp3") == 0;
        // The third generation is chosen only when the partition takes vsmp3 and not vsmp4. Both,
        // neither, or no current product lead to the return below.
        if (v3 && !v4)
            return {3, 0, 2, 12};
    }
    return {4, 0, 2, 5};
}

std::uint32_t CTranscodeHelper::PrepareFiles(const CLocalFileCollection& files)
{
    // Both lists are members that outlast a call, so leftovers of an earlier batch would otherwise
    // be converted or delivered again.
    m_toConvert.Clear();
    m_ready.Clear();
    wxString format;
    Kestor::Product::CProductBase* model = Kestor::Product::GetCurrentProduct();
    for (std::uint32_t i = 0; i < files.GetCount(); ++i) {
        const CLocalFilePtr file = files.GetAt(i);
        // Without a current product no file counts as needing conversion, and the result is READY.
        if (model && model->NeedsTranscode(CLocalInfo(*file.Get()))) {
            format = file->GetExt();
            m_toConvert.Add(file);
        } else {
            m_ready.Add(file);
        }
    }
    const std::uint32_t n = m_toConvert.GetCount();
    if (n == 0)
        return READY;
    wxString text = (model ? model->GetName() : wxString("The instrument")) + " does not support samples in ." +
                    format + " format.\n\n";
    // Of five files, a single one to convert is named, all five read "these 5 samples", and two
    // read "2 of the samples".
    if (n == 1)
        text += wxString::Format("Do you want to convert \"%s\"", m_toConvert.GetAt(0)->GetName());
    else if (n == files.GetCount())
        text += wxString::Format("Do you want to convert these %d samples", static_cast<int>(n));
    else
        text += wxString::Format("Do you want to convert %d of the samples", static_cast<int>(n));
    text += " to the supported format before download?";
    if (View::AskUser(nullptr, text, "Sample Conversion Required", wxYES_NO | wxICON_QUESTION) != wxID_YES)
        return DECLINED;
    return StartConversion() ? CONVERTING : FAILED;
}

std::unique_ptr<Kestor::Transcode::CTranscodeMulti>
CTranscodeHelper::MakeTranscoder(const Kestor::Transcode::STranscodeTarget& target,
                                 const std::vector<wxString>& paths)
{
    return std::make_unique<Kestor::Transcode::CTranscodeMulti>(this, target, paths, false);
}

bool CTranscodeHelper::StartConversion()
{
    wxArrayString list;
    m_toConvert.GetPaths(list);
    const std::vector<wxString> paths(list.begin(), list.end());
    Kestor::Transcode::STranscodeTarget target;
    target.format = TargetFormat();
    const Kestor::CApplication* app = Kestor::CApplication::Get();
    target.converter.first = ToolIdentifier(app ? app->GetName() : wxString());
    target.converter.second = app ? app->GetBuild() : 0;
    m_host->OnConversionText(m_toConvert.GetCount() < 2 ? "Converting sample..." : "Converting samples...");
    // Destroys the previous transcoder before the next is built; assignment alone would build the
    // new one first, and both would briefly exist with this helper as their listener.
    m_transcoder.reset();
    m_transcoder = MakeTranscoder(target, paths);
    const int code = m_transcoder->Start();
    if (code != 0) {
        // The text is stored before PrepareFiles returns FAILED, so the caller can fetch it with
        // GetResultText.
        m_resultText = m_transcoder->GetResultText(code);
        m_host->OnConversionText(m_resultText);
        return false;
    }
    return true;
}

void CTranscodeHelper::OnTranscodeDone(int result, const Kestor::Codec::Util::SEncodeStatistics&)
{
    if (result != 0) {
        m_resultText = m_transcoder ? m_transcoder->GetResultText(result) : wxString("Unknown error");
        m_host->OnConversionText("Conversion failed");
        m_host->OnConversionDone(FAILED, m_ready);
        return;
    }
    m_resultText = "Success";
    m_host->OnConversionText("Conversion finished");
    // Converted files are appended, so the order can change: with A to convert and B ready, the
    // host gets B, then A's output.
    if (m_transcoder)
        for (const wxString& path : m_transcoder->GetOutputFiles())
            m_ready.AddFile(path);
    // Success is passed as 0, not as READY, which is 1.
    m_host->OnConversionDone(0, m_ready);
}

void CTranscodeHelper::OnTranscodeProgress(int percent)
{
    // A negative percentage becomes 0 first; cast directly, -1 would arrive as 4294967295.
    m_host->OnConversionProgress(static_cast<std::uint32_t>(percent < 0 ? 0 : percent));
}

void CTranscodeHelper::OnTranscodeMessage(int, const wxString& text)
{
    m_host->OnConversionText(text);
}

} // namespace Kestor::FileManager::Util
