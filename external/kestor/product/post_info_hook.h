// A hook through which an instrument model adjusts what the instrument reports
// about a partition, each time the file manager has stored a new partition
// information record.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <memory>

namespace Kestor::FileManager {

// The part of a partition information record a hook may change.
class IPartitionInfoEdit {
public:
    virtual ~IPartitionInfoEdit() = default;
    // Replaces the name the instrument reported for a bank.
    virtual void SetBankName(uint32_t bank, const wxString& name) = 0;
};

class IPostInfoHook {
public:
    virtual ~IPostInfoHook() = default;
    virtual void OnPartitionInfo(IPartitionInfoEdit& info) = 0;
};

// Implemented by the partition list the file manager hands to
// OrderPartitions, next to Kestor::Product::IPartitionSource. The file manager
// keeps only a weak reference to the hook: once the model that made it is
// gone the hook is never called again, and an empty reference unregisters it.
class IPostInfoHookHost {
public:
    virtual ~IPostInfoHookHost() = default;
    virtual void SetPostInfoHook(uint32_t partitionIndex, std::weak_ptr<IPostInfoHook> hook) const = 0;
};

} // namespace Kestor::FileManager
