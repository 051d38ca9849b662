/*
 * Keeps eight integers and a list of bank folders in step with an XML tree, and moves that tree
 * between memory and a file. An object made for writing has a root from the start, so SetValue and
 * AddBankFolder change both tree and members, and Save serialises the tree alone. An object made
 * for reading has no root until Load has parsed the file and filled the members from it. The
 * document owns the root; the raw pointer only borrows it.
 */
#include "kestor/features/backup_meta.h"

#include "kestor/base/safe_file_writer.h"
#include "kestor/features/meta_xml.h"

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

namespace Kestor::FileManager::Feature {

const wxString CBackupMeta::FILE_NAME = "meta.xml";
const wxString CBackupMeta::ELEMENT_NAME = "backup";
const wxString CBackupMeta::BANK_FOLDER_ELEMENT = "bank_folder";
const std::array<wxString, CBackupMeta::VALUE_COUNT> CBackupMeta::ATTRIBUTES = {
    "file_version",    "backup_format_version",   "product_id",      "product_version",
    "product_build",   "product_content_version", "manager_version", "manager_build",
};

CBackupMeta::CBackupMeta(const wxString& path, bool forWriting)
    : m_document(std::make_unique<wxXmlDocument>()), m_path(path)
{
    // -1 means not set; GetValue also answers it for an index out of range.
    m_values.fill(-1);
    if (forWriting) {
        m_root = new wxXmlNode(wxXML_ELEMENT_NODE, ELEMENT_NAME);
        m_document->SetRoot(m_root);
        // Needs the root set above, or the version would stay in memory and miss the file.
        SetValue(FILE_VERSION, 1);
    }
}

// Defined here because deleting the document needs its complete type, which the header only
// declares.
CBackupMeta::~CBackupMeta() = default;

void CBackupMeta::SetValue(int index, std::int32_t value)
{
    if (index < 0 || index >= VALUE_COUNT)
        return;
    m_values[static_cast<size_t>(index)] = value;
    if (m_root)
        SetIntAttribute(m_root, ATTRIBUTES[static_cast<size_t>(index)], value);
}

void CBackupMeta::AddBankFolder(const SBankFolder& folder)
{
    if (!m_root)
        return;
    auto* element = new wxXmlNode(wxXML_ELEMENT_NODE, BANK_FOLDER_ELEMENT);
    element->AddAttribute("partition", folder.partition);
    element->AddAttribute("folder", folder.folder);
    SetIntAttribute(element, "bank", folder.bank);
    m_root->AddChild(element);
    m_bankFolders.push_back(folder);
}

std::int32_t CBackupMeta::GetValue(int index) const
{
    return index >= 0 && index < VALUE_COUNT ? m_values[static_cast<size_t>(index)] : -1;
}

bool CBackupMeta::Load()
{
    wxLogNull quiet; // a damaged file is answered, not shown
    if (!m_document->Load(m_path, "UTF-8"))
        return false;
    m_root = m_document->GetRoot();
    if (!m_root || m_root->GetName() != ELEMENT_NAME)
        return false;
    for (size_t i = 0; i < ATTRIBUTES.size(); ++i) {
        long value = 0;
        if (!ReadIntAttribute(m_root, ATTRIBUTES[i], value))
            return false;
        // Stored one by one, so a failure at the third attribute leaves the first two already
        // replaced.
        m_values[i] = static_cast<std::int32_t>(value);
    }
    m_bankFolders.clear();
    for (const wxXmlNode* child = m_root->GetChildren(); child; child = child->GetNext()) {
        SBankFolder folder;
        long bank = -1;
        // A child lacking an attribute is skipped without failing the load.
        if (child->GetType() == wxXML_ELEMENT_NODE && child->GetName() == BANK_FOLDER_ELEMENT &&
            child->GetAttribute("partition", &folder.partition) &&
            child->GetAttribute("folder", &folder.folder) && ReadIntAttribute(child, "bank", bank)) {
            folder.bank = static_cast<std::int32_t>(bank);
            m_bankFolders.push_back(folder);
        }
    }
    // Checked last: with version 2 the answer is false, yet the members are filled.
    return m_values[FILE_VERSION] == 1;
}

bool CBackupMeta::Save()
{
    wxLogNull quiet;
    m_error = 0;
    wxMemoryOutputStream text;
    // Serialised in memory first, so a failure here leaves the existing file untouched and the
    // error at 0.
    if (!m_document->Save(text, 2))
        return false;
    std::vector<char> bytes(static_cast<std::size_t>(text.GetLength()));
    text.CopyTo(bytes.data(), bytes.size());
    Kestor::FileSystem::CSafeFileWriter writer;
    if (writer.Open(m_path) == Kestor::FileSystem::CSafeFileWriter::EOpen::Ok &&
        writer.Write(bytes.data(), bytes.size()) && writer.Commit())
        return true;
    m_error = writer.GetError();
    return false;
}

} // namespace Kestor::FileManager::Feature
