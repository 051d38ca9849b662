// Pins the coded bytes and the decoded samples of a table of strokes: every
// change to the coder must leave them exactly as they are.
#include "codec_test_signals.h"

#include "kestor/codec/smp_encode.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <map>
#include <string>

using namespace CodecTest;

namespace {
// One row of the signal table. The name becomes the first part of the key in GOLDEN, so renaming a
// row makes all its 24 hashes count as missing.
struct SGoldenSignal {
    const char* name;
    // Returns the channels interleaved in one vector, which is why the test divides its size by
    // the channel count. A plain function pointer is enough because the lambdas in the table
    // capture nothing.
    std::vector<std::int32_t> (*make)(int frames, int channels);
    // Copied into the stroke before coding. It has to agree with the depth the generator is asked
    // for, as in the music24 row, where both are 24.
    int bits;
    // Also copied into the stroke. Only the loud row sets it to something other than 0.
    std::int32_t declaredPeak;
};

// Each row is coded with 2 channel counts, 3 layouts and 4 profiles, so a new row needs 2 * 3 * 4
// = 24 new hashes; the 8 rows here make 192.
const SGoldenSignal SIGNALS[] = {
    {"sine", [](int f, int c) { return MakeSignal(ESignal::Sine, f, c); }, 16, 0},
    {"noise", [](int f, int c) { return MakeSignal(ESignal::Noise, f, c); }, 16, 0},
    // Declared quieter than it is: the coder lowers the resolution down to 12 bits.
    {"loud", [](int f, int c) { return MakeSignal(ESignal::LoudNoise, f, c); }, 16, 8191},
    {"silence", [](int f, int c) { return MakeSignal(ESignal::Silence, f, c); }, 16, 0},
    {"pluck", [](int f, int c) { return MakeSignal(ESignal::Pluck, f, c); }, 16, 0},
    {"square", [](int f, int c) { return MakeSignal(ESignal::Square, f, c); }, 16, 0},
    {"music16", [](int f, int c) { return MakeMusic(f, c, 16, 44100); }, 16, 0},
    {"music24", [](int f, int c) { return MakeMusic(f, c, 24, 48000); }, 24, 0},
};

// The short names form the last part of the key. Two profiles may rightly share a hash: noise/1/0
// has the same value for k3 and k4, since nothing that is hashed differs there, while noise/2/0
// has two values.
const std::pair<const char*, const SCoderProfile*> PROFILES[] = {
    {"default", &PROFILE_DEFAULT}, {"24", &PROFILE_24}, {"k3", &PROFILE_32_KIND3}, {"k4", &PROFILE_32_KIND4}};

// Hash of the coded stroke (bytes, layout, plan shape) and of its decoded samples and positions.
std::uint64_t CodeAndDecode(const SStroke& s, const SCoderProfile& profile)
{
    // Everything fed in below is part of the pinned value, and so is its order. Adding, dropping
    // or moving a call changes the hashes in GOLDEN even when the coder itself is unchanged.
    CHash hash;
    SCoded coded;
    try {
        Encode(s, profile, coded);
    } catch (CSmpEncode::EException e) {
        // A refusal by the coder is a pinned result too: only the error code is hashed, and
        // nothing of the half-filled output. Such a hash cannot depend on layout or profile, which
        // fits the one value shared by all the loud/.../default rows. A stroke that starts or
        // stops being refused therefore shows up as a mismatch.
        hash.Int(1000 + static_cast<int>(e));
        return hash.Value();
    }
    // Taken before decoding, so the bytes are pinned exactly as the coder left them.
    hash.Stream(coded.data);
    // The layout travels beside the coded bytes and the decoder needs it as a separate argument.
    // Hashing it catches a change that moves a position, the peak or the shift but leaves the
    // bytes alone.
    const SStrokeLayout& l = coded.layout;
    // The casts give the braced list a single element type, without which the loop would not
    // compile if the fields differ in type.
    for (std::int64_t v : {std::int64_t(l.start), std::int64_t(l.secondStart), std::int64_t(l.loopStart),
                           std::int64_t(l.loopEnd), std::int64_t(l.peak), std::int64_t(l.shift)})
        hash.Int(v);
    // The plan's repeat count and the target bits are choices of the coder that the decoder is
    // never given, so they are pinned on their own.
    hash.Int(coded.plan.loopRepeats);
    hash.Int(coded.targetBits);
    // A new decoder for each stroke keeps the prediction history of one case out of the next;
    // otherwise the hashes would depend on the order of the cases.
    CBlockDecoder decoder(profile, s.channels);
    CVectorSink sink;
    // Coding and hashing may leave the stream anywhere, and the decoder reads from the current
    // position, so it is rewound first.
    coded.data.Seek(0);
    // A decoder exception is not caught here, unlike one from the coder: a stroke the coder
    // accepted has to decode, and a throw fails the whole test.
    const SDecodedPositions found =
        decoder.DecodeStroke(coded.data, coded.layout, coded.data.GetSize(), sink);
    // Coder and decoder share one hash, so a mismatch alone does not tell which of them changed.
    // The samples are the decoder's output, not the input signal, so a lossy result is pinned as
    // it is.
    hash.Ints(sink.Samples());
    // These are the positions the decoder found by itself while reading, next to those in the
    // layout that the coder reported.
    for (std::int32_t v : {found.secondStart, found.loopStart, found.end, found.samples})
        hash.Int(v);
    return hash.Value();
}

// Expected hashes; a case missing here is printed in the form to add.
const std::map<std::string, std::uint64_t> GOLDEN = {
    {"sine/1/0/default", 0x6eeb779841177f74ull},    {"sine/1/0/24", 0x03d3b3b3496f7c2eull},
    {"sine/1/0/k3", 0xf2aa017fc57a6e96ull},         {"sine/1/0/k4", 0x5a69b6993c014297ull},
    {"sine/1/1/default", 0x2eaf3507ac998d8dull},    {"sine/1/1/24", 0xe4b993806bf704a8ull},
    {"sine/1/1/k3", 0xfbaa0994125c1b52ull},         {"sine/1/1/k4", 0x1888529cfb9bd8acull},
    {"sine/1/2/default", 0xc4c1378fa46b16b5ull},    {"sine/1/2/24", 0xa256ad7e733d1f51ull},
    {"sine/1/2/k3", 0x515d8ed08001d16bull},         {"sine/1/2/k4", 0x515d8ed08001d16bull},
    {"sine/2/0/default", 0x232705bdb2663700ull},    {"sine/2/0/24", 0x4ab9238baba9c8abull},
    {"sine/2/0/k3", 0x45df5efb3ca04f80ull},         {"sine/2/0/k4", 0xf42c75372320ab68ull},
    {"sine/2/1/default", 0xc01b929ef3f318e5ull},    {"sine/2/1/24", 0x27bf5a3fb076f534ull},
    {"sine/2/1/k3", 0xaa62a91a7427e3e1ull},         {"sine/2/1/k4", 0xa04a8d89647ec5d0ull},
    {"sine/2/2/default", 0xfef5cd42558c7f0aull},    {"sine/2/2/24", 0x2129830e9970ab1aull},
    {"sine/2/2/k3", 0x55a8beecc25952b8ull},         {"sine/2/2/k4", 0xbeb9521479fe3934ull},
    {"noise/1/0/default", 0x980c82dbc9c8b67bull},   {"noise/1/0/24", 0xf320e29de0a66f65ull},
    {"noise/1/0/k3", 0x84f5129d0d1c2038ull},        {"noise/1/0/k4", 0x84f5129d0d1c2038ull},
    {"noise/1/1/default", 0xaacc38852c775429ull},   {"noise/1/1/24", 0x33178fd0cb72a0eeull},
    {"noise/1/1/k3", 0x5f4de95bfdeb7e98ull},        {"noise/1/1/k4", 0x5f4de95bfdeb7e98ull},
    {"noise/1/2/default", 0x394cbeeec5ae473dull},   {"noise/1/2/24", 0x855847ba35c852c0ull},
    {"noise/1/2/k3", 0x3c9cfbf2abc26b14ull},        {"noise/1/2/k4", 0x3c9cfbf2abc26b14ull},
    {"noise/2/0/default", 0x03be9e1c5c31a4ebull},   {"noise/2/0/24", 0xb48660ee976246a3ull},
    {"noise/2/0/k3", 0x6449d70c142cc9aaull},        {"noise/2/0/k4", 0xe834ef57a1c07de2ull},
    {"noise/2/1/default", 0x8f4ef960514e4087ull},   {"noise/2/1/24", 0x8f82c4d74b366424ull},
    {"noise/2/1/k3", 0x4b45e8c7c2105b74ull},        {"noise/2/1/k4", 0x8c215b1d5e392d2aull},
    {"noise/2/2/default", 0x93d7f29512df9016ull},   {"noise/2/2/24", 0x4f5d909b5dbc1a73ull},
    {"noise/2/2/k3", 0x43110e3d2a43a4b9ull},        {"noise/2/2/k4", 0xb52407590276932aull},
    {"loud/1/0/default", 0x2e5741b73faf0dddull},    {"loud/1/0/24", 0x2e5741b73faf0dddull},
    {"loud/1/0/k3", 0x2e5741b73faf0dddull},         {"loud/1/0/k4", 0xcc433e1078a00ae6ull},
    {"loud/1/1/default", 0x2e5741b73faf0dddull},    {"loud/1/1/24", 0x2e5741b73faf0dddull},
    {"loud/1/1/k3", 0x2e5741b73faf0dddull},         {"loud/1/1/k4", 0xe07a7dca3aefdaeaull},
    {"loud/1/2/default", 0x2e5741b73faf0dddull},    {"loud/1/2/24", 0x2e5741b73faf0dddull},
    {"loud/1/2/k3", 0x2e5741b73faf0dddull},         {"loud/1/2/k4", 0xc7cd0c7a6a925697ull},
    {"loud/2/0/default", 0x2e5741b73faf0dddull},    {"loud/2/0/24", 0xda73886db12fea96ull},
    {"loud/2/0/k3", 0x9a6f0c2aea2f3b54ull},         {"loud/2/0/k4", 0x653453a0c0da0a27ull},
    {"loud/2/1/default", 0x2e5741b73faf0dddull},    {"loud/2/1/24", 0x9c2b12bf32e48a31ull},
    {"loud/2/1/k3", 0x9ffdf5f6aaff5dbeull},         {"loud/2/1/k4", 0xcd4279da6af6c96eull},
    {"loud/2/2/default", 0x2e5741b73faf0dddull},    {"loud/2/2/24", 0xbb3e8f917d724a63ull},
    {"loud/2/2/k3", 0x517fb31a6e8eb39eull},         {"loud/2/2/k4", 0x0cbcd24b4ddb856bull},
    {"silence/1/0/default", 0x2513d741d4e65d8full}, {"silence/1/0/24", 0xa889e78bb3caf45dull},
    {"silence/1/0/k3", 0xa91850e65aefe095ull},      {"silence/1/0/k4", 0xa91850e65aefe095ull},
    {"silence/1/1/default", 0x59aad3984a088defull}, {"silence/1/1/24", 0xe75636cda622e8c3ull},
    {"silence/1/1/k3", 0xbc4d168c52163d48ull},      {"silence/1/1/k4", 0xbc4d168c52163d48ull},
    {"silence/1/2/default", 0x438c3f426576e4c1ull}, {"silence/1/2/24", 0x0d056643db1597f8ull},
    {"silence/1/2/k3", 0xee2a733e5cfae1a7ull},      {"silence/1/2/k4", 0x4374b77a340f5f97ull},
    {"silence/2/0/default", 0xd9e5b2bd16f7c9a5ull}, {"silence/2/0/24", 0xfa1fbea00de96576ull},
    {"silence/2/0/k3", 0x1df7f34cafffc07aull},      {"silence/2/0/k4", 0x00dbf87f37c23112ull},
    {"silence/2/1/default", 0x855e64ad71ba6278ull}, {"silence/2/1/24", 0x9b6ee518f2453d0full},
    {"silence/2/1/k3", 0x781d984710999b93ull},      {"silence/2/1/k4", 0x446ff13790b3da9aull},
    {"silence/2/2/default", 0xd867c05dcf5f945eull}, {"silence/2/2/24", 0x736512e4dc9faed4ull},
    {"silence/2/2/k3", 0xe0b980194e020b1cull},      {"silence/2/2/k4", 0x3db2c7b4c3f3025aull},
    {"pluck/1/0/default", 0x88b3fc9af978e1baull},   {"pluck/1/0/24", 0x8629c41210d1c4e5ull},
    {"pluck/1/0/k3", 0x1eca249730ba0562ull},        {"pluck/1/0/k4", 0xb9cd48f5dc5d1927ull},
    {"pluck/1/1/default", 0x835fdd61705a41a1ull},   {"pluck/1/1/24", 0xcc98d1e18cdbac75ull},
    {"pluck/1/1/k3", 0x5528ee5f9fea2fe3ull},        {"pluck/1/1/k4", 0x117896f557d4abcfull},
    {"pluck/1/2/default", 0xcc53e3cc87ab1082ull},   {"pluck/1/2/24", 0xa96e4559c86fe44eull},
    {"pluck/1/2/k3", 0x3880d0e2b9496bb1ull},        {"pluck/1/2/k4", 0x3880d0e2b9496bb1ull},
    {"pluck/2/0/default", 0x2b991dd2c6b83cc4ull},   {"pluck/2/0/24", 0x030e752b2dad19cbull},
    {"pluck/2/0/k3", 0x247841b15a676ddfull},        {"pluck/2/0/k4", 0x01595f9469731157ull},
    {"pluck/2/1/default", 0x43fc5820a8a4e9dfull},   {"pluck/2/1/24", 0x93f83764beca6e30ull},
    {"pluck/2/1/k3", 0xf789a953c555feb3ull},        {"pluck/2/1/k4", 0xd8a796735b64d75aull},
    {"pluck/2/2/default", 0x030a2f8c99a0f326ull},   {"pluck/2/2/24", 0x9e6ae27e175116c9ull},
    {"pluck/2/2/k3", 0x8c5a82a04ddb0db4ull},        {"pluck/2/2/k4", 0xd3c47cb11bfdce4bull},
    {"square/1/0/default", 0xd18bfafc825e9086ull},  {"square/1/0/24", 0x1feccd12f5dbd3afull},
    {"square/1/0/k3", 0x7460a4e1c42fe47full},       {"square/1/0/k4", 0x4803d0b007b9e200ull},
    {"square/1/1/default", 0xbecae363e20f1b07ull},  {"square/1/1/24", 0x4c7eb6f442944bcaull},
    {"square/1/1/k3", 0xd6d0d8269bea6030ull},       {"square/1/1/k4", 0x69dad223ba7e7eb7ull},
    {"square/1/2/default", 0xd73c6fa38ab3d8feull},  {"square/1/2/24", 0x1d79330113b73d31ull},
    {"square/1/2/k3", 0xd9077cdc477aa0e5ull},       {"square/1/2/k4", 0xbfd9a943355f9eeaull},
    {"square/2/0/default", 0xa9d5d8dfbc1b2d72ull},  {"square/2/0/24", 0xa3181522c53b1b51ull},
    {"square/2/0/k3", 0xfd13b43a81330bf4ull},       {"square/2/0/k4", 0x5f7100e86fc4562bull},
    {"square/2/1/default", 0x1d287556864331daull},  {"square/2/1/24", 0x3f267b3986dcd266ull},
    {"square/2/1/k3", 0x7f218d2ea5261c9bull},       {"square/2/1/k4", 0x28d05f1707974956ull},
    {"square/2/2/default", 0xa399231d55956e0dull},  {"square/2/2/24", 0x413f060159b263edull},
    {"square/2/2/k3", 0x0bee870e46da505aull},       {"square/2/2/k4", 0x04401b48f41437abull},
    {"music16/1/0/default", 0xa9d48e395b590248ull}, {"music16/1/0/24", 0xe759011a58974a51ull},
    {"music16/1/0/k3", 0xc4ce809a270df145ull},      {"music16/1/0/k4", 0xaf6cd6faef58d73dull},
    {"music16/1/1/default", 0xaa56575c1808c54eull}, {"music16/1/1/24", 0x6ff748f689f13a3aull},
    {"music16/1/1/k3", 0xad776467bfa9a984ull},      {"music16/1/1/k4", 0x9b89ea7683e3d0e2ull},
    {"music16/1/2/default", 0x6b17305a6e151788ull}, {"music16/1/2/24", 0x693c05f0d3d6c52dull},
    {"music16/1/2/k3", 0x1d2b55fe08375cd4ull},      {"music16/1/2/k4", 0x7ebc68d7c0f0de0bull},
    {"music16/2/0/default", 0xb7e91f06c8abf053ull}, {"music16/2/0/24", 0x1a793012560c7fc5ull},
    {"music16/2/0/k3", 0xf0f99e11052debfaull},      {"music16/2/0/k4", 0x484af003472a88a7ull},
    {"music16/2/1/default", 0x77f2bbc378f84824ull}, {"music16/2/1/24", 0x6f196a05af7d7080ull},
    {"music16/2/1/k3", 0xfde4d4e00594054bull},      {"music16/2/1/k4", 0x4a5485edc9f87d7bull},
    {"music16/2/2/default", 0x7a68242b5086ca2bull}, {"music16/2/2/24", 0x9daa563293283dd7ull},
    {"music16/2/2/k3", 0x1d8086d8e7333456ull},      {"music16/2/2/k4", 0xa2176bdf04422541ull},
    {"music24/1/0/default", 0x2edd312b3c6fe6a7ull}, {"music24/1/0/24", 0xcfa2a0c3ab11588dull},
    {"music24/1/0/k3", 0x842bba71933d4115ull},      {"music24/1/0/k4", 0x798dc834413744c1ull},
    {"music24/1/1/default", 0x73f8001d04f5ec96ull}, {"music24/1/1/24", 0xfca3847b2a3f45beull},
    {"music24/1/1/k3", 0xc345c9a776bf9f71ull},      {"music24/1/1/k4", 0xa540a3d4e64a6603ull},
    {"music24/1/2/default", 0xd35806ed613cba72ull}, {"music24/1/2/24", 0x25ddc3242d57510full},
    {"music24/1/2/k3", 0x55280b7ffd91d242ull},      {"music24/1/2/k4", 0x232851c4dc34e1c9ull},
    {"music24/2/0/default", 0x3fc0261468172245ull}, {"music24/2/0/24", 0xe46a772e1dc47701ull},
    {"music24/2/0/k3", 0x5e717ba129336428ull},      {"music24/2/0/k4", 0x63d1e0cdd40ff289ull},
    {"music24/2/1/default", 0xf1d3b3e71a843a41ull}, {"music24/2/1/24", 0x64b5ba8ea3caf823ull},
    {"music24/2/1/k3", 0xeccec599ff47293aull},      {"music24/2/1/k4", 0x93f17ad7ac6f24d2ull},
    {"music24/2/2/default", 0xa30a15b6d3d33035ull}, {"music24/2/2/24", 0x354b695d7d25a3abull},
    {"music24/2/2/k3", 0x74c9aa0685a53acbull},      {"music24/2/2/k4", 0xd43d251005878167ull},
};
} // namespace

