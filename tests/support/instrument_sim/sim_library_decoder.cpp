/*
 * Decodes a sample library of the second to fourth generation into samples and key map, and
 * refuses it with a reason at the first inconsistency. Run strips an optional CBIN container, then
 * DecodeLibrary finds the generation, splits the bytes into sections, reads the names and the key
 * map, and decodes each stroke the map names. The order matters: the generation decides the
 * section framing, and the map version decides the stroke layout. Reads go through CReader, whose
 * bounds check throws SRefusal, as do the other checks. DifferenceFromRendered compares a decoded
 * stroke with its source samples.
 */
#include "sim_library_decoder.h"

#include "sim_flash_fs.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <utility>

namespace VeskSim {

namespace {

// A refusal travels as this exception from wherever the file went wrong to
// the two entry points, which turn it into the result's reason.
struct SRefusal {
    std::string reason;
};

[[noreturn]] void Refuse(std::string reason)
{
    throw SRefusal{std::move(reason)};
}

std::string At(std::uint64_t offset)
{
    return " at byte " + std::to_string(offset);
}

// Packs the letters into the low bytes, first letter highest: "hdr" becomes 0x686472. The
// three-byte tags of the second generation and the four-byte tags of later ones with a leading
// zero byte therefore compare equal to the same constant.
constexpr std::uint32_t TagOf(const char* letters)
{
    std::uint32_t v = 0;
    for (; *letters; ++letters)
        v = v << 8 | static_cast<std::uint8_t>(*letters);
    return v;
}

std::string TagText(std::uint32_t tag)
{
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        // Zero bytes are dropped, so a three-letter tag stored in four bytes prints as three
        // letters; other unprintable bytes show as question marks.
        const char c = static_cast<char>(tag >> shift & 0xFF);
        if (c != 0)
            s += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return "\"" + s + "\"";
}

// Big-endian reads inside a window of the bytes (the file, or one section of
// it); a read that would leave the window refuses the file.
class CReader {
public:
    // The window is given as absolute offsets from data, not as a length, so positions in refusal
    // messages count from the start of the library even when the reader covers a single section.
    CReader(const std::uint8_t* data, std::size_t begin, std::size_t end, std::string what)
        : m_data(data), m_pos(begin), m_end(end), m_what(std::move(what))
    {
    }

    std::size_t Pos() const { return m_pos; }
    std::size_t Remaining() const { return m_end - m_pos; }
    void Skip(std::size_t n, const char* field)
    {
        Need(n, field);
        m_pos += n;
    }
    std::uint32_t U(std::size_t bytes, const char* field)
    {
        // The bounds check precedes the loop, so a refused field is never partly consumed.
        Need(bytes, field);
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            v = v << 8 | m_data[m_pos++];
        return v;
    }
    std::uint32_t U8(const char* field) { return U(1, field); }
    std::uint32_t U16(const char* field) { return U(2, field); }
    std::uint32_t U24(const char* field) { return U(3, field); }
    std::uint32_t U32(const char* field) { return U(4, field); }
    std::int32_t S24(const char* field)
    {
        const std::uint32_t v = U24(field);
        // Extends the sign from bit 23: 0xFFFFFF becomes 0xFFFFFFFF, which is -1, and 0x800000
        // becomes -8388608.
        return static_cast<std::int32_t>(v & 0x800000 ? v | 0xFF000000u : v);
    }
    float F32(const char* field)
    {
        const std::uint32_t bits = U32(field);
        float f = 0;
        // Copies the bit pattern rather than converting the number, and avoids reading an integer
        // through a float pointer.
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    // A text field of n bytes, ended by its first zero byte (at most `letters` of them).
    std::string Text(std::size_t n, std::size_t letters, const char* field)
    {
        // The whole field is consumed however short the text is, so the next field starts at its
        // fixed place. The length limit also ends a text that has no zero byte.
        Need(n, field);
        const char* p = reinterpret_cast<const char*>(m_data + m_pos);
        m_pos += n;
        return std::string(p, strnlen(p, std::min(n, letters)));
    }

private:
    void Need(std::size_t n, const char* field) const
    {
        // Compares with the bytes left instead of adding n to the position, so a huge n cannot
        // wrap around. This relies on the position never passing the end.
        if (n > m_end - m_pos)
            Refuse(m_what + ": " + field + At(m_pos) + " runs past its end" + At(m_end));
    }

    const std::uint8_t* m_data;
    std::size_t m_pos;
    std::size_t m_end;
    std::string m_what;
};

// The coder's constants of a file.
struct SProfile {
    int id = 0;
    int wordBits = 0;
    int wordBytes = 0;
    int blockUnit = 0;    // samples per channel of one unit block
    int granule = 0;      // the loop's coded length and start are whole numbers of these words
    bool channelWords = false; // each residual word holds samples of one channel
};

// The two 32-bit profiles share an id and differ in how residuals are spread over words;
// DecodeLibrary chooses between them by generation.
constexpr SProfile kProfile24{1, 24, 3, 24, 127, false};
constexpr SProfile kProfile32{2, 32, 4, 32, 32, false};
constexpr SProfile kProfile32ChannelWords{2, 32, 4, 32, 32, true};

struct SSection {
    std::uint32_t tag = 0;
    std::uint32_t version = 0;
    // The three offsets are absolute in the library, so the word addresses in a stroke header can
    // be compared with them directly.
    std::size_t start = 0; // of its header
    std::size_t body = 0;
    std::size_t end = 0; // after its zero fill
};

// The flat run of sections, each framed by a header of tag, version and
// body size (9 bytes in the second generation, 12 in the later ones).
std::vector<SSection> ScanSections(const std::uint8_t* data, std::size_t size, int generation)
{
    std::vector<SSection> sections;
    std::size_t pos = 0;
    while (pos < size) {
        // A new reader for each header lets the refusal name the header's position. Leftover bytes
        // too few for a header are refused here, not ignored.
        CReader r(data, pos, size, "section header" + At(pos));
        SSection s;
        s.start = pos;
        if (generation == 2) {
            s.tag = r.U24("tag");
            s.version = r.U16("version");
        } else {
            s.tag = r.U32("tag");
            s.version = r.U32("version");
        }
        const std::uint32_t bodySize = r.U32("size");
        s.body = r.Pos();
        // Checked before the end is computed, so s.end stays inside the file. Since a header has
        // at least 9 bytes, pos advances even over an empty body and the loop ends.
        if (bodySize > size - s.body)
            Refuse("section " + TagText(s.tag) + At(pos) + " claims " + std::to_string(bodySize) +
                   " bytes; the file holds " + std::to_string(size - s.body) + " more");
        s.end = s.body + bodySize;
        sections.push_back(s);
        pos = s.end;
    }
    return sections;
}

// The first section with the tag wins when there are several. The pointer refers into the vector,
// which must stay unchanged while it is used.
const SSection* FindSection(const std::vector<SSection>& sections, std::uint32_t tag)
{
    for (const SSection& s : sections)
        if (s.tag == tag)
            return &s;
    return nullptr;
}

void CheckVersion(const SSection& s, std::uint32_t version)
{
    if (s.version != version)
        Refuse("section " + TagText(s.tag) + At(s.start) + " has version " + std::to_string(s.version) +
               ", this generation writes " + std::to_string(version));
}

// The fixed predictors: row k holds the coefficients of the k-th difference.
constexpr std::int32_t kPredictors[8][7] = {
    {0, 0, 0, 0, 0, 0, 0},        {1, 0, 0, 0, 0, 0, 0},         {2, -1, 0, 0, 0, 0, 0},
    {3, -3, 1, 0, 0, 0, 0},       {4, -6, 4, -1, 0, 0, 0},       {5, -10, 10, -5, 1, 0, 0},
    {6, -15, 20, -15, 6, -1, 0},  {7, -21, 35, -35, 21, -7, 1},
};

// Past samples of one channel, carried from block to block across the stroke.
struct SHistory {
    // A ring of the last eight samples, zero before the first one. They are kept unsigned so that
    // the prediction wraps instead of overflowing.
    std::uint32_t x[8] = {};
    unsigned at = 0;

