// Feeds whole library files to the peek and the multi-threaded decode run.
// The first byte chooses: odd, the rest is the file as it stands (mostly
// refused by its checksum); even, the rest is a payload put into a valid
// container, so that the decoder itself sees it.
#include "filestream_fuzz_file.h"

#include "kestor/codec/instrument.h"
#include "kestor/coderun/decode_run.h"
#include "kestor/coderun/encode_run.h"
#include "kestor/filestream/type_tag.h"

#include <wx/app.h>
#include <wx/init.h>

#include <vector>

using namespace Kestor::Codec;
using namespace Kestor::Codec::Util;

namespace {

// Fires the run's timers by hand: nothing here runs a toolkit event loop.
class CFuzzDecode : public CDecodeBundle, public INotifyDecode {
public:
    explicit CFuzzDecode(const wxString& path) : CDecodeBundle(path, this) {}
    void OnDecodeDone(int) override { done = true; }
    void ArmWatchdog(int) override { armed = true; }
    void DisarmWatchdog() override { armed = false; }
    bool IsWatchdogArmed() const override { return armed; }
    bool armed = false;
    bool done = false;
};

wxString WriteInput(const uint8_t* data, size_t size)
{
    if (data[0] & 1)
        return FuzzFile::Write(data + 1, size - 1, ".vsmp4");
    const wxString path = FuzzFile::Write(data, 0, ".vsmp4");
    CBinOutputVeskFile file(path, Kestor::FileStream::CTag("vsmp"), 420, 0);
    if (!file.IsOpen())
        return path;
    if (size > 1)
        file.StoreBlock(data + 1, static_cast<std::uint32_t>(size - 1), 0);
    file.Close();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = [] {
        wxAppConsole::SetInstance(new wxAppConsole);
        return wxInitialize();
    }();
    if (!started || size < 1)
        return 0;
    const wxString path = WriteInput(data, size);

    CPeekBundle peek(path);
    (void)peek.GetFormat();
    (void)peek.GetInstrumentFlag();

    CFuzzDecode run(path);
    run.SetThreadCount(1);
    SInstrument instrument;
    CStrokeInputList output;
    if (run.Start(instrument, output) != 0 && !run.IsRunning())
        return 0;
    for (int round = 0; round < 100000 && !run.done; ++round) {
        wxAppConsole::GetInstance()->ProcessPendingEvents();
        if (run.armed) {
            run.armed = false;
            run.Notify();
        }
    }
    for (const SStrokeInput& stroke : output) {
        std::vector<std::int32_t> samples(stroke.stream->GetSize() < 4096 ? stroke.stream->GetSize() : 4096);
        stroke.stream->Read(samples.data(), static_cast<std::uint32_t>(samples.size()), 0);
    }
    return 0;
}
