/*
 * Represents files on the computer, with their stream and parsed header opened on first use and
 * then kept. Between uses a stream is suspended, which frees the file handle but keeps the header,
 * so large collections do not hold every file open. The checksum is tested either at opening or
 * later through the CRC hook, and m_verified remembers a success. CLocalFilePtr counts references
 * inside the file object, and CLocalFileCollection gathers, filters and sorts such handles.
 */
#include "kestor/filemanager/local_file.h"

#include "kestor/base/file_system.h"
#include "kestor/filestream/backup_tools.h"
#include "kestor/filestream/container_streams.h"
#include "kestor/filestream/file_convert.h"
#include "kestor/filestream/file_streams.h"
#include "kestor/filestream/stream_errors.h"
#include "kestor/product/product_base.h"
#include "kestor/product/product_registry.h"

#include <wx/app.h>

#include <algorithm>

namespace Kestor::FileManager {

using namespace Kestor::FileStream;

CLocalFile::CLocalFile(const wxString& path) : Kestor::FileSystem::CFile(path) {}

CLocalFile::~CLocalFile()
{
    Close();
}

CLocalFilePtr CLocalFile::Create(const wxString& path)
{
    return CLocalFilePtr(new CLocalFile(path));
}

CLocalFilePtr CLocalFile::GetNull()
{
    // Shared by all callers and never freed, so handles destroyed late at program end can still
    // lower its count.
    static CLocalFile* null = [] {
        auto* file = new CLocalFile(wxString());
        file->m_references = 1; // never reaches 0 through handles
        return file;
    }();
    return CLocalFilePtr(null);
}

// Replaces header and result with new ones. A failed opening still leaves a header object, so
// GetMetaData has something to return, but sets neither the hook nor m_verified.
void CLocalFile::Open(bool lazy)
{
    m_errorText = "No error";
    m_meta = std::make_unique<CMetaData>();
    IConvert* converter = &IConvert::GetDefault();
    if (Kestor::Product::CProductBase* product = Kestor::Product::GetCurrentProduct())
        converter = &product->GetConverter();
    Kestor::Stream::IInput* input = nullptr;
    m_result = static_cast<std::int32_t>(OpenFileStream(CopyPath(GetFullPath()), input, m_meta.get(), *converter,
                                                        lazy ? 1 : 0, &m_systemError));
    // The file object takes ownership only of a stream of the expected class; another kind is
    // deleted here, since nothing else would hold it.
    m_stream.reset(dynamic_cast<CVeskFileInputStreamBase*>(input));
    if (input && !m_stream)
        delete input;
    // A date given through SetDate wins over what opening put into the header.
    if (m_date.IsValid())
        m_meta->SetDateTime(m_date.GetValue().GetValue());
    if (m_result != 0) {
        m_errorText = StreamErrorText(static_cast<std::uint32_t>(m_result));
        return;
    }
    if (lazy) {
        // The file puts itself in front of the existing hook, so that a later checksum request
        // reaches ComputeCRC, which can resume the suspended file before passing the request on.
        m_chained = m_meta->GetCRCHook();
        m_meta->SetCRCHook(this);
    } else {
        m_verified = true;
        m_chained = nullptr;
    }
}

CMetaData* CLocalFile::GetMetaData(std::int32_t* result)
{
    // Only the first call touches the disk; the handle is released at once and later calls use the
    // cached header. The pointer is valid until Close or a reopening.
    if (!m_meta) {
        Open(true);
        Suspend();
    }
    if (result)
        *result = m_result;
    return m_meta.get();
}

std::int32_t CLocalFile::ResumeCheck()
{
    // A recorded failure is not retried here; it stays until the file is opened anew.
    if (!m_stream || m_stream->IsOpen() || m_result != 0)
        return m_result;
    m_result = static_cast<std::int32_t>(m_stream->Resume());
    m_systemError = m_stream->GetFile().GetSystemError();
    if (m_result != 0)
        m_errorText = StreamErrorText(static_cast<std::uint32_t>(m_result));
    return m_result;
}

CVeskFileInputStreamBase* CLocalFile::GetStream(std::int32_t* result, bool lazy)
{
    // A stream opened lazily and not yet verified does not satisfy a caller who wants the checksum
    // tested, so it is reopened with the test. This invalidates earlier stream and header
    // pointers.
    if (!m_stream || (!m_verified && !lazy)) {
        Close();
        Open(lazy);
    }
    const std::int32_t code = ResumeCheck();
    if (result)
        *result = code;
    // The stream stays owned by this object and is left open on success; callers suspend it when
    // done.
    return m_stream.get();
}

bool CLocalFile::IsInstrumentFile(std::int32_t* result)
{
    std::int32_t code = 0;
    const CVeskFileInputStreamBase* stream = GetStream(&code, true);
    const bool instrument = code == 0 && stream && IsInstrumentStreamType(stream->GetStreamType());
    Suspend();
    if (result)
        *result = code;
    return instrument;
}

// Goes from cheap to costly: header, kind of stream, then the checksum over the content. Each step
// relies on the one before, and the file is suspended again at the end.
CLocalFile::EWhole CLocalFile::CheckWhole()
{
    std::int32_t result = 0;
    if (!GetMetaData(&result) || result != 0)
        return WHOLE_NO_HEADER;
    if (!IsInstrumentFile())
        return WHOLE_NO_CONTAINER;
    GetStream(&result, false);
    Suspend();
    if (result == STREAM_CHECKSUM_ERROR)
        return WHOLE_DAMAGED;
    return result == 0 ? WHOLE : WHOLE_UNREADABLE;
}

int CLocalFile::DiskFailure()
{
    Suspend();
    // An error recorded while opening or resuming is used first; only without one is the whole
    // file read to find out whether the disk is at fault.
    return m_systemError != 0 ? m_systemError : Util::ReadThroughError(GetFullPath());
}

wxString CLocalFile::ReceivedCopyProblem(int& diskError)
{
    diskError = 0;
    const EWhole whole = CheckWhole();
    if (whole == WHOLE)
        return wxString();
    diskError = DiskFailure();
    // A disk error also returns an empty text, so callers must look at diskError before they take
    // an empty text to mean a whole file.
    if (diskError != 0)
        return wxString();
    return whole == WHOLE_DAMAGED
               ? wxString("is damaged: its content does not match the checksum of its header")
           : whole == WHOLE_NO_CONTAINER ? wxString("is not an instrument file")
                                         : "cannot be read: " + GetErrorText();
}

bool CLocalFile::IsInstrumentStreamType(int type)
{
    return type == 1 || type == 2;
}

void CLocalFile::Suspend()
{
    if (m_stream && m_stream->IsOpen())
        m_stream->Suspend();
}

void CLocalFile::Close()
{
    Suspend();
    // The stream was opened with a pointer to the header, so it goes first. The chained hook came
    // from that header and is dropped with it.
    m_stream.reset();
    m_meta.reset();
    m_chained = nullptr;
}

void CLocalFile::SetDate(const wxDateTime& date)
{
    // Kept apart from the header so that it survives Close and is applied again by the next Open.
    m_date = date;
    if (m_meta && m_date.IsValid())
        m_meta->SetDateTime(m_date.GetValue().GetValue());
}

wxDateTime CLocalFile::GetDate() const
{
    return m_date.IsValid() ? m_date : Kestor::FileSystem::GetModificationTime(GetFullPath());
}

wxString CLocalFile::GetOpenErrorText() const
{
    wxString text = "Unable to open file " + GetFullName() + ": " + m_errorText;
    if (m_result == Kestor::FileStream::STREAM_VERSION_ERROR) {
        // There may be no application object, for example in a tool without one, so a fixed name
        // stands by.
        const wxString program = wxTheApp ? wxTheApp->GetAppDisplayName() : wxString("Vesk Sample Editor");
        text += "\n\nPlease make sure that you are running the latest version of " + program +
                ", and try again.\n\nSoftware updates are found on the Vesk Keyboards website.";
    }
    return text;
}

std::int32_t CLocalFile::ComputeCRC(std::uint32_t& crc)
{
    // The file is left as it was found: open for a caller in the middle of reading, suspended
    // otherwise.
    const bool wasOpen = m_stream && m_stream->IsOpen();
    if (ResumeCheck() != 0)
        return m_result;
    m_result = m_chained ? m_chained->ComputeCRC(crc) : 0;
    // Spares a later GetStream without lazy from reopening the file for the same test.
    if (m_result == 0)
        m_verified = true;
    if (!wasOpen)
        Suspend();
    return m_result;
}

bool CLocalFile::Remove()
{
    // Windows normally refuses to delete a file that is held open. The state is reset too, so a
    // new file at this path does not count as verified.
    Close();
    m_result = 1;
    m_errorText = "No error";
    m_verified = false;
    return Kestor::FileSystem::CFile::Remove();
}

CLocalFilePtr::CLocalFilePtr(CLocalFile* file) : m_file(file)
{
    // The pointer is used without a test; for "no file" pass the object behind GetNull, not null.
    ++m_file->m_references;
}

CLocalFilePtr::CLocalFilePtr(const CLocalFilePtr& other) : CLocalFilePtr(other.m_file) {}

CLocalFilePtr& CLocalFilePtr::operator=(const CLocalFilePtr& other)
{
    CLocalFile* old = m_file;
    // The new file is counted before the old one is released. In a self-assignment with one
    // reference the count goes 1, 2, 1; the other order would reach 0 and delete the file in use.
    ++other.m_file->m_references;
    m_file = other.m_file;
    if (--old->m_references == 0)
        delete old;
    return *this;
}

CLocalFilePtr::~CLocalFilePtr()
{
    if (--m_file->m_references == 0)
        delete m_file;
}

void CLocalFileCollection::AddFile(const wxString& path)
{
    m_files.push_back(CLocalFile::Create(path));
}

void CLocalFileCollection::AddFiles(const wxArrayString& paths)
{
    for (const wxString& path : paths)
        AddFile(path);
}

void CLocalFileCollection::SetFiles(const wxArrayString& paths)
{
    m_files.clear();
    ResetFlags();
    AddFiles(paths);
}

void CLocalFileCollection::AddFolder(const wxString& path, int mode)
{
    m_fromFolder = true;
    Kestor::FileSystem::CFileCollection scan;
    // Any mode other than 1 takes the whole tree.
    scan.AddFolder(path, mode == 1 ? Kestor::FileSystem::CFileCollection::FOLDER_ONE_LEVEL
                                   : Kestor::FileSystem::CFileCollection::FOLDER_TREE);
    for (std::size_t i = 0; i < scan.Size(); ++i)
        AddFile(scan.At(i).GetFullPath());
    // Filters the whole collection, so clutter files added earlier are removed as well.
    RemoveSystemFiles();
}

void CLocalFileCollection::AddPaths(const wxArrayString& paths)
{
    for (const wxString& path : paths) {
        // Folders are added with all their subfolders; a path that is neither folder nor file is
        // skipped without a message.
        if (wxFileName::DirExists(path))
            AddFolder(path, 0);
        else if (wxFileName::FileExists(path))
            AddFile(path);
    }
}

CLocalFileCollection* CLocalFileCollection::CreateFromPaths(const wxArrayString& paths)
{
    // The caller owns the returned collection and has to delete it.
    auto* collection = new CLocalFileCollection;
    collection->AddPaths(paths);
    return collection;
}

void CLocalFileCollection::RemoveSystemFiles()
{
    std::erase_if(m_files,
                  [](const CLocalFilePtr& f) { return Kestor::FileSystem::IsClutterFile(f->GetFullName()); });
}

bool CLocalFileCollection::Contains(const CLocalFilePtr& file) const
{
    const wxString path = file->GetFullPath();
    // Compares path texts, so one file reached by two spellings counts as two.
    return std::any_of(m_files.begin(), m_files.end(),
                       [&](const CLocalFilePtr& f) { return f->GetFullPath() == path; });
}

void CLocalFileCollection::GetPaths(wxArrayString& paths) const
{
    paths.Clear();
    for (const CLocalFilePtr& f : m_files)
        paths.Add(f->GetFullPath());
}

wxFileName CLocalFileCollection::GetCommonFolder() const
{
    if (m_files.empty())
        return wxFileName(wxString());
    Kestor::FileSystem::CFileCollection paths;
    for (const CLocalFilePtr& f : m_files)
        paths.AddPath(f->GetFullPath());
    return paths.GetCommonFolder();
}

void CLocalFileCollection::Sort(int order)
{
    auto nameLess = [](const CLocalFilePtr& a, const CLocalFilePtr& b) {
        // Compares the UTF-8 bytes, which gives the same order under every locale and puts
        // capitals first: "Zoo" comes before "apple".
        return a->GetName().utf8_string() < b->GetName().utf8_string();
    };
    if (order == 1) {
        std::sort(m_files.begin(), m_files.end(), nameLess);
        return;
    }
    std::sort(m_files.begin(), m_files.end(), [&](const CLocalFilePtr& a, const CLocalFilePtr& b) {
        // The first comparison that involves a file may open it to read its header; after that the
        // cached one is used.
        const CMetaData* ma = a->GetMetaData();
        const CMetaData* mb = b->GetMetaData();
        // As unsigned numbers, a bank or location of -1 becomes 4294967295 and sorts behind all
        // real ones.
        const auto ba = static_cast<std::uint32_t>(ma->GetBank());
        const auto bb = static_cast<std::uint32_t>(mb->GetBank());
        if (ba != bb)
            return ba < bb;
        const auto la = static_cast<std::uint32_t>(ma->GetLocation());
        const auto lb = static_cast<std::uint32_t>(mb->GetLocation());
        if (la != lb)
            return la < lb;
        return nameLess(a, b);
    });
}

bool CLocalFileCollection::IsSingleType() const
{
    // An empty collection counts as a single type: the loop does not run, so front() is not called
    // either.
    for (const CLocalFilePtr& file : m_files)
        if (file->GetExt() != m_files.front()->GetExt())
            return false;
    return true;
}

} // namespace Kestor::FileManager
