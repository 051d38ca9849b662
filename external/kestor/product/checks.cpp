/*
 * Tests a partition's files and supplies the warning to show when a test fails. CCheckList::Run
 * calls the checks in list order and copies the message and code of the first one that fails. Some
 * checks keep state: the status check rewrites its message for the file it met, and the pedal
 * check changes the files themselves, so the order in the list matters.
 */
#include "kestor/product/checks.h"

#include "kestor/product/file_spec.h"

using Kestor::FileStream::CTag;

namespace Kestor::Product {

namespace {

wxString DownloadAdvice()
{
    // The address is read when a check is constructed, so a later SetMakerWebAddress does not
    // change messages already built.
    return L"\nPlease download apropriate content from " + GetMakerWebAddress() +
           L" and download it to your Vesk unit.";
}

} // namespace

// The noun is passed in the singular, since the message adds the "s".
CCheckFileCnt::CCheckFileCnt(const wxString& noun, uint32_t count)
    : CCheck(1, wxString::Format(L"Warning: This partition does not contain %u %ss.", count, noun) +
                    DownloadAdvice()),
      m_noun(noun), m_count(count)
{
}

bool CCheckFileCnt::Check(IContentPartition& partition)
{
    return partition.GetFileCount() == m_count;
}

CCheckFileCntNonZero::CCheckFileCntNonZero(const wxString& noun)
    : CCheck(2, L"Warning: This partition does not contain any " + noun + L"s." + DownloadAdvice())
{
}

bool CCheckFileCntNonZero::Check(IContentPartition& partition)
{
    return partition.GetFileCount() > 0;
}

// Code 0 is also the initial code of CCheckList, so the result of Run, not the code, tells whether
// a check failed.
CCheckFileStatus::CCheckFileStatus(const wxString& noun)
    : CCheck(0, L"Warning: One or more " + noun +
                    L"s seem to be broken.\nPlease delete the broken sounds and restart your Vesk unit."),
      m_noun(noun)
{
}

bool CCheckFileStatus::CheckFile(IContentFile& file)
{
    const uint32_t status = file.GetStatus();
    if (status == 0)
        return true;
    // The message has to be set before returning false, because Run reads it right after the
    // failure.
    if (status == 2)
        m_message = L"Warning: One or more " + m_noun + L"s are broken.\nPlease delete the broken " + m_noun +
                    L"s and restart your Vesk unit.";
    else if (status == 3 || status == 4)
        m_message = L"Warning: One or more " + m_noun + L"s are not supported.\nPlease replace those " +
                    m_noun + L"s, or upgrade the OS in your Vesk unit.";
    else
        m_message = L"Warning: One or more " + m_noun + L"s seem to be broken.\nPlease delete the broken " +
                    m_noun + L"s and restart your Vesk unit.";
    return false;
}

bool CCheckFileStatus::Check(IContentPartition& partition)
{
    for (uint32_t i = 0; i < partition.GetFileCount(); ++i)
        if (!CheckFile(partition.GetFile(i)))
            return false;
    return true;
}

CCheckFileVersion::CCheckFileVersion(uint32_t minVersion, const wxString& message)
    : CCheck(3, message), m_minVersion(minVersion)
{
}

bool CCheckFileVersion::CheckFile(IContentFile& file)
{
    // A file that states no version reads as 0xFFFFFFFF and so passes whatever the minimum is.
    return file.GetVersion() >= m_minVersion;
}

bool CCheckFileVersion::Check(IContentPartition& partition)
{
    for (uint32_t i = 0; i < partition.GetFileCount(); ++i)
        if (!CheckFile(partition.GetFile(i)))
            return false;
    return true;
}

CCheckOldPedalSounds::CCheckOldPedalSounds() : CCheck(4, L"No error message will be printed for this check")
{
}

bool CCheckOldPedalSounds::CheckFile(IContentFile& file)
{
    if (file.GetTypeTag() == GetPianoTypeTag() && file.GetStatus() != 0) {
        // Kept for Check, which hands this status on to the other piano files.
        m_status = static_cast<int32_t>(file.GetStatus());
        return false;
    }
    return true;
}

bool CCheckOldPedalSounds::Check(IContentPartition& partition)
{
    bool found = false;
    // The search stops at the first bad file, as a further CheckFile call could overwrite
    // m_status.
    for (uint32_t i = 0; i < partition.GetFileCount() && !found; ++i)
        found = !CheckFile(partition.GetFile(i));
    if (!found)
        return true;
    const CTag& piano = GetPianoTypeTag();
    // A second pass from index 0 also reaches the good files before the bad one: piano statuses 0,
    // 3, 5 all become 3.
    for (uint32_t i = 0; i < partition.GetFileCount(); ++i) {
        IContentFile& file = partition.GetFile(i);
        if (file.GetTypeTag() == piano)
            file.SetStatus(static_cast<uint32_t>(m_status));
    }
    return true;
}

bool CCheckList::Run(IContentPartition& partition)
{
    for (std::size_t i = 0; i < GetCount(); ++i) {
        CCheck& check = (*this)[i];
        if (!check.Check(partition)) {
            // Read only after Check has run, since a check may word its message during the run.
            m_message = check.GetMessage();
            m_resultCode = check.GetResultCode();
            return false;
        }
    }
    return true;
}

} // namespace Kestor::Product
