// Texts shared by the whole program: instrument file extensions (stored
// without the dot), the default instrument name, the two sample partitions and
// the progress marker. Use these instead of repeating the literals.
#pragma once

inline constexpr wchar_t EXT_VPDL[] = L"vpdl";    // pedal-noise sound file
inline constexpr wchar_t EXT_VPIP[] = L"vpip";    // pipe-organ sound file
inline constexpr wchar_t EXT_VKLT[] = L"vklt";    // piano sound file
inline constexpr wchar_t EXT_VSMP3[] = L"vsmp3";  // sample library, third generation
inline constexpr wchar_t EXT_VSMP4[] = L"vsmp4";  // sample library, fourth generation
inline constexpr wchar_t EXT_VSMP[] = L"vsmp";    // sample library, oldest generation
inline constexpr wchar_t EXT_VBP[] = L"vbp";      // sound and program container

inline constexpr wchar_t DEFAULT_INSTRUMENT_NAME[] = L"Instrument";
inline constexpr wchar_t PARTITION_PIANO[] = L"Piano";
inline constexpr wchar_t PARTITION_SAMP_LIB[] = L"Samp Lib";

// Passed as a message to the progress display: leaves the shown message unchanged.
inline constexpr wchar_t NO_MSG[] = L"__no_msg__";

// Four-character type tag of a file whose type is not known yet (plus terminator).
inline constexpr char EMPTY_TYPE_TAG[5] = {0, 0, 0, 0, 0};
