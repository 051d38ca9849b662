// The librarian's rules for file names and its helpers for local files:
// names cut of the "#" suffixes the librarian adds on the computer, names
// filtered to the instrument's plain characters or checked against its name
// rules before a rename, unique names in the instrument's 16-character form,
// free paths for received files, the warning about names outside 7-bit
// ASCII, the descriptions of a collection's file types, a file's stored bank
// and slot rewritten, and the dialog in which the user picks files to
// download. The path-level helpers shared with the instrument models
// (StripNameSuffix, MakeNamesUnique, IGetUniqueName) live with the file
// streams. GUI thread only.
#pragma once

#include "kestor/filemanager/command.h"
#include "kestor/filemanager/local_file.h"
#include "kestor/filestream/backup_tools.h"

namespace Kestor::FileManager {

class CPartition;

namespace Util {

// The 64 characters an instrument with plain names accepts.
extern const wchar_t* const PLAIN_CHARACTERS;

// True when every character is below 128.
bool IsSevenBit(const wxString& text);
// True when the name holds a "#".
bool HasNameSuffix(const wxString& name);
// Every character outside the plain set becomes "-"; the length stays.
wxString FilterNameCharacters(const wxString& name);

// Names taken by the files of a collection (their names without extension,
// "#" suffixes stripped). The collection is not owned.
class CNameCheck : public IGetUniqueName {
public:
    explicit CNameCheck(const CLocalFileCollection& files) : m_files(files) {}
    bool IsNameTaken(const wxString& candidate) override;

private:
    const CLocalFileCollection& m_files;
};

// The extension of a remote file's type in its partition ("bin" when the
// model knows none).
wxString FileTypeExtension(std::int32_t partition, const Kestor::Protocol::FileTransfer::CFile& file);
// The name an uploaded file gets on the computer: one path component, the
// instrument's name made folder-safe ("Unnamed" for none) with the extension
// of its type.
wxString LocalFileName(std::int32_t partition, const Kestor::Protocol::FileTransfer::CFile& file);

// The path itself when no file is there; else the name with "#1", "#2", ...
// (or the number after its last "#" raised) until no file is there.
wxString MakeUniquePath(const wxString& path);

// Warns (OK / Cancel, "File Name Warning") about files whose names hold
// characters of 128 and above; false when the user cancels. True at once
// when no name does.
bool CheckNameCharacters(const CLocalFileCollection& files);
// The text of that warning for those paths (one or more).
wxString NameCharactersWarning(const wxArrayString& paths);

// The model's descriptions of the files' types, the first file's first, each
// further one once ("Sample Library, Program").
wxString GetExtensionList(const CLocalFileCollection& files);

// The type word of the file's CVBP header; false when it has none.
bool GetStreamType(const CLocalFilePtr& file, std::uint32_t& type);

// Rewrites the local file's stored bank and slot (nothing when they are
// already those): a stream result code (0 success), or 5 when the new file
// could not take the place of the old one (which then stays as it was).
// lazy: the file's checksum is checked when the stream is opened (0) or
// when the copy reads it (1).
std::uint32_t CreateTempCopy(const CLocalFilePtr& file, std::int32_t bank, std::int32_t slot, int lazy);

// The result of a name check: 0, or 5 (the rule broken) / 6 (a file of that
// name exists where names are unique) with the message.
struct SNameCheck {
    std::uint32_t result = 0;
    wxString text;
};
// The instrument's rules for a name in the partition: no longer than the
// partition's longest name (when it reports one) nor than the protocol's
// texts, no control characters, only characters of 8-bit text (what the
// protocol carries), only the plain characters where the partition's names
// are plain.
SNameCheck CheckNameRules(const CPartition& partition, const wxString& name);
// The name a file takes in a rename: not empty, the rules above, and in a
// partition with unique names no other file of that name (the file at self
// may keep its own).
SNameCheck CheckFileName(const CPartition& partition, const wxString& name, const SFileLocation& self);

// The file dialog of a download into the partition: the model's file filter
// (bundle flag 0) or bundle filter, title "Sound Download" (or the bundle
// filter's description + " Download" with bundle flag 1), starting in the
// command's upload folder; on OK the collection holds the chosen files.
// True when the user confirmed.
bool SelectFilesToDownload(ICommandEx& command, std::int32_t partition, CLocalFileCollection& files,
                           int bundle, bool multiple);

} // namespace Util
} // namespace Kestor::FileManager
