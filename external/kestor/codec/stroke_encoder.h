// Stroke encoding: a stroke is cut into three segments (start to second start,
// second start to loop start, the loop), analysed in unit blocks, merged into
// longer blocks, checked against the profile's least coded ratio (lowering the
// resolution where it fails), and its loop brought to a whole number of granules.
#pragma once

#include "kestor/codec/block_coder.h"

#include <cstdint>
#include <vector>

namespace Kestor::Codec {

class CBinStream;
class CProgress;
class CSmpReader;
struct SCoderProfile;
struct SStrokeInfo;
struct SStrokeLayout;

struct SEncoderOptions {
    int startResolution = 16; // bits; every caller passes 14
    bool order0Only = false;
    bool width16 = false;
    int shiftMode = 2;
};

struct SBlockDescriptor {
    int wordBits = 0;
    int firstUnit = 0;
    bool independent = false;
    bool loopStart = false;
    int order = 0;
    int width = 0;
    int count = 0;
    int channels = 1;
    bool channelWords = false;
};

struct SStrokePlan {
    std::vector<SBlockDescriptor> blocks;
    int firstBlock[3] = {-1, -1, -1};
    std::int64_t wordsNeeded[3] = {};
    std::int64_t segmentWords[3] = {};
    std::int64_t segmentEnds[3] = {};
    int unit = 0;
    int unitExtra = 0;
    int loopRepeats = 0;
    int unitsTaken = 0;
    int strokeId = -1;
};

// What the write pass produced.
struct SStrokeCodingStats {
    std::int64_t blocks = 0;
    std::int64_t words = 0; // header and residual words, the end-of-stroke header included
    std::int64_t samples = 0;
};

class CStrokeEncoder {
public:
    CStrokeEncoder(const SCoderProfile& profile, const SEncoderOptions& options, CProgress& progress);

    // Codes one stroke into out and fills the layout's word offsets, peak and
    // shift. Throws CSmpEncode::EException (codes 0, 1, 2, 4).
    void Encode(CSmpReader& reader, const SStrokeInfo& info, CBinStream& out, SStrokeLayout& layout);

    const SStrokePlan& GetPlan() const { return m_plan; }
    const SStrokeCodingStats& GetStats() const { return m_stats; }
    int GetPlanCount() const { return m_planCount; }

private:
    void PlanSegments();
    void PlanBlocks();
    int CheckSegment(int segment);
    int ExpandSegment(int segment);
    void WriteBlocks(CBinStream& out, SStrokeLayout& layout);
    int SegmentEndBlock(int segment) const;
    void ReportPercent(int percent);

    const SCoderProfile& m_profile;
    SEncoderOptions m_options;
    CProgress& m_progress;
    CSmpReader* m_reader = nullptr;
    bool m_loop = false;
    int m_channels = 1;
    std::int64_t m_secondStart = 0;
    std::int64_t m_loopStart = 0;
    std::int64_t m_playEnd = 0;
    int m_bits = 0;
    std::uint32_t m_strokeStart = 0;
    SStrokePlan m_plan;
    SStrokeCodingStats m_stats;
    SAnalysisHistory m_history;
    std::vector<std::int32_t> m_residuals; // of the block being written
    int m_lastPercent = -1;
    int m_planCount = 0;
};

// The whole stroke procedure with a fresh encoder.
void EncodeStrokeBlocks(CSmpReader& reader, const SStrokeInfo& info, const SCoderProfile& profile,
                        const SEncoderOptions& options, CProgress& progress, CBinStream& out,
                        SStrokeLayout& layout);

} // namespace Kestor::Codec
