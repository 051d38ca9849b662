// What the caller of a codec run implements to follow it: percent, status
// texts and the encoder's report lines.
#pragma once

#include "kestor/codec/progress.h"

#include <mutex>

class wxString;

namespace Kestor::Codec::Util {

class IProgress {
public:
    virtual ~IProgress() = default;
    // 0..100; the answer is the caller's own business.
    virtual int SetPercent(int percent) = 0;
    virtual void SetText(const wxString& text) = 0;
    // A line of the encoder's own report ("Build Stroke Section\n").
    virtual void LogText(const wxString& text) = 0;
};

// The statistics object of a run: the encoder's report lines go to the
// caller's log, one at a time (header sections on the GUI thread, strokes on
// the workers).
class CProgressEx : public CProgress {
public:
    explicit CProgressEx(IProgress* sink) : m_sink(sink) {}
    void SetPercent(int) override {}
    void SetText(const wxString& text) override;

private:
    IProgress* m_sink;
    std::mutex m_textLock;
};

} // namespace Kestor::Codec::Util