// Walks signal, channel count, layout and profile, builds the key for each combination and
// compares its hash with the table. Nothing stops early, so one run reports every changed case and
// prints every absent one.
TEST(Golden, CodedStrokesKeepTheirBytesAndSamples)
{
    // Counts the cases without an entry. They fail the test once, after the loops, when all their
    // rows have been printed.
    int missing = 0;
    for (const SGoldenSignal& signal : SIGNALS) {
        for (int channels : {1, 2}) {
            // Long enough to cross the largest block and the sample reader's buffer.
            const std::vector<std::int32_t> x = signal.make(channels == 1 ? 23000 : 12000, channels);
            // Taken from the data rather than from the length asked for, so the layouts below
            // always fit what the generator returned. For stereo, 24000 values give 12000 frames.
            const int frames = static_cast<int>(x.size()) / channels;
            for (int layout = 0; layout < 3; ++layout) {
                // With 23000 mono frames the three layouts span 1500 to 23000, 0 to 17250 and 777
                // to 22987. So one runs to the last frame, one starts at the very first and leaves
                // a quarter of the data behind its end, and one has uneven positions at both ends.
                // Multiplying by 3 before dividing by 4 keeps the integer result from losing
                // frames.
                SStroke s = layout == 0   ? MakeStroke(x, channels, 1500, frames, false)
                            : layout == 1 ? MakeStroke(x, channels, 0, frames * 3 / 4, true)
                                          : MakeStroke(x, channels, 777, frames - 13, true);
                // The stroke is built without these two values, so they must be set before the
                // profile loop. All four profiles then code the same stroke, which is passed as
                // const and cannot change between them.
                s.bits = signal.bits;
                s.declaredPeak = signal.declaredPeak;
                for (const auto& [profileName, profile] : PROFILES) {
                    // Gives keys such as "loud/2/1/k3": signal, channels, layout number, profile.
                    // The layout is known only by its number, so reordering the three layouts
                    // above would compare hashes of different strokes.
                    const std::string name = std::string(signal.name) + "/" + std::to_string(channels) + "/" +
                                             std::to_string(layout) + "/" + profileName;
                    const std::uint64_t value = CodeAndDecode(s, *profile);
                    // A lookup with find adds nothing to the table and tells an absent key from a
                    // wrong hash.
                    const auto found = GOLDEN.find(name);
                    if (found == GOLDEN.end()) {
                        ++missing;
                        // Prints a finished table row. The width of 16 keeps leading zeros, as in
                        // 0x03d3b3b3496f7c2e, and PRIx64 supplies the right length modifier for a
                        // 64-bit value on each platform.
                        std::printf("    {\"%s\", 0x%016" PRIx64 "ull},\n", name.c_str(), value);
                        // There is no entry to compare with, and reading through the end iterator
                        // below would be undefined.
                        continue;
                    }
                    // The key is added to the message because the two numbers alone would not say
                    // which of the 192 cases changed.
                    EXPECT_EQ(found->second, value) << name;
                }
            }
        }
    }
    // Without this check a new signal, layout or profile would pass without being pinned at all.
    EXPECT_EQ(0, missing);
}
