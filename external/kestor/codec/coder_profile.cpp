#include "kestor/codec/coder_profile.h"

namespace Kestor::Codec {

const SCoderProfile PROFILE_DEFAULT{0,    32, 32, 64, 32, 16352, 1, 4, {1, 1}, {1, 1}, {false, false, false},
                                    false};
const SCoderProfile PROFILE_24{1, 24, 24, 32, 24, 16368, 127, 3, {8, 5}, {8, 5}, {false, false, true}, false};
const SCoderProfile PROFILE_32_KIND3{
    2, 32, 32, 48, 32, 16352, 32, 4, {32, 15}, {32, 15}, {false, false, true}, false};
const SCoderProfile PROFILE_32_KIND4{
    2, 32, 32, 48, 32, 16352, 32, 4, {39, 19}, {78, 37}, {false, false, true}, true};

} // namespace Kestor::Codec
