// Converting sample-library files that the connected model cannot take
// before they are downloaded: the helper sorts a list of local files into
// those the model takes as they are and those it must convert, asks the user
// once for all of them, runs the batch transcoder, relays its progress and
// texts, and at the end hands back one list in which every converted file
// has taken the place of the file it was made from. GUI thread only.
#pragma once

#include "kestor/coderun/transcode.h"
#include "kestor/filemanager/local_file.h"

#include <memory>

namespace Kestor::FileManager::Util {

class ITranscodeHelper {
public:
    // 0: the files to use from now on; 4: the conversion failed (the
    // helper's result text says why) and the files are to be ignored.
    virtual void OnConversionDone(std::int32_t result, CLocalFileCollection& files) = 0;
    virtual void OnConversionText(const wxString& text) = 0;
    virtual void OnConversionProgress(std::uint32_t percent) = 0;
    virtual ~ITranscodeHelper() = default;
};

class CTranscodeHelper : public Kestor::Transcode::ITranscode {
public:
    enum EPrepare : std::uint32_t { READY = 1, CONVERTING = 2, DECLINED = 3, FAILED = 4 };

    explicit CTranscodeHelper(ITranscodeHelper* host) : m_host(host) {}
    virtual ~CTranscodeHelper();
    CTranscodeHelper(const CTranscodeHelper&) = delete;
    CTranscodeHelper& operator=(const CTranscodeHelper&) = delete;

    // READY: nothing to convert, the caller's files stand; CONVERTING: the
    // outcome follows through OnConversionDone; DECLINED; FAILED: see
    // GetResultText.
    std::uint32_t PrepareFiles(const CLocalFileCollection& files);
    wxString GetResultText() const { return m_resultText; }
    bool IsConverting() const { return m_transcoder && m_transcoder->IsBusy(); }

    // The target the connected model takes: the fourth generation unless its
    // sample partition takes only the third.
    static Kestor::Codec::SFormat TargetFormat();
    // The program's identifier among the maker's converting tools (4: none).
    static std::int32_t ToolIdentifier(const wxString& applicationName);

    // Kestor::Transcode::ITranscode.
    void OnTranscodeDone(int result, const Kestor::Codec::Util::SEncodeStatistics& statistics) override;
    void OnTranscodeProgress(int percent) override;
    void OnTranscodeMessage(int code, const wxString& text) override;

protected:
    // The batch transcoder of a conversion (tests drive their own).
    virtual std::unique_ptr<Kestor::Transcode::CTranscodeMulti>
    MakeTranscoder(const Kestor::Transcode::STranscodeTarget& target, const std::vector<wxString>& paths);

private:
    bool StartConversion();

    ITranscodeHelper* m_host;
    std::unique_ptr<Kestor::Transcode::CTranscodeMulti> m_transcoder;
    CLocalFileCollection m_toConvert;
    CLocalFileCollection m_ready;
    wxString m_resultText;
};

} // namespace Kestor::FileManager::Util
