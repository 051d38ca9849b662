#include "kestor/product/view_formatter.h"

namespace Kestor::FileManager::View {

const CFormatDummy& CFormatDummy::Get()
{
    static const CFormatDummy formatter;
    return formatter;
}

} // namespace Kestor::FileManager::View
