// The instrument side of the user-interface (id 6), instrument-control (id
// 10) and MIDI-extension (id 13) families. Each decodes the host's frames
// with the firmware's own bounded reader, keeps what an instrument keeps and
// answers as one would; switches let tests bend the answers. Register them
// with CFirmware::RegisterFamily under their ID.
#pragma once

#include "sim_firmware.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace VeskSim {

// The display: granted to the host between begin and end; its line layout;
// the text and the progress value last written on each line.
class CUIFamily : public IFamily {
public:
    static constexpr std::uint32_t ID = 6;
    struct SLine {
        std::uint32_t width = 20;
        std::uint32_t kind = 0;
        std::uint32_t extra = 0;
        std::string text;
        std::uint32_t progress = 0;
        std::uint32_t graphic = 0;
    };

    CUIFamily();
    std::uint32_t GetVersion() const override { return 1; }
    void OnFrame(CFirmware& firmware, const SFrame& frame) override;

    bool granted = false;
    std::vector<SLine> lines;      // the layout the info reply reports
    std::uint32_t infoResult = 0;  // result of the info reply
    std::uint32_t endResult = 0;   // result of the end acknowledge when the display is granted
    std::size_t ignoredWrites = 0; // texts and progress on unknown lines or while not granted
    // What the display went through: "begin", "end", "info", "text <line> <text>",
    // "progress <line> <value>".
    std::vector<std::string> log;
};

// Instrument and per-note parameters, and the reports of played strokes.
class CInstrCtrlFamily : public IFamily {
public:
    static constexpr std::uint32_t ID = 10;
    static constexpr std::uint32_t NOTES = 128;

    explicit CInstrCtrlFamily(std::uint32_t version = 3) : m_version(version) {}
    std::uint32_t GetVersion() const override { return m_version; }
    void OnFrame(CFirmware& firmware, const SFrame& frame) override;

    // Reports a played stroke when the reports are on; false when they are off.
    bool PlayStroke(CFirmware& firmware, std::uint32_t first, std::uint32_t second, std::uint32_t third,
                    std::uint32_t word, std::array<std::int32_t, 3> words, std::uint32_t fourth);

    std::string instrument = "Piano";
    std::int32_t instrParam = 0;
    std::array<std::array<std::int32_t, NOTES>, 2> noteParams{}; // per selector
    bool strokesOn = false;
    std::uint32_t strokeEnableResult = 0; // result of the stroke-enable acknowledge
    bool ackInstrParam = true;            // false: the instrument-parameter request goes unanswered
    std::size_t refused = 0;              // requests with a note or selector out of range

private:
    std::uint32_t m_version;
};

// Note reports upstream while switched on: a keyboard the tests play.
class CMIDIXFamily : public IFamily {
public:
    static constexpr std::uint32_t ID = 13;
    std::uint32_t GetVersion() const override { return 0; }
    void OnFrame(CFirmware& firmware, const SFrame& frame) override;

    // Key pressed / released on the keyboard; reported only while upstream is on.
    bool Press(CFirmware& firmware, std::uint32_t key, std::uint32_t velocity);
    bool Release(CFirmware& firmware, std::uint32_t key);

    bool upstream = false;
    std::uint32_t enableResult = 0;
    bool answerEnable = true; // false: enable requests go unanswered
};

} // namespace VeskSim
