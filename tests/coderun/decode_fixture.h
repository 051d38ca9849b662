// Decode runs that record their end, whose watchdog the test fires by hand,
// and whose strokes can be held or failed on purpose.
#pragma once

#include "encode_fixture.h"

#include "kestor/codec/smp_decode.h"
#include "kestor/coderun/decode_run.h"

#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>

namespace CoderunTest {

class CTestDecode : public CManualWatchdog<CDecodeBundle>, public INotifyDecode {
public:
    explicit CTestDecode(const wxString& path) : CManualWatchdog<CDecodeBundle>(path, this) {}

    void OnDecodeDone(int result) override { results.push_back(result); }

    // Strokes whose decoding fails, and the stroke whose worker waits at the gate.
    std::set<std::int32_t> failing;
    std::int32_t gated = -1;
    std::atomic<bool> entered{false};
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }

    std::vector<int> results;

protected:
    int DecodeStroke(std::int32_t id, CBinStream& stream, SStrokeInfo& info, CSmpStream& sink) override
    {
        if (id == gated) {
            entered = true;
            std::unique_lock<std::mutex> lock(m_mutex);
            m_cv.wait(lock, [this] { return m_open; });
        }
        if (failing.count(id) != 0)
            return DecodeResultOfException(CSmpDecode::DECODE_ERROR);
        return CDecodeBundle::DecodeStroke(id, stream, info, sink);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

// Pumps events (firing the short settle timer) until the decode run has reported.
inline bool RunToEnd(CTestDecode& run)
{
    const std::size_t before = run.results.size();
    return PumpUntil([&] { return run.results.size() > before; }, [&](bool) { run.FireIfArmed(false); });
}

// The generated stroke of an id.
inline const SGeneratedStroke& StrokeOf(const SRunSetup& setup, std::int32_t id)
{
    for (const SGeneratedStroke& s : setup.strokes)
        if (s.info.m_id == id)
            return s;
    throw std::runtime_error("no such stroke");
}

// A CBIN container around any payload (a valid checksum).
bool WriteContainer(const std::filesystem::path& path, const std::vector<std::uint8_t>& payload);
// The payload of a library file; empty when it cannot be read.
std::vector<std::uint8_t> ReadPayload(const std::filesystem::path& path);

} // namespace CoderunTest