    // Back(1) is the sample pushed last. The ring size is a power of two, so the masked index
    // stays right even when the unsigned counter wraps.
    std::uint32_t Back(unsigned i) const { return x[(at - i) & 7u]; }
    void Push(std::uint32_t v)
    {
        x[at & 7u] = v;
        ++at;
    }
};

// Residuals of w bits, most significant bit first, across words of W bits.
class CBitReader {
public:
    // Keeps a reference to the words, so the vector must outlive the reader and stay unchanged.
    CBitReader(const std::vector<std::uint32_t>& words, int wordBits) : m_words(words), m_wordBits(wordBits) {}
    std::int32_t Take(int width)
    {
        // Fewer than 16 bits are left when a word is loaded, as residuals have at most 16, so the
        // buffer holds under 48 bits. With 24-bit words and width 10, two residuals leave 4 bits;
        // the next word makes 28, and the third residual leaves 18.
        while (m_have < width) {
            if (m_next >= m_words.size())
                Refuse("block residuals run past their words"); // the word counts rule this out
            m_buffer = m_buffer << m_wordBits | m_words[m_next++];
            m_have += m_wordBits;
        }
        m_have -= width;
        const std::uint32_t v = static_cast<std::uint32_t>(m_buffer >> m_have) & ((1u << width) - 1);
        // Used bits are cleared so that they don't move up into the next residual when another
        // word is shifted in.
        m_buffer &= (std::uint64_t{1} << m_have) - 1;
        // Sign extension by flipping and subtracting the top bit: at width 4, 15 becomes 7 - 8 =
        // -1, while 7 becomes 15 - 8 = 7.
        const std::uint32_t sign = 1u << (width - 1);
        return static_cast<std::int32_t>((v ^ sign) - sign);
    }

private:
    const std::vector<std::uint32_t>& m_words;
    int m_wordBits;
    std::size_t m_next = 0;
    std::uint64_t m_buffer = 0;
    int m_have = 0;
};

// Which channel each word of a block belongs to, in the order the coder
// wrote them when every word holds samples of one channel: each channel
// fills its own word; a completed word hands over to the other channel, a
// channel that has all its samples hands over at once, and the words still
// open at the end follow, channel by channel.
void ChannelWordOrder(std::uint32_t count, int channels, int width, int wordBits, std::vector<int>& owners)
{
    // Replays the coder's bit counts without touching data. Eight stereo samples of 16 bits in
    // 32-bit words give each channel four: two fill channel 0's word, two fill channel 1's, and so
    // on, for owners 0, 1, 0, 1. The arrays have two entries, so channels must be 1 or 2.
    owners.clear();
    const std::uint32_t perChannel = count / static_cast<std::uint32_t>(channels);
    std::uint32_t taken[2] = {0, 0};
    int room[2] = {wordBits, wordBits};
    int c = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        // One hand-over is enough: count is a multiple of channels, so while samples remain the
        // other channel still lacks some.
        if (taken[c] == perChannel)
            c = (c + 1) % channels;
        ++taken[c];
        if (width < room[c]) {
            room[c] -= width;
            continue;
        }
        // The word is complete; the rest of the residual starts the channel's next one.
        room[c] = wordBits - (width - room[c]);
        owners.push_back(c);
        c = (c + 1) % channels;
    }
    // A channel whose last residual fitted exactly has its full room back and adds no word; an
    // open word has less room than a whole one. Each channel thus gets exactly the words its
    // residuals need.
    for (int ch = 0; ch < channels; ++ch)
        if (room[ch] < wordBits)
            owners.push_back(ch);
}

struct SBlockHeader {
    bool independent = false;
    int width = 0;
    bool loopStart = false;
    int order = 0;
    std::uint32_t count = 0;
};

SBlockHeader ReadBlockHeader(CReader& r, const SProfile& profile, const std::string& stroke)
{
    const std::size_t at = r.Pos();
    const std::uint32_t word = r.U(static_cast<std::size_t>(profile.wordBytes), "block header");
    // The fields fill the low 24 bits in both word sizes. A three-byte word cannot fail this test,
    // so it matters for four-byte words.
    if (word >> 24 != 0)
        Refuse(stroke + ": block header" + At(at) + " has a non-zero top byte");
    SBlockHeader h;
    h.independent = (word >> 23 & 1) != 0;
    // The width is stored less one, so the four bits cover 1 to 16. For example, 0x800030 is an
    // independent block of width 1, order 0 and 48 samples.
    h.width = static_cast<int>(word >> 19 & 0xF) + 1;
    h.loopStart = (word >> 18 & 1) != 0;
    h.order = static_cast<int>(word >> 14 & 0xF);
    h.count = word & 0x3FFF;
    return h;
}

// Decodes the blocks of one stroke from its data start to its end word.
void DecodeBlocks(const std::uint8_t* data, const SSection& section, const SProfile& profile,
                  std::uint64_t startWord, std::uint64_t secondWord, std::uint64_t loopWord,
                  std::uint64_t endWord, SLibraryStroke& stroke)
{
    const std::string name = "stroke " + std::to_string(stroke.id);
    const std::uint64_t w = static_cast<std::uint64_t>(profile.wordBytes);
    // Word addresses count from the start of the library, not of the section, and are turned into
    // byte offsets to compare with the reader's position.
    const std::uint64_t secondAt = secondWord * w, loopAt = loopWord * w, endAt = endWord * w;
    // A stroke without a loop stores its loop start equal to its end word; both then count as
    // reached at the end.
    const bool loopSegment = loopWord != endWord;
    const int channels = stroke.channels;
    CReader r(data, static_cast<std::size_t>(startWord * w), section.end, name);
    // The history lives outside the block loop because dependent blocks predict from samples of
    // earlier ones. Independent blocks do not clear it; at order 0 its values are multiplied by
    // zero.
    SHistory history[2];
    std::vector<std::uint32_t> words;
    std::vector<std::uint32_t> channelWords[2];
    std::vector<int> owners;
    std::vector<std::int32_t> residuals[2];
    bool hadSecond = false, hadLoop = false;
    std::size_t secondN = 0, loopN = 0;
    for (;;) {
        const std::size_t at = r.Pos();
        const std::size_t n = stroke.samples.size();
        // Both marks are taken before the end test, since the second start or the loop start may
        // coincide with the end word. The counts are samples over both channels, not frames.
        if (at == secondAt) {
            hadSecond = true;
            secondN = n;
        }
        if (at == loopAt) {
            hadLoop = true;
            loopN = n;
        }
        // The stroke ends at its end word, where the end-of-stroke header
        // stands: not at the first header that looks like one, since a
        // segment that begins in digital silence may begin with a block of
        // the same fields.
        if (at >= endAt)
            break;
        const SBlockHeader h = ReadBlockHeader(r, profile, name);
        const auto refuseBlock = [&](const std::string& why) { Refuse(name + ": block" + At(at) + why); };
        if (h.order > 7)
            refuseBlock(" names predictor order " + std::to_string(h.order));
        // Whole frames are needed for the indexing below: 49 stereo samples would give 24 frames,
        // and the last residual would be written to frame 24, past the vector's end.
        if (h.count == 0 || h.count % static_cast<std::uint32_t>(channels) != 0)
            refuseBlock(" holds " + std::to_string(h.count) + " samples, not whole frames of " +
                        std::to_string(channels) + " channels");
        // Playback may begin at the start, the second start and the loop
        // start: each begins a block that needs no history.
        if ((at == startWord * w || at == secondAt || at == loopAt) && (!h.independent || h.order != 0))
            refuseBlock(" begins a segment but depends on earlier samples");
        // The flag must agree both ways: set on the block at the loop start word of a looped
        // stroke, clear on the others.
        if (h.loopStart != (loopSegment && at == loopAt))
            refuseBlock(h.loopStart ? " is marked as the loop start but is not at the loop start word"
                                    : " begins the loop but is not marked as its start");
        // The residual words: in sample order, or each channel's in its own words.
        const std::uint64_t bits = static_cast<std::uint64_t>(h.width) * h.count;
        // Rounded up to whole words: 48 residuals of 5 bits are 240 bits, which take 10 words of
        // 24 bits, or 8 words of 32.
        std::size_t wordCount = static_cast<std::size_t>((bits + profile.wordBits - 1) / profile.wordBits);
        if (profile.channelWords) {
            // Each channel rounds up by itself here, so the total can exceed the shared count: 48
            // stereo samples of 3 bits need 5 shared words of 32 bits, but 3 for each channel, 6
            // in all.
            ChannelWordOrder(h.count, channels, h.width, profile.wordBits, owners);
            wordCount = owners.size();
        }
        words.clear();
        for (std::size_t i = 0; i < wordCount; ++i)
            words.push_back(r.U(static_cast<std::size_t>(profile.wordBytes), "block residuals"));
        const std::uint32_t frames = h.count / static_cast<std::uint32_t>(channels);
        if (profile.channelWords) {
            for (int c = 0; c < channels; ++c)
                channelWords[c].clear();
            // Splits the interleaved words into one run per channel, so that a residual crossing a
            // word border continues in its own channel's next word.
            for (std::size_t i = 0; i < words.size(); ++i)
                channelWords[owners[i]].push_back(words[i]);
            for (int c = 0; c < channels; ++c) {
                CBitReader bitsOf(channelWords[c], profile.wordBits);
                residuals[c].resize(frames);
                for (std::uint32_t f = 0; f < frames; ++f)
                    residuals[c][f] = bitsOf.Take(h.width);
            }
        } else {
            CBitReader bitsOf(words, profile.wordBits);
            for (int c = 0; c < channels; ++c)
                residuals[c].resize(frames);
            for (std::uint32_t j = 0; j < h.count; ++j)
                residuals[j % static_cast<std::uint32_t>(channels)][j / static_cast<std::uint32_t>(channels)] =
                    bitsOf.Take(h.width);
        }
        // Order 0 gives a row of zeros, so the residual is the sample. At order 2, past samples 10
        // and then 13 predict 2 * 13 - 10 = 16, and a residual of -1 makes 15.
        const std::int32_t* row = kPredictors[h.order];
        for (std::uint32_t j = 0; j < h.count; ++j) {
            const int c = static_cast<int>(j % static_cast<std::uint32_t>(channels));
            SHistory& past = history[c];
            std::uint32_t prediction = 0;
            // Unsigned arithmetic gives the same bits as a wrapping signed sum without overflow
            // being undefined. Coefficients past the order are zero, so seven steps serve every
            // order.
            for (unsigned i = 1; i <= 7; ++i)
                prediction += static_cast<std::uint32_t>(row[i - 1]) * past.Back(i);
            const std::uint32_t sample =
                prediction + static_cast<std::uint32_t>(residuals[c][j / static_cast<std::uint32_t>(channels)]);
            // Pushed before the next sample of the channel is predicted, since prediction within a
            // block uses the block's own earlier samples too.
            past.Push(sample);
            stroke.samples.push_back(static_cast<std::int32_t>(sample));
        }
        ++stroke.blocks;
    }
    const std::size_t at = r.Pos();
    // The loop stops at or after the end word; a last block that reached beyond it is caught here.
    if (at != endAt)
        Refuse(name + ": its blocks run past its end word " + std::to_string(endWord) + At(endAt) + " to" +
               At(at));
    // A start word that points into the middle of a block is never met as a block position, so its
    // mark stays unset.
    if (!hadSecond)
        Refuse(name + ": its second start word " + std::to_string(secondWord) + " does not begin a block");
    if (!hadLoop)
        Refuse(name + ": its loop start word " + std::to_string(loopWord) + " does not begin a block");
    // The closing header is checked for its fields, but no residuals are read for it. Its sample
    // count is one unit block, for example 48 in stereo at a unit of 24.
    const SBlockHeader last = ReadBlockHeader(r, profile, name);
    if (!last.independent || last.width != 1 || last.loopStart || last.order != 0 ||
        last.count != static_cast<std::uint32_t>(channels * profile.blockUnit))
        Refuse(name + ": no end-of-stroke header at its end word" + At(endAt));
    const std::size_t endN = stroke.samples.size();
    if (loopSegment) {
        // The loop is coded from five frames past its start to five frames
        // past its end, so that its first block needs no history.
        const std::size_t lead = 5 * static_cast<std::size_t>(channels);
        if (loopN < lead || loopN < secondN)
            Refuse(name + ": its loop begins before its second start");
        stroke.loopStart = static_cast<std::int32_t>(loopN - lead);
        stroke.end = static_cast<std::int32_t>(endN - lead);
        stroke.samples.resize(static_cast<std::size_t>(stroke.end));
    } else {
        // Without a loop, both positions are the sample count, so loopStart equal to end goes with
        // loop being false.
        stroke.loopStart = static_cast<std::int32_t>(endN);
        stroke.end = static_cast<std::int32_t>(endN);
    }
    stroke.secondStart = static_cast<std::int32_t>(secondN);
    stroke.loop = loopSegment;
}

// One stroke section: its fixed header, then the zero words that put its
// loop start on a granule, then its blocks.
SLibraryStroke DecodeStroke(const std::uint8_t* data, const SSection& s, const SLibrary& library,
                            const SProfile& profile, std::int32_t id)
{
    const int generation = library.generation;
    const std::string name = "stroke " + std::to_string(id);
    // library.variant must be set by now: a third-generation library has version 11 strokes when
    // its map is not version 12, and version 10 strokes otherwise.
    const std::uint32_t version = generation == 2 ? 9 : generation == 4 || library.variant == 1 ? 11 : 10;
    CheckVersion(s, version);
    CReader r(data, s.body, s.end, name + " section" + At(s.start));
    SLibraryStroke stroke;
    stroke.id = static_cast<std::int32_t>(r.U32("stroke id"));
    stroke.type = static_cast<std::int32_t>(r.U8("type"));
    stroke.rootKey = static_cast<std::int32_t>(r.U8("root key"));
    stroke.rate = static_cast<std::int32_t>(r.U16("rate"));
    stroke.channels = static_cast<std::int32_t>(r.U8("channels"));
    stroke.scaledGain = r.U24("gain");
    stroke.exponent = static_cast<std::int32_t>(r.U8("exponent"));
    // The peak is unsigned in the second generation and signed in later ones, so the same three
    // bytes can give different numbers.
    stroke.peak = generation == 2 ? static_cast<std::int32_t>(r.U24("peak")) : r.S24("peak");
    r.Skip(2, "reserved");
    const std::uint64_t startWord = r.U32("start");
    r.Skip(5, "start decay");
    const std::uint64_t secondWord = r.U32("second start");
    r.Skip(5, "second-start decay");
    const std::uint64_t loopWord = r.U32("loop start");
    stroke.loopDecay = r.U24("loop decay");
    // The value 0x800000 marks the loop decay as switched off; the raw value is kept in loopDecay
    // all the same.
    stroke.decayEnabled = stroke.loopDecay != 0x800000;
    r.Skip(2, "reserved");
    const std::uint64_t endWord = r.U32("loop end");
    r.Skip(2, "reserved");
    if (generation >= 3) {
        if (version == 11) {
            stroke.attackLength = static_cast<std::int32_t>(r.U32("attack length"));
            stroke.attackOption = static_cast<std::int32_t>(r.U8("attack option"));
        }
        r.Skip(1, "reserved");
        stroke.gainDb = r.F32("gain in dB");
        r.Skip(1, "reserved");
        stroke.decayTime = r.F32("loop decay time");
        r.Skip(4 + 16, "reserved");
        r.Skip(4 + 1, "extra and shift");
        // Version 11 spends five bytes on the attack fields, so its fill is five shorter and the
        // header takes 96 bytes in both versions.
        r.Skip(version == 11 ? 5 : 10, "header fill");
    }
    // Must come before DecodeBlocks, which divides by the channel count and keeps state for two
    // channels at most.
    if (stroke.channels != 1 && stroke.channels != 2)
        Refuse(name + ": " + std::to_string(stroke.channels) + " channels");
    const std::uint64_t w = static_cast<std::uint64_t>(profile.wordBytes);
    // The products are 64-bit, so a large 32-bit word address cannot wrap into a plausible offset.
    if (startWord * w < r.Pos())
        Refuse(name + ": its data would begin at word " + std::to_string(startWord) + ", inside its header");
    // The decoder moves forward once and notes each mark as it passes, which requires this order.
    // Equal words are allowed.
    if (!(startWord <= secondWord && secondWord <= loopWord && loopWord <= endWord))
        Refuse(name + ": its start, second start, loop start and end words are out of order");
    // The extra word leaves room for the end-of-stroke header, which stands at the end word
    // itself.
    if (endWord * w + w > s.end)
        Refuse(name + ": its end word " + std::to_string(endWord) + " lies past its section");
    const std::uint64_t g = static_cast<std::uint64_t>(profile.granule);
    // With a granule of 127, a loop from word 254 to word 1524 passes: 254 is 2 granules and the
    // length of 1270 is 10. Without a loop the length is 0, but the end word must still lie on a
    // granule.
    if (loopWord % g != 0 || (endWord - loopWord) % g != 0)
        Refuse(name + ": its loop (words " + std::to_string(loopWord) + " to " + std::to_string(endWord) +
               ") is not on whole granules of " + std::to_string(g) + " words");
    DecodeBlocks(data, s, profile, startWord, secondWord, loopWord, endWord, stroke);
    return stroke;
}

void ReadCommon(const std::uint8_t* data, const SSection& s, SLibrary& lib)
{
    CheckVersion(s, lib.generation == 2 ? 9 : lib.generation == 3 ? 10 : 11);
    CReader r(data, s.body, s.end, "common section");
    if (lib.generation == 2) {
        lib.appVersion = r.U24("app version");
        lib.appBuild = r.U24("app build");
        lib.nameVersion = r.U24("name version");
        lib.flags = r.U8("flags");
        r.Skip(2, "reserved");
    } else {
        lib.converterId = r.U8("converter id");
        lib.converterBuild = r.U16("converter build");
        lib.appBuild = r.U24("app build");
        lib.nameVersion = r.U24("name version");
        lib.flags = r.U8("flags");
    }
    // Each name takes 33 bytes, of which at most 32 are text, so an unterminated name loses its
    // last byte.
    lib.nameMain = r.Text(33, 32, "main name");
    lib.nameSub = r.Text(33, 32, "sub name");
    lib.nameAux = r.Text(33, 32, "aux name");
}

void ReadCategory(const std::uint8_t* data, const SSection& s, SLibrary& lib)
{
    CheckVersion(s, lib.generation == 2 ? 5 : 7);
    CReader r(data, s.body, s.end, "category section");
    lib.hasCategory = true;
    lib.category = r.U8("category");
    lib.subCategory = r.U8("sub-category");
    if (lib.generation == 2) {
        r.Skip(3, "timbre, envelope and motion");
        // The length byte is read first, as the argument, and Skip then passes over that many
        // bytes. A length of 0 skips nothing.
        r.Skip(r.U8("production length"), "production");
        r.Skip(r.U8("origin length"), "origin");
    } else {
        r.Skip(6, "reserved");
    }
}

// The key map. The second generation lists layers with their zone's top
// note and mode (the zones follow from the strokes' root keys); the later
// ones list zones with their layers.
void ReadMap(const std::uint8_t* data, const SSection& s, SLibrary& lib)
{
    const int v = static_cast<int>(s.version);
    if (lib.generation == 2)
        CheckVersion(s, 10);
    else if (v < 12 || v > 21)
        Refuse("map section" + At(s.start) + " has version " + std::to_string(v) + ", outside 12 to 21");
    // Kept because DecodeLibrary derives the variant from it, and with that the stroke version,
    // before decoding any stroke.
    lib.mapVersion = v;
    CReader r(data, s.body, s.end, "map section");
    lib.gainQ20 = r.U24("instrument gain");
    lib.detuneQ8 = r.S24("instrument detune");
    if (lib.generation == 2)
        r.Skip(9, "reserved");
    for (std::size_t k = 0; k < 128; ++k) {
        // The gain and detune pairs are interleaved key by key, and version 21 puts the key's pair
        // bytes right behind them, so the arrays cannot be read one after another.
        lib.keyGainQ20[k] = r.U24("key gain");
        lib.keyDetuneQ8[k] = r.S24("key detune");
        if (v == 21)
            for (std::uint8_t& b : lib.keyPairs[k])
                b = static_cast<std::uint8_t>(r.U8("key pair"));
    }
    if (lib.generation == 2) {
        const std::uint32_t layers = r.U24("layer count");
        // Each record makes a zone with a single layer. The root key has to wait for
        // BuildSecondGenerationZones, since it comes from strokes not decoded yet. A count too
        // large for the section ends in a refusal by the reader.
        for (std::uint32_t i = 0; i < layers; ++i) {
            SLibraryZone zone;
            SLibraryLayer layer;
            layer.strokeId = static_cast<std::int32_t>(r.U24("layer stroke id"));
            layer.gainQ20 = r.U24("layer gain");
            layer.detuneQ8 = r.S24("layer detune");
            zone.topNote = static_cast<std::int32_t>(r.U8("top note"));
            layer.strength = static_cast<std::int32_t>(r.U16("relative strength"));
            zone.mode = static_cast<std::int32_t>(r.U8("zone mode"));
            r.Skip(2, "reserved");
            zone.layers.push_back(layer);
            lib.zones.push_back(zone);
        }
        return;
    }
    if (v == 21) {
        // S1 and S2, S3-S9 in 11 bytes (S3, S6, S8, S4 of two bytes, then
        // S5, S7, S9 of one), S10-S13, L1-L4, the value and the flag: 31 bytes.
        std::array<std::uint32_t, 13>& S = lib.settings;
        // The index is the setting's number less one, so the stored order jumps: S6 goes to S[5]
        // before S4 goes to S[3].
        S[0] = r.U8("S1");
        S[1] = r.U8("S2");
        S[2] = r.U16("S3");
        S[5] = r.U16("S6");
        S[7] = r.U16("S8");
        S[3] = r.U16("S4");
        S[4] = r.U8("S5");
        S[6] = r.U8("S7");
        S[8] = r.U8("S9");
        for (std::size_t i = 9; i < 13; ++i)
            S[i] = r.U8("S10-S13");
        for (std::uint32_t& level : lib.levelsQ20)
            level = r.U24("level");
        lib.settingValue = r.U8("setting value");
        lib.settingFlag = r.U8("setting flag") != 0;
    }
    const std::uint32_t zones = r.U8("zone count");
    for (std::uint32_t z = 0; z < zones; ++z) {
        SLibraryZone zone;
        zone.rootKey = static_cast<std::int32_t>(r.U8("root key"));
        zone.topNote = static_cast<std::int32_t>(r.U8("top note"));
        // Fields were added by version, and a field read under the wrong version would shift all
        // that follow. Those absent from the section keep their initial values.
        if (v >= 13)
            zone.bottomNote = static_cast<std::int32_t>(r.U8("bottom note"));
        zone.mode = static_cast<std::int32_t>(r.U8("zone mode"));
        if (v >= 13)
            zone.playback = static_cast<std::int32_t>(r.U8("playback"));
        if (v >= 14)
            zone.oneShot = r.U8("one shot") != 0;
        const std::uint32_t layers = r.U16("layer count");
        for (std::uint32_t i = 0; i < layers; ++i) {
            SLibraryLayer layer;
            layer.strokeId = static_cast<std::int32_t>(r.U32("layer stroke id"));
            layer.strength = static_cast<std::int32_t>(r.U16("relative strength"));
            if (v >= 14) {
                layer.velocityMin = static_cast<std::int32_t>(r.U8("velocity min"));
                layer.velocityMax = static_cast<std::int32_t>(r.U8("velocity max"));
            }
            zone.layers.push_back(layer);
        }
        lib.zones.push_back(std::move(zone));
    }
    if (v == 12) {
        // Version 12 stores no bottom notes: zones from the highest root
        // down, each starting above the next lower zone's top.
        std::stable_sort(lib.zones.begin(), lib.zones.end(),
                         [](const SLibraryZone& a, const SLibraryZone& b) { return a.rootKey > b.rootKey; });
        // With roots 72, 60 and 48 and tops 127, 65 and 53, the first zone starts at 66 and the
        // second at 54. The last has no lower neighbour and keeps its initial bottom note.
        for (std::size_t i = 0; i + 1 < lib.zones.size(); ++i)
            lib.zones[i].bottomNote = lib.zones[i + 1].topNote + 1;
    }
    // The tail is optional: the flag is read when more than its own four bytes remain, so a value
    // byte can follow.
    if (v == 21 && r.Remaining() > 4 && r.U32("tail flag") != 0)
        lib.tailValue = r.U8("tail value");
}

// Second generation: each layer is a zone of its own whose root key comes
// from its stroke and whose bottom lies above the top of the zone with the
// next lower root.
void BuildSecondGenerationZones(SLibrary& lib)
{
    // Taking front() relies on ReadMap giving each of these zones one layer. The root keys must be
    // complete before the next loop, which compares every zone with the others.
    for (SLibraryZone& zone : lib.zones)
        if (const SLibraryStroke* stroke = lib.FindStroke(zone.layers.front().strokeId))
            zone.rootKey = stroke->rootKey;
    for (SLibraryZone& zone : lib.zones) {
        const SLibraryZone* below = nullptr;
        // Picks the highest root strictly below this zone's, ignoring roots of 0. With roots 48
        // (top 53), 60 (top 65) and 72, zone 72 starts at 66, zone 60 at 54, and zone 48 at 1.
        // Zones of equal root get the same bottom note.
        for (const SLibraryZone& other : lib.zones)
            if (other.rootKey > 0 && other.rootKey < zone.rootKey && (!below || other.rootKey > below->rootKey))
                below = &other;
        zone.bottomNote = below ? below->topNote + 1 : 1;
    }
}

void DecodeLibrary(const std::uint8_t* data, std::size_t size, SLibrary& lib)
{
    // The generation from the first section's tag and version.
    if (size >= 4 && std::memcmp(data, "VSMP", 4) == 0) {
        // Tag and version here are also the header of the first section, which ScanSections reads
        // again from offset 0.
        CReader r(data, 4, size, "file header");
        const std::uint32_t version = r.U32("version");
        if (version != 30 && version != 40)
            Refuse("a \"VSMP\" library of version " + std::to_string(version));
        lib.generation = version == 30 ? 3 : 4;
    } else if (size >= 3 && std::memcmp(data, "VSS", 3) == 0) {
        CReader r(data, 3, size, "file header");
        const std::uint32_t version = r.U16("version");
        if (version == 8)
            Refuse("a first-generation library (\"VSS\" version 8), which no instrument of this kind takes");
        if (version != 11)
            Refuse("a \"VSS\" library of version " + std::to_string(version));
        lib.generation = 2;
    } else {
        Refuse("not a sample library: it begins with neither \"VSS\" nor \"VSMP\"");
    }
    const std::vector<SSection> sections = ScanSections(data, size, lib.generation);
    SProfile profile = kProfile24;
    if (lib.generation >= 3) {
        // In these generations the first section's body begins with the coder profile, which sets
        // the word size used from here on.
        CReader r(data, sections.front().body, sections.front().end, "file header");
        lib.profileId = static_cast<int>(r.U16("coder profile"));
        lib.revision = static_cast<int>(r.U16("revision"));
        if (lib.profileId == 2)
            profile = lib.generation == 4 ? kProfile32ChannelWords : kProfile32;
        else if (lib.profileId != 1)
            Refuse("unknown coder profile " + std::to_string(lib.profileId));
    } else {
        lib.profileId = 1;
    }
    lib.wordBytes = profile.wordBytes;
    // Stroke data is addressed in words from the start of the library, so each section must begin
    // and end on a word, whether of three bytes or four.
    for (const SSection& s : sections)
        if (s.end % static_cast<std::size_t>(profile.wordBytes) != 0)
            Refuse("section " + TagText(s.tag) + At(s.start) + " does not end on a whole word");

    const SSection* common = FindSection(sections, TagOf("hdr"));
    if (!common)
        Refuse("no common section \"hdr\"");
    ReadCommon(data, *common, lib);
    if (const SSection* category = FindSection(sections, TagOf("cat")))
        ReadCategory(data, *category, lib);
    const SSection* map = FindSection(sections, TagOf("map"));
    if (!map)
        Refuse("no map section \"map\"");
    ReadMap(data, *map, lib);
    // Set after ReadMap and before the strokes, because DecodeStroke picks the expected section
    // version from it.
    lib.variant = lib.generation == 3 && lib.mapVersion != 12 ? 1 : 0;

    // Every stroke a layer names, from the first stroke section that carries its id.
    std::map<std::int32_t, const SSection*> strokeSections;
    for (const SSection& s : sections)
        if (s.tag == TagOf("stk")) {
            CReader r(data, s.body, s.end, "stroke section" + At(s.start));
            // Emplace leaves an existing entry alone, which makes the first section with an id
            // win.
            strokeSections.emplace(static_cast<std::int32_t>(r.U32("stroke id")), &s);
        }
    std::set<std::int32_t> decoded;
    for (const SLibraryZone& zone : lib.zones)
        for (const SLibraryLayer& layer : zone.layers) {
            // Layers may share a stroke; it is decoded once, at its first use. The strokes
            // therefore stand in the order of the key map, and sections no layer names are not
            // decoded.
            if (!decoded.insert(layer.strokeId).second)
                continue;
            const auto found = strokeSections.find(layer.strokeId);
            if (found == strokeSections.end())
                Refuse("stroke " + std::to_string(layer.strokeId) + " of the key map has no stroke section");
            lib.strokes.push_back(DecodeStroke(data, *found->second, lib, profile, layer.strokeId));
        }
    // Runs after the strokes are in place, since the zones take their root keys from them.
    if (lib.generation == 2)
        BuildSecondGenerationZones(lib);

    if (const SSection* preset = FindSection(sections, TagOf("sty"))) {
        // Just the section's version is checked; its body is not read.
        CheckVersion(*preset, lib.generation == 2 ? 5 : lib.generation == 3 ? 7 : 17);
        lib.hasPreset = true;
    }
    if (lib.generation >= 3) {
        // The third and fourth generation always close with a meta section:
        // a library without one was cut short.
        const SSection* meta = FindSection(sections, TagOf("meta"));
        if (!meta)
            Refuse("no meta section \"meta\": the library ends early");
        CheckVersion(*meta, 1);
        CReader r(data, meta->body, meta->end, "meta section");
        lib.metaProfileId = r.U16("profile id");
        lib.metaOffset = r.U32("offset");
        r.Skip(4, "filler count");
        lib.hasMeta = true;
    }
}

// The container stores its numbers low byte first, unlike the library inside it, so it cannot use
// CReader.
std::uint32_t Le32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The CBIN container: its header (little-endian), its checksum over what the
// file holds, and the payload between header and trailer.
void ReadContainer(const std::uint8_t* data, std::size_t size, SLibraryContainer& c, std::size_t& payload,
                   std::size_t& payloadSize)
{
    // 26 is the 24-byte header plus the two-byte trailer of layout 0, and covers the fixed fields
    // read below. Layout 1 has a 44-byte header and no trailer, and is measured again once the
    // layout is known.
    if (size < 26)
        Refuse("a CBIN file of " + std::to_string(size) + " bytes is too small");
    c.present = true;
    c.layout = Le32(data + 4);
    if (c.layout > 1)
        Refuse("CBIN layout " + std::to_string(c.layout) + " is not supported");
    const std::size_t header = c.layout == 1 ? 44 : 24;
    const std::size_t trailer = c.layout == 0 ? 2 : 0;
    if (size < header + trailer)
        Refuse("a CBIN file of " + std::to_string(size) + " bytes is shorter than its header");
    // The four letters have no zero byte behind them when all are used, hence the limit.
    c.tag = std::string(reinterpret_cast<const char*>(data + 8), strnlen(reinterpret_cast<const char*>(data + 8), 4));
    c.bank = static_cast<std::uint32_t>(data[12]) | static_cast<std::uint32_t>(data[13]) << 8;
    // Going through 16 signed bits lets 0xFFFF come out as -1 instead of 65535.
    c.location = static_cast<std::int16_t>(static_cast<std::uint16_t>(data[14] | data[15] << 8));
    c.category = static_cast<std::int32_t>(Le32(data + 16));
    c.version = static_cast<std::int32_t>(Le32(data + 20));
    if (c.layout == 1) {
        c.checksum = Le32(data + 24);
        // This checksum covers the bytes after the header, so a change to the header fields does
        // not affect it. The CRC-16 of layout 0 covers the header as well, up to the trailer.
        const std::uint32_t crc = Crc32(data + header, size - header);
        if (crc != c.checksum)
            Refuse("the CBIN header records the CRC-32 " + std::to_string(c.checksum) + ", the payload has " +
                   std::to_string(crc));
    } else {
        c.checksum = static_cast<std::uint32_t>(data[size - 2]) | static_cast<std::uint32_t>(data[size - 1]) << 8;
        const std::uint32_t crc = FrameCrc16(data, size - 2);
        if (crc != c.checksum)
            Refuse("the CBIN trailer records the CRC-16 " + std::to_string(c.checksum) + ", the file has " +
                   std::to_string(crc));
    }
    payload = header;
    payloadSize = size - header - trailer;
}

SLibraryResult Run(const std::uint8_t* data, std::size_t size, bool container)
{
    SLibraryResult result;
    try {
        std::size_t payload = 0, payloadSize = size;
        // Bytes without the CBIN letters are taken as a bare library. With container false the
        // letters are not looked for, and a wrapped file is refused as no sample library.
        if (container && size >= 4 && std::memcmp(data, "CBIN", 4) == 0)
            ReadContainer(data, size, result.library.container, payload, payloadSize);
        // The payload alone, so that no read can reach the container's trailer.
        const std::vector<std::uint8_t> library(data + payload, data + payload + payloadSize);
        // The copy also puts the library at offset 0, which its word addresses and whole-word
        // checks count from. Empty input gets this far and is refused for lacking a known tag.
        DecodeLibrary(library.data(), library.size(), result.library);
        result.ok = true;
    } catch (const SRefusal& refusal) {
        result.reason = refusal.reason;
        // Container fields read before the refusal are saved across the reset, so a caller can
        // still see them; the half-decoded rest is dropped.
        const SLibraryContainer kept = result.library.container;
        result.library = SLibrary{};
        result.library.container = kept;
    }
    return result;
}

} // namespace

const SLibraryStroke* SLibrary::FindStroke(std::int32_t id) const
{
    // Returns null for an unknown id. The pointer refers into strokes and is lost when that vector
    // grows.
    for (const SLibraryStroke& s : strokes)
        if (s.id == id)
            return &s;
    return nullptr;
}

SLibraryResult DecodeLibraryFile(const std::uint8_t* data, std::size_t size)
{
    return Run(data, size, true);
}

SLibraryResult DecodeLibraryPayload(const std::uint8_t* data, std::size_t size)
{
    return Run(data, size, false);
}

std::string DifferenceFromRendered(const SLibraryStroke& decoded, const std::vector<std::int32_t>& rendered,
                                   std::int32_t renderedLoopStart, std::int32_t renderedEnd, int* shift)
{
    // A decoded stroke may be longer than the rendered one but not shorter. The extra samples are
    // compared with the continued loop, or with the rendered data and zeros when there is none.
    if (decoded.end < renderedEnd)
        return "only " + std::to_string(decoded.end) + " of " + std::to_string(renderedEnd) + " samples";
    const std::int64_t L = renderedLoopStart, E = renderedEnd;
    auto source = [&](std::int64_t i) -> std::int32_t {
        // Folds positions past the loop start back into the loop. With L = 40 and E = 100, 70
        // stays 70, 100 becomes 40 and 125 becomes 65. E > L also keeps the modulus from being
        // zero.
        if (E > L && L >= 0 && i > L)
            i = L + (i - L) % (E - L);
        return i < static_cast<std::int64_t>(rendered.size()) ? rendered[static_cast<std::size_t>(i)] : 0;
    };
    // The coder keeps the top bits of every sample: the rendered ones come
    // back shifted down by one number of bits throughout.
    std::size_t best = 0;
    int bestShift = 0;
    // The smallest shift that matches the whole stroke wins, so pure silence reports 0. An empty
    // result means a match, and shift is written in that case alone.
    for (int down = 0; down <= 24; ++down) {
        std::size_t i = 0;
        while (i < decoded.samples.size() &&
               (source(static_cast<std::int64_t>(i)) >> down) == decoded.samples[i])
            ++i;
        if (i == decoded.samples.size()) {
            if (shift)
                *shift = down;
            return {};
        }
        if (i > best) {
            best = i;
            bestShift = down;
        }
    }
    // Reached when no shift matched to the end, so best lies below the sample count and indexes
    // the first sample that differs at the best shift.
    return "samples differ at every resolution; " + std::to_string(bestShift) + " bits down they agree up to " +
           std::to_string(best) + " of " + std::to_string(decoded.samples.size()) + ", where " +
           std::to_string(source(static_cast<std::int64_t>(best)) >> bestShift) + " became " +
           std::to_string(decoded.samples[best]);
}

} // namespace VeskSim
