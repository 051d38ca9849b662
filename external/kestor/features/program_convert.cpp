/*
 * Converts the outdated programs of the chosen partitions inside the instrument, in two runs of
 * the request queue. Start queues a refresh; when the queue has drained, OnProtocolManagerReady
 * calls ConvertStep, which queues the conversions while the queue is locked. Completed commands
 * count m_pending down and move m_state, and the next drained queue turns that state into a
 * result. Finish and Fail both end the job and return to idle, where later notifications are
 * ignored.
 */
#include "kestor/features/program_convert.h"

#include "kestor/filemanager/dependencies.h"
#include "kestor/filemanager/partition.h"
#include "kestor/product/partition.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"

#include <algorithm>

namespace Kestor::FileManager::Feature {

std::unique_ptr<CFeatureBase> CProgramConvert::Make(const SFeatureContext& context)
{
    return std::make_unique<CProgramConvert>(context.command, context.host);
}

void CProgramConvert::Reset()
{
    m_state = STATE_IDLE;
    m_pending = 0;
    m_converted.clear();
    m_partitions.clear();
    m_queued.clear();
    GetSteps().Reset();
}

std::uint32_t CProgramConvert::Start(const std::vector<std::uint32_t>& partitions)
{
    if (partitions.empty())
        return RESULT_EMPTY;
    if (m_state != STATE_IDLE)
        return RESULT_RUNNING;
    // Has to come before AddStep, as it also clears the step weights.
    Reset();
    GetSteps().AddStep(2);
    GetSteps().AddStep(10);
    m_partitions = partitions;
    // A refusal here ends the attempt before OnStarted, so the host gets only a status text and no
    // OnFinished.
    const std::uint32_t code = GetCommand().RefreshAll();
    if (code != 0) {
        Reset();
        GetHost().SetStatusText(this, wxString::Format("Unable to synchronize: %s", GetCommand().GetResultText(code)));
        return RESULT_SYNC_REFUSED;
    }
    m_state = STATE_SYNC;
    GetHost().OnStarted(this);
    GetHost().SetStatusText(this, "Synchronizing...");
    return RESULT_STARTED;
}

void CProgramConvert::ConvertStep()
{
    // The message box below runs the event loop. If the instrument goes meanwhile, the handler
    // only marks this feature gone, so its members can still be read after the answer.
    CBusyScope busy(*this);
    GetSteps().NextStep();
    if (!GetCommand().Lock()) {
        GetCommand().UnlockRestore();
        Fail("Unable to lock queue.");
        return;
    }
    Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct();
    Util::CDepQuery query(GetCommand());
    int missing = 0;
    for (const std::uint32_t index : m_partitions) {
        if (index >= GetCommand().GetPartitionCount() || !product)
            continue;
        const CPartition* partition = GetCommand().GetPartition(index);
        if (!partition)
            continue;
        // The limit belongs to the partition, so the same file version can be old in one partition
        // and current in another.
        const std::uint32_t version = product->GetPartitionByIndex(index).GetConversionVersion();
        LocationList list;
        for (auto it = partition->Begin(); it != partition->End(); ++it) {
            const CFile& file = *it->second;
            if (file.GetStatus() != 0 || static_cast<std::uint32_t>(file.meta.GetVersion()) >= version)
                continue;
            list.push_back(it->first);
            // The name is kept with the location so that a failure report can list the programs
            // without asking the partition again.
            m_queued.emplace_back(it->first, file.meta.GetName());
            DependencyList found, lost;
            query.Collect(file, found, lost);
            // Counts programs, not dependencies: one program with three lost samples adds 1.
            if (!lost.empty())
                ++missing;
        }
        if (list.empty())
            continue;
        // Counted per program, not per Convert call, because each successful completion takes off
        // one: partitions with 3 and 4 old programs make 7.
        m_pending += static_cast<std::int32_t>(list.size());
        if (GetCommand().Convert(list) != 0) {
            // The text is fetched before UnlockRestore, so it describes the failed Convert
            // whatever the restore does.
            const wxString reason = GetCommand().GetErrorText();
            GetCommand().UnlockRestore();
            Fail(reason);
            return;
        }
    }
    if (missing != 0) {
        const int answer = GetUI().ShowMessage(
            wxString::Format(
                "%d of the programs to be converted cannot find their used pianos / samples. Since the old programs "
                "are based on location, this means that the piano / sample locations are empty.\n\nYou will have to "
                "relink the programs manually after the conversion by using the \"Relink\" command on the toolbar "
                "or menu.\n\nDo you wish to proceed with the conversion?",
                missing),
            wxString(), wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION);
        // In this case Fail has already reset the job and informed the host; going on would end it
        // a second time.
        if (IsGone() || m_state != STATE_SYNC)
            return; // the instrument went while the user was asked
        if (answer != wxID_YES) {
            GetCommand().UnlockRestore();
            Finish("Conversion cancelled.");
            return;
        }
    }
    if (m_pending == 0) {
        // No partition held an old program: nothing to wait for.
        GetCommand().UnlockRestore();
        Finish("No programs need to be converted.");
        return;
    }
    // Set before the queue is released, because OnCommandCompleted reaches STATE_SUCCEEDED only
    // from this state.
    m_state = STATE_CONVERTING;
    if (!GetCommand().Unlock()) {
        GetCommand().UnlockRestore();
        Fail("Unable to unlock queue.");
    }
}

wxString CProgramConvert::DescribeConverted() const
{
    wxString done, left;
    std::size_t doneCount = 0, leftCount = 0;
    for (const auto& [location, name] : m_queued) {
        // A program counts as converted once its location has been reported complete; both lists
        // keep the order of queueing.
        const bool converted = std::find(m_converted.begin(), m_converted.end(), location) != m_converted.end();
        (converted ? done : left) += "\n    " + name;
        ++(converted ? doneCount : leftCount);
    }
    wxString text;
    if (doneCount == 0)
        text = "No program was converted.";
    else
        text = wxString::Format("Converted (%zu):", doneCount) + done;
    if (leftCount > 0)
        text += wxString::Format("\n\nNot converted (%zu):", leftCount) + left;
    return text;
}

void CProgramConvert::Finish(const wxString& text)
{
    // Must run before Reset empties m_converted. Above MAX_REPORTED nothing is reported at all,
    // not a shortened list; Fail has no such limit.
    if (!m_converted.empty() && m_converted.size() <= MAX_REPORTED)
        GetHost().ReportFiles(this, m_converted);
    Reset();
    GetHost().SetProgress(this, MakeProgress(100));
    GetHost().SetStatusText(this, text);
    GetHost().EnableCancel(this, false);
    GetHost().OnFinished(this);
}

void CProgramConvert::Fail(const wxString& text)
{
    // Whatever the instrument converted before the failure stays converted:
    // the user learns which programs those are.
    wxString message = text;
    // Built before Reset, which clears both lists it is made from. A failure before anything was
    // queued shows the bare reason.
    if (!m_queued.empty())
        message += "\n\n" + DescribeConverted();
    if (!m_converted.empty())
        GetHost().ReportFiles(this, m_converted);
    // Being idle before the host is called means that a second notice of the same failure is
    // dropped by the state checks in the handlers.
    Reset();
    GetHost().EnableCancel(this, false);
    GetHost().OnFinished(this);
    GetHost().SetStatusText(this, text);
    GetHost().ShowError(this, message, "Conversion Failed");
}

void CProgramConvert::OnMessage(std::int32_t, std::uint32_t kind, const wxString& text)
{
    if (m_state != STATE_IDLE && (kind == MSG_DISCONNECTED || kind == MSG_ERROR))
        Fail(text);
}

void CProgramConvert::OnProgress(std::int32_t, std::uint32_t commandKind, const wxString&)
{
    if (m_state == STATE_IDLE || commandKind != CMD_CONVERT)
        return;
    GetHost().SetStatusText(this, "Converting...");
    GetHost().EnableCancel(this, GetCommand().IsCommandSupported(CMD_CONVERT));
}

bool CProgramConvert::QueryCancel(std::int32_t, std::uint32_t, const SProgressInfo& progress)
{
    if (m_state == STATE_IDLE)
        return false;
    // Each queue run counts from 0 to 100 by itself, so its percent is mapped to the current step.
    // With weights 2 and 10, half of the refresh shows about 8.3 and half of the conversion about
    // 58.3.
    return GetHost().SetProgress(this, MakeProgress(GetSteps().GetTotal(PercentOf(progress))));
}

void CProgramConvert::OnCommandCompleted(const SCommandResult& result)
{
    if (m_state == STATE_IDLE || result.kind != CMD_CONVERT)
        return;
    if (result.outcome == OUTCOME_CANCELLED) {
        // Later successes are still recorded, but the test for STATE_CONVERTING below keeps them
        // from turning a cancelled job into a successful one.
        m_state = STATE_CANCELLED;
        return;
    }
    // Other failures come through the queue's error report.
    if (result.outcome != OUTCOME_SUCCESS)
        return;
    m_converted.push_back(result.location);
    // The comparison sees the count before the decrement, so it holds for the last outstanding
    // program: with two queued it sees 2, then 1.
    if (m_pending-- == 1 && m_state == STATE_CONVERTING)
        m_state = STATE_SUCCEEDED;
}

void CProgramConvert::OnProtocolManagerReady()
{
    // A drained queue says only that a run is over; the state tells which run it was and how it
    // went.
    switch (m_state) {
    case STATE_SYNC:
        ConvertStep();
        break;
    case STATE_SUCCEEDED:
        Finish("Conversion completed sucessfully.");
        break;
    case STATE_CANCELLED:
        Finish("Conversion cancelled.");
        break;
    case STATE_CONVERTING:
        // The queue ran empty before every program was converted.
        Fail("Not every program could be converted.");
        break;
    default:
        break;
    }
}

void CProgramConvert::OnProductDisconnected()
{
    // Ends the job while the feature still exists, since the host deletes it after this call.
    if (m_state != STATE_IDLE)
        Fail("The instrument was disconnected.");
}

void CProgramConvert::OnProtocolManagerError(const SErrorRecord& error)
{
    if (m_state != STATE_IDLE)
        Fail(error.message);
}

} // namespace Kestor::FileManager::Feature
