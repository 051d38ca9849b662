/*
 * Reads and writes a bundle's meta.xml through a wxXmlDocument held by the common base class. The
 * reader's Load checks the root, takes its numbers and then collects the file elements, so its
 * getters describe the file only after it returned true. The writer's constructor sets up the
 * root, the setters and AddFile fill the tree in memory, and nothing reaches the disk before Save.
 */
#include "kestor/features/bundle_meta.h"

#include "kestor/features/meta_xml.h"

#include <wx/log.h>
#include <wx/xml/xml.h>

namespace Kestor::FileManager::Feature {

const wxString CBundleMeta::FILE_NAME = "meta.xml";
const wxString CBundleMeta::ELEMENT_NAME = "bundle";
const wxString CBundleMeta::FILE_ELEMENT = "file";

CBundleMeta::CBundleMeta(const wxString& path) : m_document(std::make_unique<wxXmlDocument>()), m_path(path) {}

// Defined here because the header only declares wxXmlDocument, and the unique_ptr needs the
// complete type to delete it.
CBundleMeta::~CBundleMeta() = default;

bool CBundleMetaReader::Load()
{
    // A repeated Load starts with an empty list. One that fails midway can leave the files read so
    // far, so check the result before using them.
    m_files.clear();
    wxLogNull quiet; // a damaged file is answered, not shown
    if (!m_document->Load(m_path, "UTF-8"))
        return false;
    m_root = m_document->GetRoot();
    long version = 0, product = 0, source = 0;
    // The required numbers go into locals first, so a failure here leaves the three members as
    // they were.
    if (!m_root || m_root->GetName() != ELEMENT_NAME || !ReadIntAttribute(m_root, "version", version) ||
        !ReadIntAttribute(m_root, "product", product) || !ReadIntAttribute(m_root, "source", source))
        return false;
    m_version = static_cast<std::int32_t>(version);
    m_product = static_cast<std::int32_t>(product);
    m_source = static_cast<std::int32_t>(source);
    long value = -1;
    // The two optional versions do not fail the Load; -1 stands for one that could not be read.
    m_productVersion = ReadIntAttribute(m_root, "product_version", value) ? static_cast<std::int32_t>(value) : -1;
    value = -1;
    m_contentVersion = ReadIntAttribute(m_root, "content_version", value) ? static_cast<std::int32_t>(value) : -1;

    const wxXmlNode* child = m_root->GetChildren();
    // Text and comments between the elements are no elements.
    while (child && child->GetType() != wxXML_ELEMENT_NODE)
        child = child->GetNext();
    if (!child)
        return false;
    for (; child; child = child->GetNext()) {
        if (child->GetType() != wxXML_ELEMENT_NODE)
            continue;
        // One foreign element refuses the whole document instead of being skipped.
        if (child->GetName() != FILE_ELEMENT)
            return false;
        SBundleMetaFile file;
        if (!child->GetAttribute("name", &file.name))
            return false;
        ToNativeSeparators(file.name);
        long count = 0;
        if (!ReadIntAttribute(child, "depCnt", count))
            return false;
        // Compared unsigned: a negative count asks until an attribute is missing.
        for (unsigned long i = 0; i < static_cast<unsigned long>(count); ++i) {
            wxString dependency;
            // With a depCnt of 2, dep0 and dep1 must both exist; a dep2 beyond the count is not
            // looked at.
            if (!child->GetAttribute(wxString::Format("%s%d", "dep", static_cast<int>(i)), &dependency))
                return false;
            ToNativeSeparators(dependency);
            file.dependencies.push_back(dependency);
        }
        m_files.push_back(std::move(file));
    }
    return true;
}

CBundleMetaWriter::CBundleMetaWriter(const wxString& path) : CBundleMeta(path)
{
    m_root = new wxXmlNode(wxXML_ELEMENT_NODE, ELEMENT_NAME);
    // SetRoot hands the node to the document, which deletes it; m_root only points into that tree.
    m_document->SetRoot(m_root);
}

void CBundleMetaWriter::SetVersion(std::int32_t value)
{
    SetIntAttribute(m_root, "version", value);
}

void CBundleMetaWriter::SetProduct(std::int32_t value)
{
    SetIntAttribute(m_root, "product", value);
}

void CBundleMetaWriter::SetProductVersion(std::int32_t value)
{
    SetIntAttribute(m_root, "product_version", value);
}

void CBundleMetaWriter::SetContentVersion(std::int32_t value)
{
    SetIntAttribute(m_root, "content_version", value);
}

void CBundleMetaWriter::SetSource(std::int32_t value)
{
    SetIntAttribute(m_root, "source", value);
}

void CBundleMetaWriter::AddFile(const wxString& name, const std::vector<wxString>& dependencies)
{
    auto* element = new wxXmlNode(wxXML_ELEMENT_NODE, FILE_ELEMENT);
    // Works on a copy, since the separators are changed in place; Load converts them back.
    wxString text = name;
    ToSlashSeparators(text);
    element->AddAttribute("name", text);
    element->AddAttribute("depCnt", wxString::Format("%zu", dependencies.size()));
    for (size_t i = 0; i < dependencies.size(); ++i) {
        wxString dependency = dependencies[i];
        ToSlashSeparators(dependency);
        element->AddAttribute(wxString::Format("%s%d", "dep", static_cast<int>(i)), dependency);
    }
    m_root->AddChild(element);
}

bool CBundleMetaWriter::Save()
{
    wxLogNull quiet;
    return m_document->Save(m_path, 2);
}

} // namespace Kestor::FileManager::Feature
