/*
 * Supplies the product model tests with capability records, text forms of partitions, and
 * instrument files cut down to one line of three numbers. A test lays out files with Write or
 * Touch, lets the code under test work on them through the CTextFileTools overrides, and then
 * looks at the result with Read or ListFiles. The overrides share that one line format, so what
 * SetLocation writes is what GetLocation later reads. Optional callbacks let a test step in just
 * before a file is touched.
 */
#include "model_fakes.h"

#include "kestor/product/partition.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>

namespace ModelsTest {

namespace fs = std::filesystem;

SCaps Caps(int32_t productId, uint32_t os, uint32_t build, uint32_t fileTransfer, uint32_t hardware)
{
    SCaps caps;
    caps.productId = productId;
    caps.osVersion = os;
    caps.buildNumber = build;
    caps.fileTransferVersion = fileTransfer;
    caps.hardwareValue = hardware;
    return caps;
}

namespace {

std::string Bound(int32_t value)
{
    return value == -1 ? "*" : std::to_string(value);
}

} // namespace

std::vector<std::string> DescribePartitions(const Kestor::Product::CProductBase& model)
{
    std::vector<std::string> lines;
    for (const auto& [name, partition] : model.GetPartitionMap()) {
        std::string line = name.ToStdString() + "|" + std::to_string(partition->GetType()) + "|" +
                           partition->GetItemNoun().ToStdString() + "|";
        const auto& specs = partition->m_fileSpecs;
        for (std::size_t i = 0; i < specs.GetCount(); ++i) {
            if (i)
                line += ",";
            line += specs[i].GetExtension().ToStdString();
            // The window is added when at least one end is set. A spec with 0 and 299 gives
            // "vsmp:0-299", while one with -1 at both ends stays a bare "vsi".
            if (specs[i].GetMinVersion() != -1 || specs[i].GetMaxVersion() != -1)
                line += ":" + Bound(specs[i].GetMinVersion()) + "-" + Bound(specs[i].GetMaxVersion());
        }
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> SlotTexts(const Kestor::Product::SPartition& partition)
{
    std::vector<std::string> texts;
    const auto& naming = partition.GetNaming();
    for (uint32_t i = 0; i < naming.slotCount; ++i)
        texts.push_back(naming.GetSlotText(i).ToStdString());
    return texts;
}

std::vector<std::string> CategoryNames(const Kestor::Product::SPartition& partition)
{
    std::vector<std::string> names;
    for (const auto& item : partition.GetCategoryList())
        names.push_back(item.name.ToStdString());
    return names;
}

void CTextFileTools::Write(const fs::path& path, int32_t bank, int32_t location, int32_t streamType)
{
    std::ofstream(path) << bank << ' ' << location << ' ' << streamType << '\n';
}

bool CTextFileTools::Read(const fs::path& path, int32_t& bank, int32_t& location, int32_t& streamType)
{
    std::ifstream in(path);
    // The chain stops at the first number it can't read, so false may leave some outputs set and
    // others as they were. Use them only after true.
    return static_cast<bool>(in >> bank >> location >> streamType);
}

bool CTextFileTools::GetLocation(const wxString& path, int32_t& bank, int32_t& location)
{
    // The callback runs before the file is opened, so a test can change or remove the file here
    // and the read below sees it.
    if (onGetLocation)
        onGetLocation(path.utf8_string());
    int32_t type = 0;
    return Read(fs::path(path.utf8_string()), bank, location, type);
}

bool CTextFileTools::GetStreamType(const wxString& path, uint32_t& type)
{
    int32_t bank = 0, location = 0, streamType = 0;
    // A negative stream type counts as none: the call fails and type keeps its value, instead of
    // -1 turning into 4294967295.
    if (!Read(fs::path(path.utf8_string()), bank, location, streamType) || streamType < 0)
        return false;
    type = static_cast<uint32_t>(streamType);
    return true;
}

int CTextFileTools::ReadThroughError(const wxString& path)
{
    std::FILE* file = std::fopen(path.utf8_string().c_str(), "rb");
    if (!file)
        return errno;
    std::fclose(file);
    return 0;
}

uint32_t CTextFileTools::SetLocation(const wxString& path, int32_t bank, int32_t location, int& diskError)
{
    if (onSetLocation)
        onSetLocation(path.utf8_string());
    diskError = 0;
    int32_t oldBank = 0, oldLocation = 0, streamType = 0;
    const fs::path file(path.utf8_string());
    // A file that opens but holds no valid line also ends here, with result 5 and diskError 0.
    if (!Read(file, oldBank, oldLocation, streamType)) {
        diskError = ReadThroughError(path);
        return 5;
    }
    // Writing replaces the whole line, so the stream type read above is passed back in to survive
    // the move.
    Write(file, bank, location, streamType);
    return 0;
}

bool CTextFileTools::MakeNamesUnique(const wxString&, const wxString& subFolder,
                                     std::vector<Kestor::Product::SArchiveRename>&, wxString& failure,
                                     int& diskError)
{
    // Nothing is renamed: the call is logged by its subfolder, and uniqueResult decides the
    // answer.
    uniqueCalls.push_back(subFolder.ToStdString());
    failure.clear();
    diskError = 0;
    return uniqueResult;
}

std::vector<std::string> ListFiles(const fs::path& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), folder).generic_string());
    // Directory iteration has no fixed order, so sorting is what makes the list comparable.
    std::sort(files.begin(), files.end());
    return files;
}

void Touch(const fs::path& path, const std::string& content)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << content;
}

} // namespace ModelsTest
