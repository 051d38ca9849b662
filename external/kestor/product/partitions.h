// The partition classes the instrument models are built from.
#pragma once

#include "kestor/product/partition.h"

namespace Kestor::Product {

// The instrument's own file system: every file type admitted, hidden.
class SPartitionNative : public SPartition {
public:
    explicit SPartitionNative(const wxString& name);
};

// Flash memory with a file-status check.
class SPartitionFlash : public SPartition {
public:
    SPartitionFlash(uint32_t type, const wxString& name, const wxString& itemNoun, const CFileSpec& spec);
};

// Read-only flash that must hold files.
class SPartitionROMFlash : public SPartitionFlash {
public:
    SPartitionROMFlash(uint32_t type, const wxString& name, const wxString& itemNoun, const CFileSpec& spec);
};

class SPartitionPedal : public SPartitionROMFlash {
public:
    SPartitionPedal();
};

// User memory shown in the librarian and backed up.
class SPartitionUserE2P : public SPartition {
public:
    SPartitionUserE2P(uint32_t type, const wxString& name, const wxString& itemNoun, const CFileSpec& spec);
};

class SPartitionProgram : public SPartitionUserE2P {
public:
    explicit SPartitionProgram(const CFileSpec& spec);
};

// Hidden memory that is backed up.
class SPartitionHiddenE2P : public SPartition {
public:
    SPartitionHiddenE2P(uint32_t type, const wxString& name, const CFileSpec& spec);
};

class SPartitionLive : public SPartitionHiddenE2P {
public:
    explicit SPartitionLive(const CFileSpec& spec);
};

class SPartitionSettings : public SPartitionHiddenE2P {
public:
    SPartitionSettings(const wxString& name, const CFileSpec& spec);
};

class SPartitionPiano : public SPartitionFlash {
public:
    explicit SPartitionPiano(const CFileSpec& spec);
    wxString FormatName(const wxString& name) const override;
};

class SPartitionPianoV5 : public SPartitionPiano {
public:
    SPartitionPianoV5();
};

class SPartitionPianoV6 : public SPartitionPianoV5 {
public:
    SPartitionPianoV6();
};

class SPartitionSampLib : public SPartitionFlash {
public:
    explicit SPartitionSampLib(const CFileSpec& spec);
    wxString FormatCategory(int32_t category) const override;
    wxString FormatName(const wxString& name) const override;
    wxString FormatInfo(const wxString& name) const override;
};

class SPartitionSampLibV1 : public SPartitionSampLib {
public:
    SPartitionSampLibV1();
};

class SPartitionSampLibV2 : public SPartitionSampLib {
public:
    SPartitionSampLibV2();
};

class SPartitionSampLibV3 : public SPartitionSampLib {
public:
    SPartitionSampLibV3();
    wxString FormatName(const wxString& name) const override;
    wxString FormatInfo(const wxString& name) const override;
};

class SPartitionSampLibV4 : public SPartitionSampLibV3 {
public:
    SPartitionSampLibV4();
};

// Refuses version-3 factory libraries (result 3 with a message).
class SPartitionSampLibV4_NotV3Factory : public SPartitionSampLibV4 {
public:
    SPartitionSampLibV4_NotV3Factory() = default;
    uint32_t CheckLocalFile(uint32_t version, const ILocalFileInfo& file, wxString& message) override;
};

// Texts of the file lists (also used by the models' own partition classes).
// Cuts a trailing version ("Concert 5.12" gives "Concert ").
wxString StripVersionSuffix(const wxString& text);
// Name column of a sample library; mode 0 older libraries, 1 from version 3 on.
wxString FormatSampleName(const wxString& name, int mode);
// Info column of an older sample library.
wxString FormatSampleInfo(const wxString& name);
// Info column of a sample library from version 3 on.
wxString FormatSampleInfoV3(const wxString& name);
// "Acoustic Piano": sub-category and category of a category key; "" for all bits set.
wxString FormatSampleCategory(uint32_t key);

} // namespace Kestor::Product
