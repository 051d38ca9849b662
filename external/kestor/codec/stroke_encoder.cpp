/*
 * Turns one stroke into coded blocks by planning first and writing last. Each plan reads the
 * samples from the stroke's start, groups units into blocks and is then checked segment by
 * segment. A block that codes too poorly lowers the reader's resolution and starts afresh; a
 * segment that misses its granule is expanded, and if that falls short the loop is repeated once
 * more and planned again. Once a plan passes, the reader is sought back and the same samples are
 * coded as planned. The plan, the analysis history and the reader's position are shared by these
 * steps, so their order matters.
 */
#include "kestor/codec/stroke_encoder.h"

#include "kestor/codec/bin_stream.h"
#include "kestor/codec/coder_profile.h"
#include "kestor/codec/instrument.h"
#include "kestor/codec/progress.h"
#include "kestor/codec/smp_encode.h"
#include "kestor/codec/smp_reader.h"

#include <wx/string.h>

#include <algorithm>

namespace Kestor::Codec {

namespace {
// Widest residual a block may be written with.
constexpr int MAX_WRITTEN_WIDTH = 14;
constexpr int MAX_PLANS_AT_ONE_RESOLUTION = 50;
// Starting at 14 bits, the encoder can try 14, 13 and 12 before it gives up.
constexpr int LEAST_RESOLUTION = 12;
constexpr int SPLIT_PASSES = 10;

// The coding choice for one unit; neighbouring units with equal choices can share a block.
struct SDecision {
    bool independent = false;
    int order = 0;
    int width = 0;
};
} // namespace

// The profile and the progress object are held by reference and must outlive the encoder; the
// options are copied.
CStrokeEncoder::CStrokeEncoder(const SCoderProfile& profile, const SEncoderOptions& options,
                               CProgress& progress)
    : m_profile(profile), m_options(options), m_progress(progress)
{
}

void CStrokeEncoder::ReportPercent(int percent)
{
    // The last value starts at -1, so a first report of 0 still gets through.
    if (percent != m_lastPercent) {
        m_lastPercent = percent;
        m_progress.SetPercent(percent);
    }
}

// Runs until a plan is written or an exception leaves. The output is not touched before a plan has
// passed its checks, so retries leave nothing behind in it.
void CStrokeEncoder::Encode(CSmpReader& reader, const SStrokeInfo& info, CBinStream& out,
                            SStrokeLayout& layout)
{
    m_reader = &reader;
    const SStrokeAudio& audio = reader.GetStreamInfo();
    m_loop = info.m_loopEnabled;
    m_channels = audio.m_channels;
    m_secondStart = audio.m_secondStart;
    m_loopStart = audio.m_loopStart;
    m_playEnd = audio.m_playEnd;
    m_bits = audio.m_bits;
    m_plan = SStrokePlan{};
    m_plan.strokeId = info.m_id;
    m_stats = SStrokeCodingStats{};
    m_planCount = 0;

    // Positions must describe whole frames in order; anything else cannot be cut into segments.
    const std::int64_t ch = m_channels;
    // Without a loop the loop start is ignored and the middle segment runs to the play end.
    const std::int64_t middleEnd = m_loop ? m_loopStart : m_playEnd;
    // Positions count samples over all channels, so in stereo an odd one would cut a frame in two.
    // A negative loop start fails as well, since it must not lie before the second start.
    if (ch < 1 || ch > 2 || m_secondStart < 0 || m_playEnd < 0 || m_secondStart > middleEnd ||
        middleEnd > m_playEnd || m_secondStart % ch != 0 || m_playEnd % ch != 0 ||
        (m_loop && m_loopStart % ch != 0))
        throw CSmpEncode::INVALID_LOOP;

    reader.LowerResolution(m_options.startResolution);
    // Kept so that every plan and the write pass can go back to the same samples.
    m_strokeStart = reader.GetPosition();
    int attempts = 0;
    bool firstPass = true;
    for (;;) {
        if (m_progress.IsStopRequested())
            throw CSmpEncode::CANCELLED;
        if (firstPass) {
            // The segment ends do not depend on loop repeats, so they are worked out once per
            // resolution and not for each plan.
            PlanSegments();
            attempts = 0;
            firstPass = false;
        }
        reader.Seek(m_strokeStart);
        PlanBlocks();
        ++m_planCount;
        const int c = attempts + 1;
        bool lower = false;
        bool replan = false;
        for (int s = 0; s < 3 && !lower && !replan; ++s) {
            const int check = CheckSegment(s);
            // 1 means a block codes too poorly, which expansion cannot mend. 2 means the words
            // miss a whole granule, which matters just for segments the profile marks.
            if (check == 1) {
                lower = true;
            } else if (check == 2 && m_profile.granuleForSegment[s]) {
                if (ExpandSegment(s) == 3) {
                    // One more round of the loop changes the segment's word count, and with it the
                    // distance to the next granule.
                    ++m_plan.loopRepeats;
                    if (c <= MAX_PLANS_AT_ONE_RESOLUTION) {
                        // The count goes up by two, so c runs 1, 3, 5 and so on: plans 1 to 49 may
                        // ask for another repeat, and at 51 the resolution is lowered instead.
                        attempts += 2;
                        replan = true;
                    } else {
                        lower = true;
                    }
                }
            }
        }
        if (replan)
            continue;
        if (!lower) {
            reader.Seek(m_strokeStart);
            WriteBlocks(out, layout);
            layout.peak = reader.GetScaledPeak();
            layout.shift = reader.GetShift();
            m_progress.SetOutputBytes(static_cast<std::int32_t>(out.GetSize()));
            return;
        }
        const int bits = reader.GetTargetBits();
        // Up to 50 it was the ratio check that stopped the plan; beyond that the granule search
        // had used up its plans.
        const auto failure =
            c <= MAX_PLANS_AT_ONE_RESOLUTION ? CSmpEncode::BANDWIDTH : CSmpEncode::LOOP_GRANULE;
        if (bits <= LEAST_RESOLUTION)
            throw failure;
        reader.LowerResolution(bits - 1);
        // A source no deeper than the target keeps its resolution: planning again would repeat forever.
        if (reader.GetTargetBits() == bits)
            throw failure;
        firstPass = true;
    }
}

// Works out the segment ends as running sample counts from the stroke's start, then stretches
// segments that are too short for the profile.
void CStrokeEncoder::PlanSegments()
{
    ReportPercent(0);
    const std::int64_t ch = m_channels;
    m_plan.unit = static_cast<int>(ch * m_profile.blockUnit);
    // The most samples a single unit may take on top of its normal size.
    m_plan.unitExtra = static_cast<int>(ch * (m_profile.unitLimit - m_profile.blockUnit));
    std::int64_t* end = m_plan.segmentEnds;
    end[0] = m_secondStart;
    if (!m_loop) {
        end[1] = end[2] = m_playEnd;
    } else {
        end[1] = m_loopStart;
        end[2] = m_playEnd;
    }
    const std::int64_t m = m_profile.LeastSegment(m_channels);
    // The loop segment starts five frames after the loop start and ends five frames after the end.
    if (end[2] > end[1]) {
        // Both ends move, so the loop keeps its length and the middle segment grows: in stereo,
        // ends of 1000 and 3000 become 1010 and 3010.
        end[1] += 5 * ch;
        end[2] += 5 * ch;
    }
    // An empty middle segment needs no check of where it starts.
    if (m_secondStart != end[1] && !m_profile.TakesSecondStart(m_secondStart, m_channels))
        throw CSmpEncode::INVALID_LOOP;
    for (int s = 0; s < 2; ++s) {
        const std::int64_t length = end[s] - (s == 0 ? 0 : end[s - 1]);
        if (length > 0 && length < m) {
            // Later ends move by the same amount, so later segments keep their length. With a
            // least length of 100, ends 60, 500, 900 become 100, 540, 940. Empty segments stay
            // empty.
            for (int t = s; t < 3; ++t)
                end[t] += m - length;
        }
    }
    // The loop grows by whole rounds so that it still joins up with its start: 300 samples with a
    // least length of 1000 go to 600, 900, 1200.
    const std::int64_t loopLength = m_playEnd - m_loopStart;
    while (end[2] > end[1] && end[2] - end[1] < m)
        end[2] += loopLength;
}

int CStrokeEncoder::SegmentEndBlock(int segment) const
{
    // One past the segment's last block. An empty segment has the same first block as the one
    // after it, so its range is empty.
    return segment < 2 ? m_plan.firstBlock[segment + 1] : static_cast<int>(m_plan.blocks.size());
}

// Rebuilds the block list from the reader's present position, so the caller must seek to the
// stroke's start first. Word counts are left to CheckSegment.
void CStrokeEncoder::PlanBlocks()
{
    SStrokePlan& plan = m_plan;
    plan.blocks.clear();
    for (int s = 0; s < 3; ++s) {
        plan.firstBlock[s] = -1;
        plan.wordsNeeded[s] = 0;
    }
    plan.unitsTaken = 0;
    // The write pass also begins with a fresh history, so both passes see the samples alike.
    m_history = SAnalysisHistory{};

    const std::int64_t unit = plan.unit;
    std::int64_t length[3];
    for (int s = 0; s < 3; ++s)
        length[s] = plan.segmentEnds[s] - (s == 0 ? 0 : plan.segmentEnds[s - 1]);
    length[2] *= plan.loopRepeats + 1;
    const std::int64_t totalSamples = plan.segmentEnds[1] + length[2];
    std::int64_t taken = 0;

    SDecision previous;
    for (int s = 0; s < 3; ++s) {
        if (length[s] <= 0)
            continue;
        const std::int64_t units = length[s] / unit;
        std::int64_t remainder = length[s] % unit;
        for (std::int64_t u = 0; u < units; ++u) {
            // The first units soak up what does not divide evenly: 200 samples with a unit of 64
            // and an extra of at most 4 become 68, 68 and 64.
            const std::int64_t extra = std::min<std::int64_t>(remainder, plan.unitExtra);
            remainder -= extra;
            const int count = static_cast<int>(unit + extra);
            const std::int32_t* samples = m_reader->Read(static_cast<std::uint32_t>(count));
            SBlockWidths a;
            AnalyseWidths(samples, count, m_channels, m_history, a);
            const bool full = count == unit;

            SDecision d;
            bool newBlock = false;
            bool loopFlag = false;
            if (u == 0) {
                // A segment opens with a new independent block, so no block spans two segments and
                // each segment can be checked and expanded on its own.
                d = {true, 0, a.widths[0]};
                loopFlag = s == 2;
                newBlock = true;
            } else if (plan.blocks.back().count + unit > m_profile.maximumBlock) {
                // The last block has no room for another unit: with a maximum of 512 and a unit of
                // 64, a block of 448 still takes one and a block of 512 does not.
                newBlock = true;
                d = full ? SDecision{false, a.bestOrder, a.bestWidth} : SDecision{true, 0, a.widths[0]};
            } else if (full) {
                // Staying with the previous order and width saves a header word. It is done when
                // the unit fits them and no order would be narrower: after order 1 at width 6, a
                // unit needing 6 at order 1 stays even if order 2 also gives 6, but a best width
                // of 5 starts a new block.
                if (a.widths[previous.order] <= previous.width && a.bestWidth >= previous.width)
                    d = {false, previous.order, previous.width};
                else
                    d = {false, a.bestOrder, a.bestWidth};
            } else {
                // A unit with extra samples gets a block of its own, so dependent blocks hold
                // whole units, which ExpandSegment relies on when it splits them.
                d = {true, 0, a.widths[0]};
            }
            if (m_options.order0Only)
                d = {u == 0 || !full, 0, a.widths[0]};
            if (m_options.width16)
                d.width = 16;
            // An independent order-0 block of width 1 reads as the end of the stroke:
            // code it at width 2 (zeros decode the same at any width).
            if (d.independent && d.order == 0 && d.width == 1)
                d.width = 2;
            if (!newBlock)
                newBlock = d.independent || previous.independent || d.order != previous.order ||
                           d.width != previous.width;
            if (newBlock) {
                SBlockDescriptor block;
                block.wordBits = m_profile.wordBits;
                block.firstUnit = plan.unitsTaken;
                block.independent = d.independent;
                block.loopStart = loopFlag;
                block.order = d.order;
                block.width = d.width;
                block.channels = m_channels;
                block.channelWords = m_profile.channelWords;
                plan.blocks.push_back(block);
                const int index = static_cast<int>(plan.blocks.size()) - 1;
                // Empty segments before this one get the same index: if segment 0 is empty,
                // segments 0 and 1 both start at block 0.
                for (int t = 0; t <= s; ++t) {
                    if (plan.firstBlock[t] == -1)
                        plan.firstBlock[t] = index;
                }
            }
            plan.blocks.back().count += count;
            taken += count;
            ++plan.unitsTaken;
            previous = d;
            if (m_progress.IsStopRequested())
                throw CSmpEncode::CANCELLED;
            // Planning fills the first half of the progress range and writing the second.
            if (totalSamples > 0)
                ReportPercent(static_cast<int>(taken * 50 / totalSamples));
        }
        // Segments are at least m samples long, so their units absorb the whole remainder.
        if (remainder != 0)
            throw CSmpEncode::INVALID_LOOP;
    }
    for (int s = 0; s < 3; ++s) {
        // Empty segments at the end point past the last block: with 7 blocks and no loop, segment
        // 2 starts at 7.
        if (plan.firstBlock[s] == -1)
            plan.firstBlock[s] = static_cast<int>(plan.blocks.size());
    }
    ReportPercent(50);
}

int CStrokeEncoder::CheckSegment(int s)
{
    // Returns 1 at the first block below the least ratio, 2 if the segment's words are no multiple
    // of the granule, and 0 otherwise. The word totals are stored for ExpandSegment and
    // WriteBlocks, except on 1, where the plan is dropped.
    const SRatio& threshold = m_profile.Threshold(m_channels);
    std::int64_t residualBytes = 0, samples = 0, words = 0, blocks = 0;
    SBlockTally tally;
    for (int i = m_plan.firstBlock[s]; i < SegmentEndBlock(s); ++i) {
        const SBlockDescriptor& b = m_plan.blocks[i];
        const std::int64_t w = CountWords(m_profile, b.width, b.count, m_channels);
        // The added word is the block's header; the threshold test below leaves it out.
        tally.Add(double(b.count) / double(w + 1), b.order, b.width);
        if (RatioBelow(b.count, w, threshold)) {
            m_progress.AddBlocks(tally);
            return 1;
        }
        residualBytes += m_profile.bytesPerWord * w;
        samples += b.count;
        words += w + 1;
        ++blocks;
    }
    m_progress.AddBlocks(tally);
    const int id = m_plan.strokeId;
    // Measured against two bytes per sample: 300 bytes for 200 samples give 0.75.
    const double optimal = samples ? double(residualBytes) / (2.0 * samples) : 0.0;
    const double coded =
        samples ? double(residualBytes + blocks * m_profile.bytesPerWord) / (2.0 * samples) : 0.0;
    m_progress.SetText(
        wxString::Format("[%d] Segment %d ==========================================\n", id, s));
    m_progress.SetText(wxString::Format("[%d] CodedRatio (Optimal) %f\n", id, optimal));
    m_progress.SetText(wxString::Format("[%d] CodedRatio (True) %f\n", id, coded));
    const std::int64_t granule = m_profile.segmentGranule;
    // The outer remainder turns a full granule into 0: with a granule of 8, 21 words lack 3 and 24
    // lack none.
    m_plan.wordsNeeded[s] = (granule - words % granule) % granule;
    m_progress.SetText(
        wxString::Format("[%d] Expand Analyze -> %d\n", id, static_cast<int>(m_plan.wordsNeeded[s])));
    m_plan.segmentWords[s] = words;
    return m_plan.wordsNeeded[s] ? 2 : 0;
}

// Splits and widens blocks of a segment to add the words it lacks. A block is
// split when a block of half its count would still lie strictly above the ratio
// threshold; its first part takes whole units. Choices made where the procedure
// leaves room: the remainder of a split is examined again in the same pass, and
// no block is widened past the widest residual a block may be written with
// (14 bits), so every planned block stays writable.
int CStrokeEncoder::ExpandSegment(int s)
{
    const SRatio& threshold = m_profile.Threshold(m_channels);
    const std::int64_t unit = m_plan.unit;
    std::int64_t b = m_plan.wordsNeeded[s];
    std::int64_t gained = 0;
    auto& blocks = m_plan.blocks;
    for (int pass = 0; pass < SPLIT_PASSES && b > 0; ++pass) {
        int i = m_plan.firstBlock[s];
        while (i < SegmentEndBlock(s) && b > 0) {
            // A copy, because the insertion below can move the vector's storage.
            const SBlockDescriptor block = blocks[i];
            if (!block.independent && block.count > unit) {
                const std::int64_t unitsIn = block.count / unit;
                // A block of five units becomes 2 and 3, then the 3 becomes 1 and 2, then 1 and 1,
                // if the ratio allows and words are still lacking. The leading 2 waits for the
                // next pass.
                const std::int64_t firstUnits = unitsIn / 2;
                const std::int64_t first = unit * firstUnits;
                const std::int64_t rest = block.count - first;
                const int half = block.count / 2;
                if (first > 0 &&
                    RatioAbove(half, CountWords(m_profile, block.width, half, m_channels), threshold)) {
                    SBlockDescriptor head = block;
                    head.count = static_cast<int>(first);
                    blocks.insert(blocks.begin() + i, head);
                    blocks[i + 1].count = static_cast<int>(rest);
                    blocks[i + 1].firstUnit += static_cast<int>(firstUnits);
                    // The insertion pushed the blocks of later segments along by one, the empty
                    // ones' markers included.
                    for (int t = s + 1; t < 3; ++t)
                        ++m_plan.firstBlock[t];
                    // A split is counted as one word gained, the second part's header.
                    --b;
                    ++gained;
                    ++i; // the walk continues with the remainder
                    continue;
                }
            }
            ++i;
        }
    }
    // Splitting was not enough, so blocks are widened. WriteBlocks accepts residuals narrower than
    // their block, so the extra bits do no harm.
    if (b > 0) {
        for (int i = m_plan.firstBlock[s]; i < SegmentEndBlock(s) && b > 0; ++i) {
            SBlockDescriptor& block = blocks[i];
            if (block.independent)
                continue;
            while (block.width < MAX_WRITTEN_WIDTH && b > 0) {
                const std::int64_t now = CountWords(m_profile, block.width, block.count, m_channels);
                const std::int64_t wider = CountWords(m_profile, block.width + 1, block.count, m_channels);
                // A step that adds more words than are lacking would overshoot the granule: with 3
                // lacking and steps of 2, one step is taken and the last word is sought in the
                // next block.
                if (wider - now > b || !RatioAbove(block.count, wider, threshold))
                    break;
                ++block.width;
                b -= wider - now;
                gained += wider - now;
            }
        }
    }
    m_plan.wordsNeeded[s] = b;
    // Keeps the total in step with the changed blocks, since WriteBlocks sizes the output from it.
    m_plan.segmentWords[s] += gained;
    return b > 0 ? 3 : 0;
}

// Codes the planned blocks in order. The reader must stand at the stroke's start again, as each
// block takes the next samples from it.
void CStrokeEncoder::WriteBlocks(CBinStream& out, SStrokeLayout& layout)
{
    ReportPercent(50);
    m_history = SAnalysisHistory{};
    // The layout's offsets are counted in words from here, so strokes can follow one another in
    // the same stream.
    const std::uint32_t base = out.GetPosition();
    // The plan knows every word: size the stream once.
    std::int64_t planned = 1; // the end-of-stroke header
    for (std::int64_t words : m_plan.segmentWords)
        planned += words;
    const std::uint64_t bytes =
        base + std::uint64_t(planned) * static_cast<std::uint32_t>(m_profile.bytesPerWord);
    // Skipped when the size does not fit in 32 bits, which is what Reserve takes.
    if (bytes <= 0xFFFFFFFFull)
        out.Reserve(static_cast<std::uint32_t>(bytes));
    const auto word = static_cast<std::uint32_t>(m_profile.bytesPerWord);
    std::int64_t totalSamples =
        m_plan.segmentEnds[1] + (m_plan.loopRepeats + 1) * (m_plan.segmentEnds[2] - m_plan.segmentEnds[1]);
    std::int64_t written = 0;
    std::uint32_t segmentStart[3] = {};
    const int count = static_cast<int>(m_plan.blocks.size());
    // One round more than there are blocks, so that empty segments at the end get their offset
    // too.
    for (int i = 0; i <= count; ++i) {
        for (int s = 0; s < 3; ++s) {
            if (m_plan.firstBlock[s] == i)
                segmentStart[s] = (out.GetPosition() - base) / word;
        }
        if (i == count)
            break;
        const SBlockDescriptor& b = m_plan.blocks[i];
        const std::int32_t* samples = m_reader->Read(static_cast<std::uint32_t>(b.count));
        if (m_residuals.size() < static_cast<std::size_t>(b.count))
            m_residuals.resize(static_cast<std::size_t>(b.count));
        const int width =
            ResidualsOfOrder(samples, b.count, m_channels, b.order, m_history, m_residuals.data());
        // The residuals are measured anew, and one wider than planned could not be stored in the
        // block's width.
        if (b.width > MAX_WRITTEN_WIDTH || width > b.width)
            throw CSmpEncode::BANDWIDTH;
        SBlockHeader header;
        header.independent = b.independent;
        header.loopStart = b.loopStart;
        header.width = b.width;
        header.order = b.order;
        header.count = b.count;
        WriteBlockHeader(header, m_profile, out);
        const int words = PackResiduals(out, m_profile, b.width, m_residuals.data(), b.count, m_channels);
        ++m_stats.blocks;
        m_stats.words += 1 + words;
        m_stats.samples += b.count;
        written += b.count;
        if (m_progress.IsStopRequested())
            throw CSmpEncode::CANCELLED;
        if (totalSamples > 0)
            ReportPercent(static_cast<int>(50 + 50 * written / totalSamples));
    }
    // Taken before the end-of-stroke header, which is thus not part of the loop. Without a loop,
    // loop start and loop end are equal.
    const std::uint32_t loopEnd = (out.GetPosition() - base) / word;
    WriteBlockHeader(EndOfStrokeHeader(m_profile, m_channels), m_profile, out);
    ++m_stats.words;
    layout.start = 0;
    layout.secondStart = static_cast<std::int32_t>(segmentStart[1]);
    layout.loopStart = segmentStart[2];
    layout.loopEnd = static_cast<std::int32_t>(loopEnd);
    // Source depth counts for at most 16 bits: 1000 samples of 24 bits are reported as 2000 bytes.
    m_progress.AddInputBytes(static_cast<std::int32_t>(m_playEnd * std::min(m_bits, 16) / 8));
    ReportPercent(100);
}

void EncodeStrokeBlocks(CSmpReader& reader, const SStrokeInfo& info, const SCoderProfile& profile,
                        const SEncoderOptions& options, CProgress& progress, CBinStream& out,
                        SStrokeLayout& layout)
{
    // The plan and statistics go away with this encoder; callers who want them must use the class
    // itself.
    CStrokeEncoder encoder(profile, options, progress);
    encoder.Encode(reader, info, out, layout);
}

} // namespace Kestor::Codec
