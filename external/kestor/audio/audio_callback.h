// The client of an open stream: the object that fills its output buffers.
#pragma once

namespace Kestor::Audio {

class CStreamBase;

class ICallback {
public:
    // Called on the audio thread for every buffer, with at most
    // kMaxFramesPerCall frames. `input` and `output` hold interleaved samples
    // in the stream's input and output formats; `input` is null when the
    // stream has no input direction, `output` null when it has no output.
    // The output arrives zeroed (silence), so a client that has nothing to
    // play may leave it. Must not block, allocate or wait on the GUI thread.
    // The result is ignored by the stream.
    virtual int Render(CStreamBase* stream, const void* input, void* output, unsigned long frames) = 0;
    // The stream has finished after a stop or abort (audio thread or the
    // thread that stopped it).
    virtual void Finished(CStreamBase* stream) = 0;
    // The stream is being destroyed (GUI thread): drop every reference to it.
    virtual void Detached(CStreamBase* stream) = 0;
    virtual ~ICallback() = default;
};

} // namespace Kestor::Audio
