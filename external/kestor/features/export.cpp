/*
 * Exports the sound list of each visible partition as an HTML or CSV table into a folder the user
 * chooses. Export asks for the folder and starts a sync; when OnProtocolManagerReady arrives,
 * WriteLists opens one output per partition and WriteTable sends the cells through the stream of
 * the chosen format. m_state ties the steps together: the sync callbacks do nothing outside
 * STATE_SYNC, and WriteLists stops once the state is no longer STATE_WRITING. A failed write
 * travels as an SWriteError up to WriteTable, which turns it into a result code.
 */
#include "kestor/features/export.h"

#include "kestor/base/safe_file_writer.h"
#include "kestor/features/bundle_contents.h"
#include "kestor/features/dependency_links.h"
#include "kestor/features/feature_dialogs.h"
#include "kestor/filemanager/dependencies.h"
#include "kestor/filemanager/partition.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"

#include <wx/datetime.h>
#include <wx/filename.h>

namespace Kestor::FileManager::Feature {

namespace Export {

wxString GetResultText(std::uint32_t code)
{
    switch (code) {
    case RESULT_SUCCESS:
        return "Success";
    case RESULT_OPEN:
        return "Unable to open stream";
    case RESULT_WRITE:
        return "Unable to write to stream";
    default:
        return "Unknown error";
    }
}

// Each piece of a table goes out through here as UTF-8. Throwing on failure lets the table code
// write cell after cell without checking results; whoever drives a stream must catch SWriteError,
// as WriteTable does.
void CExportStreamBase::Write(const wxString& text)
{
    const wxScopedCharBuffer bytes = text.utf8_str();
    if (!m_output.Write(bytes.data(), bytes.length())) {
        m_lastError = RESULT_WRITE;
        throw SWriteError{RESULT_WRITE};
    }
    m_lastError = 0;
}

wxString CExportHTML::Escape(const wxString& text)
{
    wxString out;
    out.reserve(text.length());
    // Works character by character on the input, so the ampersand of an entity just added is not
    // escaped again: "a<b" becomes "a&lt;b".
    for (const wxUniChar c : text) {
        switch (c.GetValue()) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

void CExportHTML::CExportStreamHTML::Begin()
{
    // The row count decides between header and data cells, so it has to start at 0 for each table.
    m_row = 0;
    Write("<html>\n");
    Write("<meta charset=\"utf-8\"/>\n");
    Write("<style>\n");
    Write("table { border: no; border-collapse: collapse; }\n");
    Write("td { font-family: \"Lucida Grande\", Helvetica, Arial, Verdana, sans-serif; padding: 5pt; font-size: "
          "12px; }\n");
    Write("th { font-family: \"Lucida Grande\", Helvetica, Arial, Verdana, sans-serif; padding: 5pt; font-size: "
          "12px; }\n");
    Write("td.odd { background-color: #d5d5d5; color: black; }\n");
    Write("</style><table>\n");
}

void CExportHTML::CExportStreamHTML::End()
{
    Write("</table></html>\n");
}

void CExportHTML::CExportStreamHTML::BeginRow()
{
    Write("<tr>\n");
}

void CExportHTML::CExportStreamHTML::Cell(const wxString& text)
{
    // The header row is row 0; odd data rows are shaded.
    const char kind = m_row == 0 ? 'h' : 'd';
    // Row 0 gives th cells, row 1 shaded td cells, row 2 plain td cells. The text is escaped here,
    // so callers pass it raw.
    Write(wxString::Format("<t%c%s>%s</t%c>\n", kind, (m_row % 2) != 0 ? " class=\"odd\"" : "", Escape(text), kind));
}

void CExportHTML::CExportStreamHTML::EndRow()
{
    // Counted at the end of the row, so all cells of one row get the same kind and shading.
    ++m_row;
    Write("</tr>\n");
}

// Wraps the text in quotes and doubles the quotes inside, so semicolons and line breaks in a name
// stay within the cell: 5" Tom becomes "5"" Tom".
wxString CExportCSV::Quote(const wxString& text)
{
    wxString out = "\"";
    for (const wxUniChar c : text) {
        if (c == '"')
            out += "\"\"";
        else
            out += c;
    }
    return out + "\"";
}

void CExportCSV::CExportStreamCSV::Cell(const wxString& text)
{
    // The separator follows each cell, the last one too, so a row ends with a semicolon before its
    // line break.
    Write(Quote(text) + ";");
}

void CExportCSV::CExportStreamCSV::EndRow()
{
    Write("\n");
}

} // namespace Export

namespace {

// The file list's text of the status word (CFile::StatusText), but
// "Invalid checksum" for 2 and "Unknown state" for any word above 4.
wxString StatusText(std::int32_t status)
{
    if (status == 2)
        return "Invalid checksum";
    return status > 4 ? wxString("Unknown state") : CFile::StatusText(status);
}

// Versions from 100 up carry two decimals: 205 becomes "2.05" and 100 becomes "1.00", while 7
// stays "7". A version of -1 gives an empty cell.
wxString VersionText(std::int32_t version)
{
    if (version == -1)
        return wxString();
    if (version < 100)
        return wxString::Format("%d", version);
    return wxString::Format("%d.%02d", version / 100, version % 100);
}

wxString InfoText(ICommandEx& command, const CPartition& partition, const Kestor::Product::SPartition& model,
                  CFile& file)
{
    // The file's own status outranks the rest in both branches: a file with a nonzero status shows
    // that text, and its links are not queried.
    const std::int32_t status = file.GetStatus();
    if (!partition.GetFlag(CPartition::FLAG_DEPENDENT_FILES)) {
        if (status != 0)
            return StatusText(status);
        // Files of a partition without dependent files are looked at from the other side: how many
        // files use them. The plural "s" is added for any count but 1.
        LocationList users;
        Util::CDepQuery(command).GetUsers(file.GetFileLocation(), users);
        if (users.empty())
            return "Unused";
        return wxString::Format("Used by %d %s%s", static_cast<int>(users.size()), model.GetNounA(),
                                users.size() != 1 ? "s" : "");
    }
    if (status != 0)
        return StatusText(status);
    // Checked before the links are collected, so uninitialized dependencies get their own warning
    // rather than a count of missing ones.
    if (file.GetDependencyStatus() != 0)
        return "WARNING: Sound dependencies not initialized!";
    DependencyList found, missing;
    Util::CDepQuery(command).Collect(file, found, missing);
    if (missing.empty())
        return wxString();
    return wxString::Format("WARNING: %s is missing %d %s", model.GetItemNoun(), static_cast<int>(missing.size()),
                            model.GetNounD());
}

} // namespace

CExport::CExport(ICommandEx* command, IFeature* host) : CFeatureBase(command, host)
{
    // Attaches to the visible partitions only, the same ones WriteLists exports.
    for (std::uint32_t i = 0; i < GetCommand().GetPartitionCount(); ++i)
        if (!Kestor::Product::GetCurrentPartition(static_cast<std::int32_t>(i)).m_hidden)
            GetCommand().Attach(static_cast<std::int32_t>(i), this);
}

std::unique_ptr<CFeatureBase> CExport::Make(const SFeatureContext& context)
{
    return std::make_unique<CExport>(context.command, context.host);
}

void CExport::Export(EFormat format)
{
    CBusyScope busy(*this);
    // A new export may start from idle or after a refused sync; during a sync or while writing,
    // the call does nothing.
    if (m_state != STATE_IDLE && m_state != STATE_REFUSED)
        return;
    wxString folder;
    // The dialog comes before any change of state, so a cancelled choice or an empty folder leaves
    // the feature as it was.
    if (!GetFeatureDialogs(GetUI()).ChooseFolder("Please select the folder where the exported sound lists will be "
                                                 "placed.",
                                                 GetCommand().GetUploadFolder(), folder) ||
        folder.empty() || IsGone())
        return;
    m_folder = folder;
    m_format = format;
    // The steps must be in place before the sync starts, because QueryCancel turns the sync's
    // progress into a total through them.
    GetSteps().Reset();
    GetSteps().AddStep(100);
    GetSteps().AddStep(10);
    GetHost().SetProgress(this, SProgressInfo{});
    GetHost().SetStatusText(this, "Synchronizing...");
    const std::uint32_t code = GetCommand().RefreshAll();
    // Zero means the refresh was accepted. The lists are not written here but in
    // OnProtocolManagerReady; a refusal only shows its reason and leaves the way open for another
    // try.
    if (code == 0) {
        m_state = STATE_SYNC;
        GetHost().OnStarted(this);
        return;
    }
    m_state = STATE_REFUSED;
    GetHost().SetStatusText(this, wxString::Format("Unable to sync: %s", GetCommand().GetResultText(code)));
}

bool CExport::QueryCancel(std::int32_t, std::uint32_t, const SProgressInfo& progress)
{
    // Progress counts only during the sync; the host's answer is passed back to the caller.
    if (m_state != STATE_SYNC)
        return false;
    return GetHost().SetProgress(this, MakeProgress(GetSteps().GetTotal(PercentOf(progress))));
}

void CExport::OnProtocolManagerReady()
{
    if (m_state != STATE_SYNC)
        return;
    // Set before writing: WriteLists gives up in any other state, and a second ready call finds
    // STATE_SYNC gone and does nothing.
    m_state = STATE_WRITING;
    WriteLists();
}

void CExport::OnProductDisconnected()
{
    if (m_state == STATE_SYNC)
        m_state = STATE_IDLE;
}

wxString CExport::MakePath(const wxString& folder, const wxString& model, const wxString& partition,
                           const wxString& date, const wxString& extension)
{
    // Names the instrument reports never leave the folder.
    const wxString name = model + " " + partition + " " + date;
    return folder + wxFileName::GetPathSeparator() + Kestor::Protocol::FileTransfer::MakeFolderSafeName(name) + "." +
           extension;
}

void CExport::WriteLists()
{
    CBusyScope busy(*this);
    GetHost().SetStatusText(this, "Exporting...");
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    // Taken once, so all files of one export carry the same date even if it runs past midnight.
    const wxString date = wxDateTime::Now().Format("%Y-%m-%d");
    const wxString extension =
        m_format == FORMAT_CSV ? Export::CExportCSV::GetExtension() : Export::CExportHTML::GetExtension();
    std::vector<wxString> failedPaths, failedTexts;
    for (std::uint32_t i = 0; i < GetCommand().GetPartitionCount(); ++i) {
        const Kestor::Product::SPartition& model =
            Kestor::Product::GetCurrentPartition(static_cast<std::int32_t>(i));
        const CPartition* partition = GetCommand().GetPartition(i);
        if (model.m_hidden || !partition)
            continue;
        const wxString path =
            MakePath(m_folder, product ? product->GetName() : wxString(), partition->GetName(), date, extension);
        if (wxFileName::FileExists(path)) {
            const int answer =
                GetUI().ShowMessage(wxString::Format("File %s does already exist. Do you wish to overwrite it?", path),
                                    "Export Sound Lists", wxYES_NO | wxCANCEL | wxICON_QUESTION);
            // The state can change while the question is open, so it is checked before the answer
            // is used. This way out skips End, unlike a cancel.
            if (IsGone() || m_state != STATE_WRITING)
                return;
            // No skips just this partition. Any answer other than yes or no ends the whole export,
            // and lists already written stay.
            if (answer == wxID_NO)
                continue;
            if (answer != wxID_YES) {
                GetHost().SetStatusText(this, "Sound list export cancelled.");
                End();
                return;
            }
        }
        // Starts as the open error, so a failed Open needs no branch of its own; WriteTable
        // replaces the value once the file is open.
        std::uint32_t result = Export::RESULT_OPEN;
        Kestor::FileSystem::CSafeFileWriter output;
        if (output.Open(path) == Kestor::FileSystem::CSafeFileWriter::EOpen::Ok) {
            SWriterContext context;
            context.partition = static_cast<std::int32_t>(i);
            context.command = &GetCommand();
            context.model = &model;
            if (m_format == FORMAT_CSV) {
                Export::CExportCSV::CExportStreamCSV stream(output);
                result = WriteTable(context, stream);
            } else {
                Export::CExportHTML::CExportStreamHTML stream(output);
                result = WriteTable(context, stream);
            }
            // An unfinished table never takes the place of the file.
            if (result == 0 && !output.Commit())
                result = Export::RESULT_WRITE;
            // Reached by a failed table as well as by a failed Commit, which counts as a write
            // error.
            if (result != 0)
                output.Discard();
        }
        // A failure does not stop the loop: the other partitions are still written, and the failed
        // paths are shown together in one message at the end. Both vectors grow in step, as they
        // are read by the same index.
        if (result != 0) {
            failedPaths.push_back(path);
            failedTexts.push_back(Export::GetResultText(result));
        }
        // Other code may run during the yield, so whether to go on is checked again before the
        // next partition.
        GetUI().Yield();
        if (IsGone() || m_state != STATE_WRITING)
            return;
    }
    if (!failedPaths.empty()) {
        GetHost().SetStatusText(this, "Sound list export failed.");
        wxString message = "Unable to export sound lists:\n\n";
        for (std::size_t i = 0; i < failedPaths.size(); ++i)
            message += wxString::Format("%s%s: %s", i == 0 ? "" : "\n", failedPaths[i], failedTexts[i]);
        message += "\n\nMake sure you close any application that might use these files, and try again.";
        GetHost().ShowError(this, message, "Sound List Export Failed");
    } else {
        GetHost().SetStatusText(this, "Sound lists exported successfully");
    }
    End();
}

void CExport::End()
{
    GetHost().SetProgress(this, MakeProgress(100));
    // Idle before the host is told, so that an export started from OnFinished is not turned away.
    m_state = STATE_IDLE;
    GetHost().OnFinished(this);
}

std::uint32_t CExport::WriteTable(const SWriterContext& context, Export::CExportStreamBase& stream)
{
    const Kestor::Product::SPartition& model =
        context.model ? *context.model : Kestor::Product::GetCurrentPartition(context.partition);
    // Nothing to write counts as success: 0 is returned before the stream has been touched.
    if (model.m_hidden || !context.command || context.partition < 0)
        return 0;
    ICommandEx& command = *context.command;
    CPartition* partition = command.GetPartition(static_cast<std::uint32_t>(context.partition));
    if (!partition)
        return 0;
    const SPartitionInfo& info = partition->GetInfo();
    // These three flags choose the optional columns for the header and for each row alike. A new
    // column must be added in both places, in the same order, or the cells shift against their
    // headings.
    const bool categories = model.HasCategories();
    const bool sizes = !IsFileCounting(*partition);
    const bool dependencies = partition->GetFlag(CPartition::FLAG_DEPENDENT_FILES);
    try {
        stream.Begin();
        stream.BeginRow();
        stream.Cell("Partition");
        stream.Cell("Bank");
        stream.Cell("Location");
        stream.Cell("Name");
        if (categories)
            stream.Cell("Category");
        stream.Cell("Version");
        if (sizes)
            stream.Cell("Size");
        if (dependencies) {
            const Kestor::Product::SPartition::SNaming& naming = model.GetNaming();
            for (std::uint32_t i = 0; i < naming.slotCount && i < Kestor::Product::SPartition::kMaxSlots; ++i)
                stream.Cell(naming.GetSlotText(i));
        }
        stream.Cell("Info");
        stream.EndRow();
        for (auto it = partition->Begin(); it != partition->End(); ++it) {
            CFile& file = *it->second;
            const SFileLocation& at = it->first;
            stream.BeginRow();
            stream.Cell(partition->GetName());
            // The bank indexes a fixed array, so it is checked against both ends first; a bank
            // outside it gives an empty cell, as does a negative location.
            stream.Cell(at.bank >= 0 && static_cast<std::uint32_t>(at.bank) < CPartition::MAX_BANKS
                            ? info.banks[at.bank].GetName()
                            : wxString());
            stream.Cell(at.location >= 0 ? model.FormatLocation(static_cast<std::uint32_t>(at.location)) : wxString());
            stream.Cell(file.meta.GetName());
            // The category is worded by the file's own partition, or by the exported one when the
            // file gives a negative number.
            if (categories)
                stream.Cell(Kestor::Product::GetCurrentPartition(
                                file.GetPartition() >= 0 ? file.GetPartition() : context.partition)
                                .FormatCategory(file.meta.GetCategory()));
            stream.Cell(VersionText(file.meta.GetVersion()));
            if (sizes) {
                const std::uint32_t size = file.meta.GetSize();
                // A size of 0xFFFFFFFF is left blank. Otherwise the allocated size is shown, not
                // the file's own: 1572864 allocated bytes give 1.5 MB.
                stream.Cell(size == 0xFFFFFFFFu
                                ? wxString()
                                : wxString::Format("%.1f MB", AllocatedSize(*partition, size) / 1048576.0));
            }
            if (dependencies) {
                std::uint32_t cells = 0;
                for (const SDepSpec& record : file.GetDependencies()) {
                    const wxString text = Util::CDepView(command, record, partition->GetName(), "sound").GetText();
                    // A link with status 3 keeps its plain text; others get "Not found: " in front
                    // when their target is missing.
                    stream.Cell(record.status != 3 && !IsDependencySatisfied(command, record) ? "Not found: " + text
                                                                                               : text);
                    ++cells;
                }
                // A file with fewer links than the partition has slots keeps
                // its info under the info column.
                for (; cells < std::min(model.GetNaming().slotCount, Kestor::Product::SPartition::kMaxSlots); ++cells)
                    stream.Cell(wxString());
            }
            stream.Cell(InfoText(command, *partition, model, file));
            stream.EndRow();
        }
        stream.End();
    } catch (const Export::CExportStreamBase::SWriteError& error) {
        return error.code;
    }
    return 0;
}

} // namespace Kestor::FileManager::Feature
