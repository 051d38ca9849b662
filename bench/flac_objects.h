// libFLAC's encoder and decoder objects for the comparison drivers: each is
// made once and reused for every stream it codes, as a program coding many
// files would reuse it. The callers supply where the coded bytes go and
// where the decoded samples go.
#pragma once

#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// libFLAC exports this setter (its command-line tool's --no-md5-sum uses it)
// but leaves it out of its public header.
extern "C" FLAC_API FLAC__bool FLAC__stream_encoder_set_do_md5(FLAC__StreamEncoder* encoder,
                                                               FLAC__bool value);

namespace FlacObjects {

class CEncoder {
public:
    CEncoder() : m_e(FLAC__stream_encoder_new()) {}
    ~CEncoder() { FLAC__stream_encoder_delete(m_e); }
    CEncoder(const CEncoder&) = delete;
    CEncoder& operator=(const CEncoder&) = delete;

    // Codes `samples` interleaved samples of `channels` channels; the coded
    // bytes go to write(client). md5 false is the equal-work setting: our
    // coder keeps no digest of its input.
    void Encode(const std::int32_t* x, std::size_t samples, int channels, int bits, int rate, int level,
                bool md5, FLAC__StreamEncoderWriteCallback write, void* client)
    {
        FLAC__stream_encoder_set_channels(m_e, static_cast<unsigned>(channels));
        FLAC__stream_encoder_set_bits_per_sample(m_e, static_cast<unsigned>(bits));
        FLAC__stream_encoder_set_sample_rate(m_e, static_cast<unsigned>(rate));
        FLAC__stream_encoder_set_compression_level(m_e, static_cast<unsigned>(level));
        FLAC__stream_encoder_set_do_md5(m_e, md5);
        // 14 bits per sample lies outside FLAC's streamable subset, but is valid FLAC.
        FLAC__stream_encoder_set_streamable_subset(m_e, bits % 4 == 0);
        const std::size_t frames = samples / static_cast<std::size_t>(channels);
        FLAC__stream_encoder_set_total_samples_estimate(m_e, frames);
        if (FLAC__stream_encoder_init_stream(m_e, write, nullptr, nullptr, nullptr, client) !=
            FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
            std::fprintf(stderr, "libFLAC encoder init failed\n");
            std::exit(1);
        }
        constexpr std::size_t CHUNK = 4096;
        for (std::size_t f = 0; f < frames; f += CHUNK) {
            const auto n = static_cast<unsigned>(std::min(CHUNK, frames - f));
            FLAC__stream_encoder_process_interleaved(m_e, x + f * static_cast<std::size_t>(channels), n);
        }
        FLAC__stream_encoder_finish(m_e);
    }

private:
    FLAC__StreamEncoder* m_e;
};

class CDecoder {
public:
    CDecoder() : m_d(FLAC__stream_decoder_new()) {}
    ~CDecoder() { FLAC__stream_decoder_delete(m_d); }
    CDecoder(const CDecoder&) = delete;
    CDecoder& operator=(const CDecoder&) = delete;

    // Decodes one stream read through read(client); the samples go to
    // write(client), the stream's length to length(client). A stream coded
    // with MD5 off carries no digest, so none is checked.
    void Decode(FLAC__StreamDecoderReadCallback read, FLAC__StreamDecoderWriteCallback write,
                FLAC__StreamDecoderMetadataCallback length, void* client)
    {
        FLAC__stream_decoder_set_md5_checking(m_d, false);
        if (FLAC__stream_decoder_init_stream(m_d, read, nullptr, nullptr, nullptr, nullptr, write, length,
                                             Ignore, client) != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
            std::fprintf(stderr, "libFLAC decoder init failed\n");
            std::exit(1);
        }
        FLAC__stream_decoder_process_until_end_of_stream(m_d);
        FLAC__stream_decoder_finish(m_d);
    }

private:
    static void Ignore(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    FLAC__StreamDecoder* m_d;
};

} // namespace FlacObjects
