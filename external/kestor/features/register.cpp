#include "kestor/features/backup.h"
#include "kestor/features/bundle.h"

namespace Kestor::FileManager::Feature {

void RegisterLibrarianFeatures()
{
    if (!GetFeatureMaker(FEATURE_BACKUP))
        RegisterFeatureMaker(FEATURE_BACKUP, &CBackup::Make);
    if (!GetFeatureMaker(FEATURE_BUNDLE))
        RegisterFeatureMaker(FEATURE_BUNDLE, &CBundle::Make);
}

} // namespace Kestor::FileManager::Feature
