// File specifications: which extensions, type tags and format versions a
// partition accepts.
#pragma once

#include "kestor/product/list_base.h"
#include "kestor/filestream/type_tag.h"

#include <wx/string.h>

#include <cstdint>

namespace Kestor::Product {

class CFileSpec {
public:
    // Extension from the tag's text, no description, no version window.
    explicit CFileSpec(const Kestor::FileStream::CTag& tag);
    CFileSpec(const wxString& extension, const Kestor::FileStream::CTag& tag);
    // Versions of -1 leave that end of the window open.
    CFileSpec(const wxString& extension, const Kestor::FileStream::CTag& tag, int32_t minVersion,
              int32_t maxVersion, const wxString& description);
    CFileSpec(const CFileSpec&) = default;
    virtual ~CFileSpec() = default;

    virtual CFileSpec* Clone() const;
    // Both ends inclusive, compared unsigned.
    virtual bool IsVersionSupported(uint32_t version) const;

    wxString GetExtension() const { return m_extension; }
    Kestor::FileStream::CTag GetTypeTag() const { return m_tag; }
    wxString GetDescription() const { return m_description; }
    int32_t GetMinVersion() const { return m_minVersion; }
    int32_t GetMaxVersion() const { return m_maxVersion; }

    // Same extension and type tag; description and versions do not count.
    bool operator==(const CFileSpec& other) const;

private:
    wxString m_extension;
    Kestor::FileStream::CTag m_tag;
    wxString m_description;
    int32_t m_minVersion;
    int32_t m_maxVersion;
};

// Sample-library files: a file that states no version (0xFFFFFFFF) is accepted too.
class CFileSpecSampLib : public CFileSpec {
public:
    using CFileSpec::CFileSpec;
    CFileSpec* Clone() const override;
    bool IsVersionSupported(uint32_t version) const override;
};

class CFileSpecList : public CListBase<CFileSpec> {
public:
    // 0 accepted, 1 no spec has the extension. An asked "*" matches any spec.
    uint32_t CheckExtension(const wxString& extension) const;
    // 0 accepted, 2 no spec has the tag. An asked "*" matches any spec.
    uint32_t CheckTypeTag(const Kestor::FileStream::CTag& tag) const;
    // 0 accepted, 2 tag not accepted, 3 tag accepted but no spec of it takes the version.
    uint32_t CheckVersion(const Kestor::FileStream::CTag& tag, uint32_t version) const;
    // The extension of the first spec of the tag that takes the version, else
    // of the first spec of the tag, else of the first spec; empty for an empty list.
    wxString GetExtensionForTag(const Kestor::FileStream::CTag& tag, uint32_t version) const;
    // The first spec with that tag (an asked "*": the first spec), else a
    // shared fallback spec "xxxx".
    const CFileSpec& FindSpecForTag(const Kestor::FileStream::CTag& tag) const;
    // Deletes the first spec equal to the given one; true when one was removed.
    bool Remove(const CFileSpec& spec);
    // True when some spec has exactly this extension.
    bool HasExtension(const wxString& extension) const;
};

// Type tags of the file types several models share, made once from their extensions.
const Kestor::FileStream::CTag& GetPianoTypeTag();   // "vklt"
const Kestor::FileStream::CTag& GetSampLibTypeTag(); // "vsmp", every sample-library generation
const Kestor::FileStream::CTag& GetVbpTypeTag();     // "vbp"
const Kestor::FileStream::CTag& GetPipeTypeTag();    // "vpip"
const Kestor::FileStream::CTag& GetPedalTypeTag();   // "vpdl"

} // namespace Kestor::Product
