// The help texts of the simple page's controls and of the parts of the drawn
// keyboard and the waveform graph: title, a line break, body. Gesture lines
// of the body start with the bullet.
#include "widgets/tooltip.h"

#include <wx/xrc/xmlres.h>

namespace Tooltip {

namespace {

// These strings are built at program start, when this source file's globals are initialised.
// BuildTables reads them, so a CTooltip must not be a global object of another source file: its
// constructor could run before they exist.
const wxString kCtrl = "Ctrl";
const wxString kShift = "Shift";
const wxString kAlt = "Alt";
const wxString kUp = "Up Arrow";
const wxString kDown = "Down Arrow";
const wxString kLeft = "Left Arrow";
const wxString kRight = "Right Arrow";
const wxString kBullet = "-";

// A gesture line: the bullet, a blank and the text.
wxString Gesture(const wxString& text)
{
    // The bullet goes in front of the text once, even when the text holds line breaks. Callers put
    // the break at the end of the argument, so "Magnify Zoom (M)" with a closing break ends its
    // own line and the bullet of the next gesture opens a new one.
    return kBullet + " " + text;
}

// A keyboard shortcut on a line of its own, after the text it follows: the
// title line names the control's own shortcut, this one another.
wxString Shortcut(const wxString& command, const wxString& keys)
{
    // The break comes first here, unlike in the gestures, which carry theirs at the end. After a
    // text without a closing break the shortcut stands on the very next line; after a text that
    // ends in a break, an empty line separates the two.
    return "\n" + Gesture(command + " (" + keys + ")");
}

// The last line of the spin controls' help.
wxString DragValue()
{
    // The first break ends the sentence before it and the second leaves an empty line. The text in
    // front should therefore not end in a break of its own, or the gap grows to two lines.
    return "\n\n" + Gesture("Inc/Dec Value (Mouse Drag)");
}

// wxWidgets hands out these numbers at run time and returns the same one for the same name, so the
// keys cannot be constants. A name that no control uses does not fail: it gets a fresh number, and
// its text is then simply never found. Spell the names exactly as the layout does.
int32_t Id(const char* layoutId)
{
    return wxXmlResource::GetXRCID(layoutId);
}

} // namespace

// Fixed part numbers and run-time control ids are keys of the same map, so they must not overlap.
// Each assignment replaces what the key held before, which means that a second entry for an id
// silently wins over the first.
void CTooltip::BuildTables()
{
    // What is written through this reference lands in the default table; the other two are filled
    // at the end by index. The copying loop must stay below the texts of the parts: reading a key
    // that is not there yet would insert an empty string and copy that.
    std::map<int32_t, wxString>& text = m_tables[0];

    // The waveform graph.
    text[16001] = "Start Marker\n" + Gesture("Move Audio Start Position. (Mouse Drag)");
    text[16003] = "Stop Marker\n" + Gesture("Move Audio Stop Position (Mouse Drag)\n") +
                  Gesture("Move and Override Snap to Phase (" + kAlt + " + Mouse Drag)");
    text[16005] = "Loop Marker\n" + Gesture("Move Loop Start Position (Mouse Drag)\n") +
                  Gesture("Move and Override Snap to Phase (" + kAlt + " + Mouse Drag)");
    // The last gesture has no closing break because Shortcut brings its own. The final line reads
    // "- Zoom In / Out (Ctrl + + / Ctrl + -)": the first plus of the pair joins the keys, the
    // second is the key to press.
    text[16007] = "Waveform Editor\n" + Gesture("Horizontal Zoom (Mouse Wheel)\n") +
                  Gesture("Vertical Zoom (Mouse Drag / " + kShift + " + Mouse Wheel)\n") +
                  Gesture("Magnify Zoom (M)\n") + Gesture("Horizontal Slide (Mouse Drag)\n") +
                  Gesture("Make Selection (" + kShift + " + Mouse Drag)\n") +
                  Gesture("Set closest Marker at Mouse Position (" + kAlt + " + Mouse Click)\n") +
                  Gesture("Focus Zone (Mouse Double Click)") + Shortcut("Zoom In / Out", kCtrl + " + + / " + kCtrl + " + -");
    // This is the source for 16008, one number below it. The other neighbouring pairs in the loop
    // run upwards, such as 16002 from 16001, so 16008 must not be taken for a second state of
    // 16007.
    text[16009] = "Loop Region\n" + Gesture("Move the Loop, Keeping its Length (Mouse Drag)\n") +
                  Gesture("Move and Override Snap to Phase (" + kAlt + " + Mouse Drag)");
    // The drawn keyboard.
    text[16011] = "Zone Boundary\n" + Gesture("Move Zone Boundary (Mouse Drag)\n") +
                  Gesture("Detach from the Adjacent Zone (" + kAlt + " + Mouse Drag)");
    text[16013] = "Root Key\n" + Gesture("Move Zone (Mouse Drag)\n") +
                  Gesture("Copy Zone (" + kCtrl + " + Mouse Drag)\n") +
                  Gesture("Show Zone Menu (Right Click)\n") +
                  Gesture("Select Multiple (" + kShift + "/" + kCtrl + " + Mouse Click)");
    // Two alternative key pairs share one gesture line, which comes out as "(Up Arrow / Down
    // Arrow) or (Ctrl+Left Arrow / Ctrl+Right Arrow)". The plain left and right arrows belong to
    // the line after it, so the modifier is what tells the two apart.
    text[16015] = "Zone Header\n" + Gesture("Move Zone (Mouse Drag)\n") +
                  Gesture("Shrink/Expand Zone (Double Click)\n") +
                  Gesture("Select Multiple (" + kShift + "/" + kCtrl + " + Mouse Click)\n") +
                  Gesture("Change Zone Focus (" + kUp + " / " + kDown + ") or (" + kCtrl + "+" + kLeft +
                          " / " + kCtrl + "+" + kRight + ")\n") +
                  Gesture("Change Sample Focus (" + kLeft + " / " + kRight + ")");
    // The title is the same as that of 16018, and the body lists just the import, the one gesture
    // that both share. The loop gives 16019 and 16020 the longer text of 16018, not this one.
    text[16017] = "Keyboard\n" + Gesture("Import Audio File (Drag And Drop)");
    text[16018] = "Keyboard\n" + Gesture("Focus Zone (Mouse Click)\n") +
                  Gesture("Select Multiple (" + kShift + "/" + kCtrl + " + Mouse Click)\n") +
                  Gesture("Show Zone Menu (Right Click)\n") + Gesture("Import Audio File (Drag And Drop)");
    // The two warnings report an event instead of offering gestures, so their bodies carry no
    // bullet. The loop repeats them under 16024 and 16025, the other ids that count as warnings.
    // All four need a text, since a tip without a body is not shown.
    text[16021] = "Import Warning\nCollision Detected";
    text[16022] = "Import Warning\nPitch Detection Failed";
    // The double break sets the explaining sentence apart from the gestures, the same gap that
    // DragValue makes for the spin controls.
    text[16023] = "Samples\nChoose the Active Sample for this Zone\n\n" +
                  Gesture("Show Sample Context Menu (Right Click)\n") +
                  Gesture("Select Multiple (" + kShift + "/" + kCtrl + " + Mouse Click)\n") +
                  Gesture("Clear Selection (Mouse Click outside Sample Button)\n") +
                  Gesture("Change Sample Focus (" + kLeft + " / " + kRight + ")");
    // The same help for the other state of a part.
    for (const auto& [copy, of] : std::initializer_list<std::pair<int32_t, int32_t>>{{16002, 16001},
                                                                                     {16004, 16003},
                                                                                     {16006, 16005},
                                                                                     {16008, 16009},
                                                                                     {16012, 16011},
                                                                                     {16014, 16013},
                                                                                     {16016, 16015},
                                                                                     {16019, 16018},
                                                                                     {16020, 16018},
                                                                                     {16024, 16021},
                                                                                     {16025, 16022}})
        text[copy] = text[of];

    // The toolbar.
    text[Id("ID_TOOL_BUTTON_NEW")] =
        "New Project (" + kCtrl + " + N)\nCreate a New Project\n" + Shortcut("New Project", kCtrl + " + W");
    text[Id("ID_TOOL_BUTTON_OPEN")] = "Open Project (" + kCtrl + " + O)\nOpen an Existing Project";
    // A button and the arrow beside it have ids of their own, so the pointer gets different help
    // on each half.
    text[Id("ID_BITMAP_BUTTON_OPEN_DROPDOWN")] = "Recent Projects\nOpen one of the Last Projects";
    text[Id("ID_TOOL_BUTTON_SAVE")] = "Save Project (" + kCtrl + " + S)\nSave the Project";
    text[Id("ID_BITMAP_BUTTON_SAVE_DROPDOWN")] = "Save Options\nSave As and Consolidate Project";
    // The body's closing break and the one that opens the first Shortcut make an empty line; the
    // second Shortcut follows directly. Below the sentence stand "- Import Audio (Ctrl + F)" and
    // "- Import a Folder (Ctrl + D)", while the title keeps Ctrl + I.
    text[Id("ID_TOOL_BUTTON_IMPORT")] = "Import Audio (" + kCtrl + " + I)\nImport Audio Files into the Project\n" +
                                       Shortcut("Import Audio", kCtrl + " + F") +
                                       Shortcut("Import a Folder", kCtrl + " + D");
    text[Id("ID_TOOL_BUTTON_TOOLS")] = "Tools\nTools for the Instrument and its Samples";
    text[Id("ID_BITMAP_BUTTON_TOOLS_DROPDOWN")] = "Tools Menu\nShow all Tools";
    text[Id("ID_TOOL_BUTTON_COPY")] = "Copy (" + kCtrl + " + C)\nCopy Zone/Sample Properties";
    text[Id("ID_TOOL_BUTTON_PASTE")] = "Paste (" + kCtrl + " + V)\nPaste Zone/Sample Properties";
    text[Id("ID_TOOL_BUTTON_UNDO")] = "Undo (" + kCtrl + " + Z)\nUndo the Last Change";
    text[Id("ID_TOOL_BUTTON_REDO")] = "Redo (" + kCtrl + " + Y)\nRedo the Last Undone Change\n" +
                                     Shortcut("Redo", kShift + " + " + kCtrl + " + Z");
    // The comma inside the parentheses is the key itself, not punctuation: the title reads
    // "Settings (Ctrl + ,)".
    text[Id("ID_TOOL_BUTTON_CONFIG")] = "Settings (" + kCtrl + " + ,)\nAudio Devices, Library Format and Folders";
    text[Id("ID_TOOL_BUTTON_HELP")] = "Tooltip\nToggle Tooltips On/Off";
    text[Id("ID_BUTTON_MANAGE_VESK")] = "Manage Vesk\nBrowse and Delete the Samples on the Vesk";
    // Zones and samples.
    text[Id("ID_BUTTON_REMOVE_ZONE")] =
        "Remove (Delete)\nRemove the Selected Samples or Zones from the Project";
    text[Id("ID_BUTTON_TRANSPOSE_DEC")] =
        "Transpose Down (" + kShift + " + DOWN)\nTranspose the Instrument Down by One Semitone\n";
    text[Id("ID_BUTTON_TRANSPOSE_INC")] =
        "Transpose Up (" + kShift + " + UP)\nTranspose the Instrument Up by One Semitone\n";
    text[Id("ID_BUTTON_ZONE_SELECT_ALL")] = "Select All (" + kCtrl + " + A)\nSelect all Zones and Samples";
    text[Id("ID_BUTTON_ZONE_SELECT")] = "Select Focused (ESC)\nSelect only the Focused Zone and Sample";
    // Playing and recording.
    text[Id("ID_BUTTON_PLAYSIMPLE")] = "Play (Space)\nPlay Audio File from Start Marker";
    text[Id("ID_BUTTON_RECORD")] = "Record (" + kCtrl + " + R)\nRecord Audio and Import to Project";
    text[Id("ID_TOGGLEBUTTON_MONITOR")] = "Monitor\nShow the Input Level on the Level Meter";
    text[Id("ID_VUMETER_V")] =
        "Input Level Monitor\n" + Gesture("Monitor Input\n") + Gesture("Adjust Record Start Threshold\n");
    text[Id("ID_BUTTON_KBD_PLAY")] = "Play with Keys\nPlay the Samples with the Computer Keyboard";
    // The sample.
    text[Id("ID_CHECKBOX_LOOP_QUANTIZE")] = "Loop Snap\nSnap the Loop Length to Whole Cycles";
    text[Id("ID_CHECKBOX_LOOP_OUTLINE")] = "Loop Outline\nShow the Shape of the Loop Cross-Fade";
    text[Id("ID_TEXT_CTRL_CUSTOM")] = "Instrument Name\nThe Name of the Instrument on the Vesk";
    text[Id("ID_COMBO_CATEGORY")] = "Category\nThe Sound Category of the Instrument";
    text[Id("ID_COMBO_WAVFILE")] = "Audio File\nChoose the Audio File the Sample Plays";
    text[Id("ID_BUTTON_SHOW2")] = "Show File\nShow the Audio File in its Folder";
    text[Id("ID_BUTTON_REANALYZE")] = "Reanalyze Root Key\nFind the Root Key from the Pitch of the Sample";
    text[Id("ID_CHECKBOX_DYNAMICS")] = "Dynamics\nPlay the Samples of a Zone by Velocity";
    // The extra line names a different command from the title's: Ctrl+T saves and transfers, Ctrl
    // + G generates without the transfer.
    text[Id("ID_BUTTON_SAMPLE_TRANSFER")] = "Save and Transfer (" + kCtrl + "+T) " +
                                            "\nSave and Transfer Instrument to Vesk\n" +
                                            Shortcut("Generate without Transfer", kCtrl + " + G");
    text[Id("ID_TOGGLEBUTTON_LOOP_ENABLE")] = "Loop\nTurn the Loop of the Sample On/Off";
    text[Id("ID_TOGGLEBUTTON_UNPITCHED")] = "Unpitched\nPlay the Sample at its Own Pitch on every Key";
    text[Id("ID_TOGGLEBUTTON_FADEIN")] = "Fade In\nTurn the Fade In of the Sample On/Off";
    text[Id("ID_TOGGLEBUTTON_FADEOUT")] = "Fade Out\nTurn the Fade Out of the Sample On/Off";
    text[Id("ID_SPIN_SAMPLE_GAIN")] = "Level\nAdjust Playback Level for Sample" + DragValue();
    text[Id("ID_SPIN_SIMPLE_DETUNE")] = "Tune\nAdjust the Tuning of the Sample in Cents" + DragValue();
    text[Id("ID_SPIN_FADEOUT")] = "Fade Out Length\nAdjust the Length of the Fade Out" + DragValue();
    text[Id("ID_BUTTON3_LOOP_XFADE")] = "Loop Cross-Fade\nChoose the Shape of the Loop Cross-Fade";
    text[Id("ID_SPIN_LOOP_XFADE")] =
        "Cross-Fade Length\nAdjust the Length of the Loop Cross-Fade" + DragValue();
    text[Id("ID_TOGGLEBUTTON_ALL_X")] = "Zoom All\nShow the Whole Audio File";
    text[Id("ID_TOGGLEBUTTON_SAMPLE")] = "Zoom Sample\nShow the Sample from Start to Stop";
    text[Id("ID_TOGGLEBUTTON_START")] = "Zoom Start\nShow the Start of the Sample";
    text[Id("ID_TOGGLEBUTTON_LOOP")] = "Zoom Loop\nShow the Loop of the Sample";
    text[Id("ID_BUTTON_LOOP_TUNE_MINUS")] = "Loop Tune\nLengthen or Shorten the Loop by One Cycle";
    // Copies the entry set just above, so the order of the two lines matters. The text names both
    // directions and thus fits either button.
    text[Id("ID_BUTTON_LOOP_TUNE_PLUS")] = text[Id("ID_BUTTON_LOOP_TUNE_MINUS")];
    // The import dialog.
    text[Id("ID_CBUTTON_MULTI_FILES")] = "Audio Files\nChoose the Audio Files to Import";
    text[Id("ID_SPIN_MULTI_NOTESTART")] = "Start Note\nThe Key of the First Sample" + DragValue();
    text[Id("ID_COMBO_INTERVAL")] = "Interval\nThe Keys between two Samples";
    text[Id("ID_SPIN_MULTI_THRESHOLD")] =
        "Threshold\nThe Level that Separates the Samples of a Recording" + DragValue();
    text[Id("ID_TOGGLEBUTTON_MULTI")] = "Multi-Sample\nFind several Samples in one Recording";
    // The gesture is written out because its wording differs from DragValue, which speaks of
    // "Inc/Dec Value"; the empty line before it is the same.
    text[Id("ID_SLIDER_VOLUME")] = "Volume\nThe Playback Volume\n\n" + Gesture("Adjust Value (Mouse Drag)");
    // The configuration dialog.
    text[Id("ID_COMBOBOX_CONFIG_AUDIO_OUTPUT_DEVICE")] = "Audio Output\nThe Sound Card Output for Playing";
    text[Id("ID_COMBOBOX_CONFIG_AUDIO_INPUT_DEVICE")] = "Audio Input\nThe Sound Card Input for Recording";
    text[Id("ID_TOGGLEBUTTON_AUTO_CONSOLIDATE")] =
        "Consolidate at Save\nCopy the Audio Files into the Media Folder of the Project when Saving";
    text[Id("ID_COMBOBOX_CONFIG_CODEC")] = "Library Format\nThe Format of the Generated Sample Library";
    text[Id("ID_BUTTON_DEFAULT_PATH")] = "Default Folder\nThe Folder for New Projects";
    text[Id("ID_COMBOBOX_CONFIG_RECORD")] =
        "Record Start\nStart Recording at once or when the Input Reaches the Threshold";
    // This explains the setting and is separate from 16013, which has the same title but lists the
    // mouse gestures on the drawn keyboard.
    text[Id("ID_SPIN_ROOT_KEY")] = "Root Key\nThe Key that Plays the Sample at its Own Pitch" + DragValue();

    // While the recorder waits for the threshold, and while it records.
    m_tables[1][Id("ID_BUTTON_PLAYSIMPLE")] = "Abort Record (ESC)\nAbort Record Operation";
    m_tables[1][Id("ID_BUTTON_RECORD")] = "Start Recording (Space)\nForce Start Recording";
    // During a recording both buttons carry the same help, as either one stops it and imports the
    // audio.
    m_tables[2][Id("ID_BUTTON_PLAYSIMPLE")] =
        "Stop Recording (Space)\nStop Recording and Import Audio to Project\n";
    m_tables[2][Id("ID_BUTTON_RECORD")] =
        "Stop Recording (Space)\nStop Recording and Import Audio to Project\n";
}

} // namespace Tooltip
