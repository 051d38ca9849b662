/*
 * Reads and writes the fixed-size name of a dependency record and decides, by status, partition
 * and then location or name, what the record points at.
 */
#include "kestor/features/dependency_links.h"

#include "kestor/filemanager/dependencies.h"
#include "kestor/filemanager/partition.h"

#include <cstring>

namespace Kestor::FileManager::Feature {

namespace {

enum : std::int32_t { STATUS_NONE = 3 };

} // namespace

wxString DependencyName(const SDepSpec& record)
{
    std::size_t n = 0;
    // The size bounds the scan, so a field filled to its end without a closing zero is read
    // correctly.
    while (n < sizeof record.name && record.name[n] != 0)
        ++n;
    return wxString(record.name, wxConvISO8859_1, n);
}

bool SetDependencyName(SDepSpec& record, const wxString& name)
{
    const wxCharBuffer bytes = name.mb_str(wxConvISO8859_1);
    if (!bytes.data() || (bytes.length() == 0 && !name.empty()))
        return false;
    // One byte stays free for the closing zero, and the memset clears what a longer old name left.
    const std::size_t n = std::min(bytes.length(), sizeof record.name - 1);
    std::memset(record.name, 0, sizeof record.name);
    std::memcpy(record.name, bytes.data(), n);
    return true;
}

bool RefersTo(const SDepSpec& record, const SFileLocation& sound, const wxString& soundName)
{
    if (record.status == STATUS_NONE || record.partition != sound.partition)
        return false;
    // A record with a location is matched by it alone; the name is ignored.
    if (record.hasLocation == 1)
        return record.bank == sound.bank && record.location == sound.location;
    return DependencyName(record) == soundName;
}

bool IsDependencySatisfied(ICommandEx& command, const SDepSpec& record)
{
    return record.status == STATUS_NONE || Util::CDepView(command, record, wxString(), wxString()).FindTarget();
}

} // namespace Kestor::FileManager::Feature
