// The block coder: block headers, fixed polynomial predictors, residual analysis,
// packing most significant bit first into 24- or 32-bit words, and the block
// decoder with its per-channel history.
#pragma once

#include <cstdint>
#include <vector>

namespace Kestor::Codec {

class CBinStream;
class CSmpStream;
struct SCoderProfile;
struct SStrokeLayout;

inline constexpr int MAX_ORDER = 7;         // highest predictor order a decoder accepts
inline constexpr int MAX_ENCODER_ORDER = 4; // the encoder chooses orders 0..4
inline constexpr int MAX_BLOCK_COUNT = 16383;

// Coefficients c1..c7 of the fixed predictor of each order.
extern const std::int32_t PREDICTOR_ROWS[MAX_ORDER + 1][7];

struct SBlockHeader {
    bool independent = false;
    bool loopStart = false;
    int width = 1; // 1..16
    int order = 0; // 0..15 in a header; 0..7 decodable
    int count = 0; // samples of all channels, 0..16383

    bool operator==(const SBlockHeader&) const = default;
};

// Fewest bits that hold the value in two's complement (0 and -1 take 1 bit).
int ValueWidth(std::int32_t value);

std::uint32_t MakeHeaderWord(const SBlockHeader& header);
SBlockHeader SplitHeaderWord(std::uint32_t word);
// The header that ends a stroke: independent, width 1, order 0, count channels x block unit.
SBlockHeader EndOfStrokeHeader(const SCoderProfile& profile, int channels);
// A decoder recognises the end of a stroke by these fields alone.
inline bool IsEndOfStroke(const SBlockHeader& h)
{
    return h.independent && h.width == 1 && h.order == 0;
}

void WriteBlockHeader(const SBlockHeader& header, const SCoderProfile& profile, CBinStream& stream);
SBlockHeader ReadBlockHeader(const SCoderProfile& profile, CBinStream& stream);

// Whether a block is packed in the channel-words layout (each word holds samples
// of one channel, the channels' words alternating).
bool UsesChannelWords(const SCoderProfile& profile, int count, int channels);
// Words the residuals of a block take.
std::int64_t CountWords(const SCoderProfile& profile, int width, int count, int channels);

// Per-channel history of the analysis: last sample and last 1st..3rd differences.
struct SAnalysisHistory {
    std::uint32_t last[2][4] = {};
};

struct SBlockAnalysis {
    int count = 0;
    std::vector<std::int32_t> residuals[MAX_ENCODER_ORDER + 1];
    int widths[MAX_ENCODER_ORDER + 1] = {};
    int bestWidth = 24;
    int bestOrder = 0;
};

// Differences of orders 0..4 of interleaved samples, their widths and the best order.
void AnalyseBlock(const std::int32_t* samples, int count, int channels, SAnalysisHistory& history,
                  SBlockAnalysis& out);

// The widths of AnalyseBlock without keeping the residuals.
struct SBlockWidths {
    int widths[MAX_ENCODER_ORDER + 1] = {};
    int bestWidth = 24;
    int bestOrder = 0;
};
void AnalyseWidths(const std::int32_t* samples, int count, int channels, SAnalysisHistory& history,
                   SBlockWidths& out);
// The residuals of one order (0..4) into residuals[0..count); answers their largest width.
// The history runs on as with AnalyseBlock.
int ResidualsOfOrder(const std::int32_t* samples, int count, int channels, int order,
                     SAnalysisHistory& history, std::int32_t* residuals);

// Packs the low width bits of each residual; answers the number of words written.
int PackResiduals(CBinStream& stream, const SCoderProfile& profile, int width, const std::int32_t* residuals,
                  int count, int channels);

// Positions found while decoding a stroke's blocks, in samples of all channels (-1 when not met).
struct SDecodedPositions {
    std::int32_t secondStart = -1;
    std::int32_t loopStart = -1;
    std::int32_t end = -1;
    std::int32_t samples = 0;
    std::int32_t peak = 0; // the first sample of largest magnitude (0 without samples)
};

// Decoder state of one stroke: the latest samples of each channel.
class CBlockDecoder {
public:
    CBlockDecoder(const SCoderProfile& profile, int channels);

    int GetChannels() const { return m_channels; }
    // Unpacks and reconstructs one block into samples (header.count values).
    // Throws CSmpDecode::DECODE_ERROR for an order without a predictor row.
    void DecodeBlock(CBinStream& stream, const SBlockHeader& header, std::int32_t* samples);
    // Decodes blocks from the stream position up to the end-of-stroke header,
    // appending the samples to sink. The layout's offsets are word addresses in the
    // stream; where its loop end lies inside the data, a header with the end's fields
    // before it is a block (of silence). A block header at or past limit (a byte
    // position) is an error.
    SDecodedPositions DecodeStroke(CBinStream& stream, const SStrokeLayout& layout, std::uint32_t limit,
                                   CSmpStream& sink);

private:
    const SCoderProfile& m_profile;
    int m_channels;
    // Each channel's latest samples, most recent first (as many as the highest order reaches).
    std::int32_t m_history[2][MAX_ORDER] = {};
    std::vector<std::int32_t> m_residuals;
    std::vector<std::uint8_t> m_bytes;
};

} // namespace Kestor::Codec
