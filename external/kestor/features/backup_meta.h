// "meta.xml" at the top of a backup archive: which archive layout it has, the
// model, system and content version it was taken from, and the program that
// wrote it. Eight integer attributes on one root element "backup", and a
// child element "bank_folder" for every folder of the archive that does not
// name its bank by the bank's folder-safe name.
#pragma once

#include <wx/string.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class wxXmlDocument;
class wxXmlNode;

namespace Kestor::FileManager::Feature {

class CBackupMeta {
public:
    enum EValue : int {
        FILE_VERSION = 0,
        BACKUP_FORMAT_VERSION = 1,
        PRODUCT_ID = 2,
        PRODUCT_VERSION = 3,
        PRODUCT_BUILD = 4,
        PRODUCT_CONTENT_VERSION = 5,
        MANAGER_VERSION = 6,
        MANAGER_BUILD = 7,
        VALUE_COUNT = 8,
    };
    static const wxString FILE_NAME;    // "meta.xml"
    static const wxString ELEMENT_NAME; // "backup"
    // The attribute names, indexed as EValue.
    static const std::array<wxString, VALUE_COUNT> ATTRIBUTES;

    // A folder of a partition's folder in the archive and the bank (by its
    // number) whose files it holds.
    struct SBankFolder {
        wxString partition;
        wxString folder;
        std::int32_t bank = -1;
    };
    static const wxString BANK_FOLDER_ELEMENT; // "bank_folder"

    // forWriting: the root "backup" is made with "file_version" 1.
    CBackupMeta(const wxString& path, bool forWriting);
    ~CBackupMeta();
    CBackupMeta(const CBackupMeta&) = delete;
    CBackupMeta& operator=(const CBackupMeta&) = delete;

    // Stores the value and appends its attribute (attributes keep the order
    // in which they are set).
    void SetValue(int index, std::int32_t value);
    std::int32_t GetValue(int index) const;
    // Appends a "bank_folder" element.
    void AddBankFolder(const SBankFolder& folder);
    // The "bank_folder" elements read by Load (those with all three attributes).
    const std::vector<SBankFolder>& GetBankFolders() const { return m_bankFolders; }
    // True when the file is well-formed, its root is "backup" with all eight
    // attributes and "file_version" is 1.
    bool Load();
    // Writes the file anew (beside it first, then over it); false when it
    // cannot be written, GetError telling the system's reason.
    bool Save();
    int GetError() const { return m_error; }

private:
    std::unique_ptr<wxXmlDocument> m_document;
    wxXmlNode* m_root = nullptr;
    wxString m_path;
    std::array<std::int32_t, VALUE_COUNT> m_values;
    std::vector<SBankFolder> m_bankFolders;
    int m_error = 0;
};

} // namespace Kestor::FileManager::Feature
