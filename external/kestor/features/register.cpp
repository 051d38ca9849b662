/*
 * Registers a maker function for six librarian features, each under its own feature id. An id is
 * looked up before it is registered, so calling RegisterLibrarianFeatures again, or after another
 * maker was set for one of these ids, leaves the existing maker in place.
 */
#include "kestor/features/backup.h"
#include "kestor/features/bank.h"
#include "kestor/features/bundle.h"
#include "kestor/features/export.h"
#include "kestor/features/program_convert.h"
#include "kestor/features/replace.h"

namespace Kestor::FileManager::Feature {

void RegisterLibrarianFeatures()
{
    if (!GetFeatureMaker(FEATURE_BACKUP))
        RegisterFeatureMaker(FEATURE_BACKUP, &CBackup::Make);
    if (!GetFeatureMaker(FEATURE_BUNDLE))
        RegisterFeatureMaker(FEATURE_BUNDLE, &CBundle::Make);
    if (!GetFeatureMaker(FEATURE_REPLACE))
        RegisterFeatureMaker(FEATURE_REPLACE, &CReplace::Make);
    if (!GetFeatureMaker(FEATURE_EXPORT))
        RegisterFeatureMaker(FEATURE_EXPORT, &CExport::Make);
    if (!GetFeatureMaker(FEATURE_PROGRAM_CONVERT))
        RegisterFeatureMaker(FEATURE_PROGRAM_CONVERT, &CProgramConvert::Make);
    if (!GetFeatureMaker(FEATURE_BANK))
        RegisterFeatureMaker(FEATURE_BANK, &CBank::Make);
}

} // namespace Kestor::FileManager::Feature
