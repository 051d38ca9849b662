// The options record of the protocol manager, copied by the file manager:
// whether file names are unique within a partition (overwritten at each
// connection from the model), the cache flag, the cache folder and its size
// limit in MiB. The main frame passes {false, false, "", 1024}.
#pragma once

#include "kestor/filemanager/file_manager.h"

namespace Kestor::ProtocolManager {

using CManagerOptions = Kestor::FileManager::SCacheSettings;

} // namespace Kestor::ProtocolManager
