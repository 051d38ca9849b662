// The admission rules of downloads, moves and swaps: the target partition
// must take the file's type and version, and in bank-bound partitions a file
// stays in its own bank. Every check only reads and answers, with a message
// that tells the user which partition or bank a refused file belongs in.
#pragma once

#include "kestor/filemanager/command.h"
#include "kestor/filestream/type_tag.h"

namespace Kestor::Product {
class SPartition;
}

namespace Kestor::FileManager::Util {

class CDownloadCheck {
public:
    explicit CDownloadCheck(ICommandEx& command) : m_command(command) {}

    // The admission check of a download: 0, or 7, 8, 9, 11 or 18 with the message.
    std::uint32_t CheckFiles(const SFileLocation& target, const CLocalFileCollection& files, wxString& message);
    // True when the partition takes every file's extension; else the message
    // of the first refused file.
    bool CheckFileTypes(std::int32_t partition, const CLocalFileCollection& files, wxString& message);
    // The bank rule of moves and swaps.
    bool CheckMove(const LocationList& sources, const LocationList& targets, wxString& message);
    bool CheckCopy() const { return true; }
    // Bank -2 becomes -1; in a bank-bound partition a location without a
    // slot loses its bank too.
    SFileLocation NormalizeTarget(const SFileLocation& location);
    void MakeExtensionMessage(std::int32_t partition, const wxString& extension, const wxString& name,
                              wxString& message);
    void MakeTypeMessage(std::int32_t partition, const Kestor::FileStream::CTag& tag, const wxString& name,
                         wxString& message);
    void MakeVersionMessage(std::int32_t partition, const wxString& extension, std::uint32_t version,
                            const wxString& name, wxString& message);
    bool IsExtensionAccepted(std::int32_t partition, const wxString& extension);
    bool IsTypeTagAccepted(std::int32_t partition, const Kestor::FileStream::CTag& tag);

private:
    Kestor::Product::SPartition* ModelPartition(std::int32_t partition) const;
    bool IsHidden(std::int32_t partition) const;

    ICommandEx& m_command;
};

} // namespace Kestor::FileManager::Util
