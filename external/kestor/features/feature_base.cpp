#include "kestor/features/feature_base.h"

namespace Kestor::ProtocolManager {

wxString MakeBackupArchiveName(const wxString& extension, const wxDateTime& date)
{
    return "Backup " + date.Format("%Y-%m-%d") + "." + extension;
}

} // namespace Kestor::ProtocolManager

namespace Kestor::FileManager::Feature {

namespace {
FeatureMaker s_makers[7] = {};

int SlotOf(std::int32_t bit)
{
    for (int slot = 1; slot < 7; ++slot)
        if (bit == (1 << slot))
            return slot;
    return -1;
}
} // namespace

void RegisterFeatureMaker(std::int32_t bit, FeatureMaker maker)
{
    if (const int slot = SlotOf(bit); slot > 0)
        s_makers[slot] = maker;
}

FeatureMaker GetFeatureMaker(std::int32_t bit)
{
    const int slot = SlotOf(bit);
    return slot > 0 ? s_makers[slot] : nullptr;
}

} // namespace Kestor::FileManager::Feature
