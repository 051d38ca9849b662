// Content checks run over an instrument partition after its file list arrived.
// Result codes: 0 file status, 1 file count, 2 not empty, 3 file version,
// 4 old pedal sounds.
#pragma once

#include "kestor/product/instrument_files.h"
#include "kestor/product/list_base.h"

#include <wx/string.h>

#include <cstdint>

namespace Kestor::Product {

class CCheck {
public:
    CCheck(int32_t code, const wxString& message) : m_message(message), m_resultCode(code) {}
    CCheck(const CCheck&) = default;
    virtual ~CCheck() = default;

    virtual CCheck* Clone() const = 0;
    // One file; true passes.
    virtual bool CheckFile(IContentFile& file) = 0;
    // The whole partition; true passes. A failing check leaves its message.
    virtual bool Check(IContentPartition& partition) = 0;

    wxString GetMessage() const { return m_message; }
    int32_t GetResultCode() const { return m_resultCode; }

protected:
    wxString m_message;
    int32_t m_resultCode;
};

// The partition holds exactly `count` files.
class CCheckFileCnt : public CCheck {
public:
    CCheckFileCnt(const wxString& noun, uint32_t count);
    CCheck* Clone() const override { return new CCheckFileCnt(*this); }
    bool CheckFile(IContentFile&) override { return true; }
    bool Check(IContentPartition& partition) override;

private:
    wxString m_noun;
    uint32_t m_count;
};

// The partition holds at least one file.
class CCheckFileCntNonZero : public CCheck {
public:
    explicit CCheckFileCntNonZero(const wxString& noun);
    CCheck* Clone() const override { return new CCheckFileCntNonZero(*this); }
    bool CheckFile(IContentFile&) override { return true; }
    bool Check(IContentPartition& partition) override;
};

// Every file has status 0; the message follows the first bad file's status.
class CCheckFileStatus : public CCheck {
public:
    explicit CCheckFileStatus(const wxString& noun);
    CCheck* Clone() const override { return new CCheckFileStatus(*this); }
    bool CheckFile(IContentFile& file) override;
    bool Check(IContentPartition& partition) override;

private:
    wxString m_noun;
};

// Every file's format version is at least the minimum (unsigned compare).
class CCheckFileVersion : public CCheck {
public:
    CCheckFileVersion(uint32_t minVersion, const wxString& message);
    CCheck* Clone() const override { return new CCheckFileVersion(*this); }
    uint32_t GetMinVersion() const { return m_minVersion; }
    bool CheckFile(IContentFile& file) override;
    bool Check(IContentPartition& partition) override;

private:
    uint32_t m_minVersion;
};

// Gives every piano-type file the status of the first bad one; never fails.
class CCheckOldPedalSounds : public CCheck {
public:
    CCheckOldPedalSounds();
    CCheck* Clone() const override { return new CCheckOldPedalSounds(*this); }
    bool CheckFile(IContentFile& file) override;
    bool Check(IContentPartition& partition) override;

private:
    int32_t m_status = 0;
};

class CCheckList : public CListBase<CCheck> {
public:
    // Runs the checks in order; at the first failure keeps its message and
    // code and answers false. A passing run leaves both unchanged.
    bool Run(IContentPartition& partition);
    int32_t GetResultCode() const { return m_resultCode; }
    wxString GetMessage() const { return m_message; }

private:
    wxString m_message;
    int32_t m_resultCode = 0;
};

} // namespace Kestor::Product
