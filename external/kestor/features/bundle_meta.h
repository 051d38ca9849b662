// "meta.xml" of a bundle: the root "bundle" with the bundle's version, the
// model it was made on, its OS and content versions and the source bank, and
// one "file" element per file with its dependencies ("depCnt", "dep0" ...).
#pragma once

#include "kestor/features/bundle_contents.h"

#include <wx/string.h>

#include <memory>
#include <vector>

class wxXmlDocument;
class wxXmlNode;

namespace Kestor::FileManager::Feature {

class CBundleMeta {
public:
    static const wxString FILE_NAME;    // "meta.xml"
    static const wxString ELEMENT_NAME; // "bundle"
    static const wxString FILE_ELEMENT; // "file"

    explicit CBundleMeta(const wxString& path);
    virtual ~CBundleMeta();
    CBundleMeta(const CBundleMeta&) = delete;
    CBundleMeta& operator=(const CBundleMeta&) = delete;

protected:
    std::unique_ptr<wxXmlDocument> m_document;
    wxXmlNode* m_root = nullptr;
    wxString m_path;
};

class CBundleMetaReader : public CBundleMeta {
public:
    explicit CBundleMetaReader(const wxString& path) : CBundleMeta(path) {}

    // True when the document was read and is valid.
    bool Load();
    std::int32_t GetVersion() const { return m_version; }
    std::int32_t GetProduct() const { return m_product; }
    std::int32_t GetProductVersion() const { return m_productVersion; }
    std::int32_t GetContentVersion() const { return m_contentVersion; }
    std::int32_t GetSource() const { return m_source; }
    const std::vector<SBundleMetaFile>& GetFiles() const { return m_files; }

private:
    std::int32_t m_version = 0;
    std::int32_t m_product = 0;
    std::int32_t m_productVersion = -1;
    std::int32_t m_contentVersion = -1;
    std::int32_t m_source = -1;
    std::vector<SBundleMetaFile> m_files;
};

class CBundleMetaWriter : public CBundleMeta {
public:
    explicit CBundleMetaWriter(const wxString& path);

    void SetVersion(std::int32_t value);
    void SetProduct(std::int32_t value);
    void SetProductVersion(std::int32_t value);
    void SetContentVersion(std::int32_t value);
    void SetSource(std::int32_t value);
    void AddFile(const wxString& name, const std::vector<wxString>& dependencies);
    bool Save();
};

} // namespace Kestor::FileManager::Feature
