// The admission rules of downloads, moves and swaps: the target partition
// must take the file's type and version, the connected model may refuse
// particular files, and in bank-bound partitions a file stays in its own
// bank. Every check only reads partitions and local files and answers, with
// a message that tells the user which partition or bank a refused file
// belongs in and which version would fit. GUI thread only.
#pragma once

#include "kestor/filemanager/command.h"
#include "kestor/filestream/type_tag.h"

namespace Kestor::Product {
class SPartition;
}

namespace Kestor::FileManager::Util {

class CDownloadCheck {
public:
    // The command interface (not owned) through which the partitions are read.
    explicit CDownloadCheck(ICommandEx& command) : m_command(command) {}

    // The admission check of a download: 0, or 7, 8, 9, 11 or 18 with the message.
    std::uint32_t CheckFiles(const SFileLocation& target, const CLocalFileCollection& files,
                             wxString& message);
    // True when the partition takes every file's extension; else the
    // message of the first refused file. No file is opened.
    bool CheckFileTypes(std::int32_t partition, const CLocalFileCollection& files, wxString& message);
    // The bank rule of moves and swaps (sources and targets pairwise).
    bool CheckMove(const LocationList& sources, const LocationList& targets, wxString& message);
    // Duplicating a file inside the instrument is always admitted.
    bool CheckCopy() const { return true; }
    // Bank -2 becomes -1; in a bank-bound partition a location without a
    // slot loses its bank too, so that the instrument chooses both.
    SFileLocation NormalizeTarget(const SFileLocation& location);
    // True when a partition description of the model has this bundle
    // extension; partition: the connected instrument's partition of that
    // name, 0 when it has none (left alone when there is no such description).
    bool FindBundlePartition(const wxString& extension, std::int32_t* partition = nullptr);
    // The message builders append to the message (callers pass an empty one).
    void MakeExtensionMessage(std::int32_t partition, const wxString& extension, const wxString& name,
                              wxString& message);
    void MakeTypeMessage(std::int32_t partition, const Kestor::FileStream::CTag& tag, const wxString& name,
                         wxString& message);
    // Replaces the message (left alone when no file type has the extension).
    void MakeVersionMessage(std::int32_t partition, const wxString& extension, std::uint32_t version,
                            const wxString& name, wxString& message);

    bool IsExtensionAccepted(std::int32_t partition, const wxString& extension);
    bool IsTypeTagAccepted(std::int32_t partition, const Kestor::FileStream::CTag& tag);
    // Stream types 1 and 2; otherwise "Unknown file stream type: %d".
    bool CheckStreamType(int streamType, wxString& message) const;
    // The first instrument partition of exactly that name; 0 when none.
    std::int32_t FindPartitionByName(const wxString& name);
    wxString GetPartitionName(std::int32_t partition);
    // The first partition that is not hidden and whose description takes the
    // extension (or type tag); false when none does.
    bool FindPartitionForExtension(const wxString& extension, wxString& name);
    bool FindPartitionForTypeTag(const Kestor::FileStream::CTag& tag, wxString& name);

private:
    Kestor::Product::SPartition* ModelPartition(std::int32_t partition) const;
    bool IsHidden(std::int32_t partition) const;
    // The first partition that is not hidden and whose description accepts.
    template <class TAccepts> bool FindAccepting(TAccepts accepts, wxString& name);

    ICommandEx& m_command;
};

} // namespace Kestor::FileManager::Util
