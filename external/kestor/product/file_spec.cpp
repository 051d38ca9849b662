/*
 * Decides whether a file's extension, type tag and version are acceptable to a partition. A
 * CFileSpec holds one combination with a version window, and CFileSpecList searches its specs in
 * order, so earlier specs win where several match. One tag may occur in several specs with
 * different windows, which is why the version searches go on after a window refuses. The functions
 * at the end supply shared tags for comparing file types.
 */
#include "kestor/product/file_spec.h"

#include "kestor/base/constants.h"

using Kestor::FileStream::CTag;

namespace Kestor::Product {

namespace {

bool TagMatches(const CTag& asked, const CFileSpec& spec)
{
    // Only the asked tag is tested as a wildcard, not the tag of the spec.
    return asked.IsWildcard() || asked == spec.GetTypeTag();
}

bool ExtensionMatches(const wxString& asked, const CFileSpec& spec)
{
    // The comparison is case-sensitive, so callers must pass the extension in the spec's spelling.
    return asked == L"*" || asked == spec.GetExtension();
}

} // namespace

CFileSpec::CFileSpec(const CTag& tag) : CFileSpec(tag.ToString(), tag) {}

CFileSpec::CFileSpec(const wxString& extension, const CTag& tag)
    : CFileSpec(extension, tag, -1, -1, wxString())
{
}

CFileSpec::CFileSpec(const wxString& extension, const CTag& tag, int32_t minVersion, int32_t maxVersion,
                     const wxString& description)
    : m_extension(extension), m_tag(tag), m_description(description), m_minVersion(minVersion),
      m_maxVersion(maxVersion)
{
}

CFileSpec* CFileSpec::Clone() const
{
    return new CFileSpec(*this);
}

bool CFileSpec::IsVersionSupported(uint32_t version) const
{
    // Without the test for -1 the cast would make the lower bound 0xFFFFFFFF and refuse nearly
    // every version.
    const bool lowerHolds = m_minVersion == -1 || version >= static_cast<uint32_t>(m_minVersion);
    if (m_maxVersion == -1)
        return lowerHolds;
    return lowerHolds && version <= static_cast<uint32_t>(m_maxVersion);
}

bool CFileSpec::operator==(const CFileSpec& other) const
{
    return m_extension == other.m_extension && m_tag == other.m_tag;
}

CFileSpec* CFileSpecSampLib::Clone() const
{
    // Without this override a clone would be a plain CFileSpec and lose the rule for files without
    // a version.
    return new CFileSpecSampLib(*this);
}

bool CFileSpecSampLib::IsVersionSupported(uint32_t version) const
{
    // A plain spec with an upper limit would refuse 0xFFFFFFFF, as it lies above any limit that
    // can be set.
    return version == 0xFFFFFFFFu || CFileSpec::IsVersionSupported(version);
}

uint32_t CFileSpecList::CheckExtension(const wxString& extension) const
{
    for (std::size_t i = 0; i < GetCount(); ++i)
        if (ExtensionMatches(extension, (*this)[i]))
            return 0;
    return 1;
}

uint32_t CFileSpecList::CheckTypeTag(const CTag& tag) const
{
    for (std::size_t i = 0; i < GetCount(); ++i)
        if (TagMatches(tag, (*this)[i]))
            return 0;
    return 2;
}

uint32_t CFileSpecList::CheckVersion(const CTag& tag, uint32_t version) const
{
    uint32_t answer = 2;
    for (std::size_t i = 0; i < GetCount(); ++i) {
        const CFileSpec& spec = (*this)[i];
        if (!TagMatches(tag, spec))
            continue;
        if (spec.IsVersionSupported(version))
            return 0;
        // Remembered rather than returned, since a later spec may take the version. With windows
        // 100 to 199 and 300 to 399 for one tag, 350 gives 0 and 250 gives 3.
        answer = 3;
    }
    return answer;
}

wxString CFileSpecList::GetExtensionForTag(const CTag& tag, uint32_t version) const
{
    // The last fallback below reads entry 0, so an empty list has to leave here.
    if (IsEmpty())
        return wxString();
    const CFileSpec* firstOfTag = nullptr;
    for (std::size_t i = 0; i < GetCount(); ++i) {
        const CFileSpec& spec = (*this)[i];
        if (!TagMatches(tag, spec))
            continue;
        if (spec.IsVersionSupported(version))
            return spec.GetExtension();
        if (!firstOfTag)
            firstOfTag = &spec;
    }
    return firstOfTag ? firstOfTag->GetExtension() : (*this)[0].GetExtension();
}

const CFileSpec& CFileSpecList::FindSpecForTag(const CTag& tag) const
{
    for (std::size_t i = 0; i < GetCount(); ++i)
        if (TagMatches(tag, (*this)[i]))
            return (*this)[i];
    // Static, so that the returned reference stays valid after the call.
    static const CFileSpec fallback(L"xxxx", CTag("xxxx"));
    return fallback;
}

bool CFileSpecList::Remove(const CFileSpec& spec)
{
    for (std::size_t i = 0; i < GetCount(); ++i) {
        // Equality ignores versions, so the spec removed may have another version window than the
        // one given.
        if ((*this)[i] == spec) {
            RemoveAt(i);
            return true;
        }
    }
    return false;
}

bool CFileSpecList::HasExtension(const wxString& extension) const
{
    // Here "*" is compared literally, unlike in CheckExtension.
    for (std::size_t i = 0; i < GetCount(); ++i)
        if ((*this)[i].GetExtension() == extension)
            return true;
    return false;
}

const CTag& GetPianoTypeTag()
{
    // Built on the first call, so use from another file's static initialisers does not depend on
    // initialisation order.
    static const CTag tag{wxString(EXT_VKLT)};
    return tag;
}

const CTag& GetSampLibTypeTag()
{
    static const CTag tag{wxString(EXT_VSMP)};
    return tag;
}

const CTag& GetVbpTypeTag()
{
    static const CTag tag{wxString(EXT_VBP)};
    return tag;
}

const CTag& GetPipeTypeTag()
{
    static const CTag tag{wxString(EXT_VPIP)};
    return tag;
}

const CTag& GetPedalTypeTag()
{
    static const CTag tag{wxString(EXT_VPDL)};
    return tag;
}

} // namespace Kestor::Product
