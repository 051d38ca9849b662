#include "kestor/filemanager/sound_names.h"

namespace Kestor::FileManager {

CSoundNameRegistry& CSoundNameRegistry::Get()
{
    static CSoundNameRegistry registry;
    return registry;
}

bool CSoundNameRegistry::GetKind(const wxString& partitionName, std::int32_t& kind)
{
    if (partitionName == "Piano") {
        kind = 0;
        return true;
    }
    if (partitionName == "Samp Lib") {
        kind = 1;
        return true;
    }
    return false;
}

std::int32_t CSoundNameRegistry::Hash(const std::string& name)
{
    // MurmurHash2 with each 4-byte block read big-endian.
    constexpr std::uint32_t m = 0x5bd1e995u;
    const auto* data = reinterpret_cast<const unsigned char*>(name.data());
    std::size_t len = name.size();
    std::uint32_t h = static_cast<std::uint32_t>(len);
    while (len >= 4) {
        std::uint32_t k = static_cast<std::uint32_t>(data[0]) << 24 | static_cast<std::uint32_t>(data[1]) << 16 |
                          static_cast<std::uint32_t>(data[2]) << 8 | data[3];
        k *= m;
        k ^= k >> 24;
        k *= m;
        h *= m;
        h ^= k;
        data += 4;
        len -= 4;
    }
    switch (len) {
    case 3:
        h ^= static_cast<std::uint32_t>(data[2]) << 16;
        [[fallthrough]];
    case 2:
        h ^= static_cast<std::uint32_t>(data[1]) << 8;
        [[fallthrough]];
    case 1:
        h ^= data[0];
        h *= m;
    }
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return static_cast<std::int32_t>(h == 0 ? 1 : h);
}

bool CSoundNameRegistry::Contains(std::int32_t kind, const std::string& name) const
{
    return (kind == 0 || kind == 1) && m_names[kind].count(Hash(name)) != 0;
}

std::string CSoundNameRegistry::GetName(std::int32_t kind, std::int32_t hash) const
{
    if (kind != 0 && kind != 1)
        return {};
    auto it = m_names[kind].find(hash);
    return it == m_names[kind].end() ? std::string() : it->second;
}

void CSoundNameRegistry::AddName(std::int32_t kind, const wxString& name)
{
    if (kind != 0 && kind != 1)
        return;
    const wxCharBuffer converted = name.mb_str(wxConvLibc);
    const std::string text = converted.data() ? converted.data() : "";
    m_names[kind].emplace(Hash(text), text);
}

} // namespace Kestor::FileManager
