// The eight static parameter tables of the model objects and the ids of
// their parameters. Slot order (the order inside each table) is the order of
// the keys in the project file.
#pragma once

#include "project/param_value.h"

namespace Project {

// Table "audio_file": media file, 4 parameters.
const ParamTable& AudioFileParamTable();
// Table "focus": focus and selection mirror, 5 parameters.
const ParamTable& FocusParamTable();
// Table "note": note (one key of the instrument), 2 parameters.
const ParamTable& NoteParamTable();
// Table "system": run-time system state (never stored), 12 parameters.
const ParamTable& SystemParamTable();
// Table "instrument": instrument, 37 parameters.
const ParamTable& InstrumentParamTable();
// Table "preset": embedded preset, 14 parameters.
const ParamTable& PresetParamTable();
// Table "zone": zone, 74 parameters.
const ParamTable& ZoneParamTable();
// Table "stroke": stroke, 42 parameters.
const ParamTable& StrokeParamTable();

// Parameter ids of the table "audio_file".
namespace AudioFileParam {
enum : int {
    kId = 0,         // m_id
    kFullName = 1,   // m_fullName
    kSampleRate = 2, // m_sampleRate
    kIsEnabled = 3,  // m_isEnabled
};
inline constexpr int kCount = 4;
} // namespace AudioFileParam

// Parameter ids of the table "focus".
namespace FocusParam {
enum : int {
    kNoteID = 0,    // m_noteID
    kZoneID = 1,    // m_zoneID
    kStrokeID = 2,  // m_strokeID
    kMediaID = 3,   // m_mediaID
    kSelection = 4, // m_selection
};
inline constexpr int kCount = 5;
} // namespace FocusParam

// Parameter ids of the table "note".
namespace NoteParam {
enum : int {
    kDetune = 0, // m_detune
    kGain = 1,   // m_gain
};
inline constexpr int kCount = 2;
} // namespace NoteParam

// Parameter ids of the table "system".
namespace SystemParam {
enum : int {
    kVolume = 0,     // volume
    kPlayerOpen = 1, // playerOpen
    kAutoFocus = 2,  // autoFocus
    kDownload = 3,   // download
    kVsmpSize = 4,   // vsmpSize
    kLoopTrim = 5,   // loopTrim
    kTabFocus = 6,   // tabFocus
    kInstLoNote = 7, // instLoNote
    kInstHiNote = 8, // instHiNote
    kLoopQuant = 9,  // loopQuant
    kLoopOut = 10,   // loopOut
    kPlayKbd = 11,   // playKbd
};
inline constexpr int kCount = 12;
} // namespace SystemParam

// Parameter ids of the table "instrument".
namespace InstrumentParam {
enum : int {
    kName = 0,                    // m_name
    kCrc = 1,                     // m_crc
    kCrcProj = 2,                 // m_crcProj
    kRevision = 3,                // m_revision
    kLoopDecayEnabled = 4,        // m_loopDecayEnabled
    kLoopDecayHi = 5,             // m_loopDecayHi
    kLoopDecayLo = 6,             // m_loopDecayLo
    kCategoryCategory = 7,        // m_categoryCategory
    kCategorySubCategory = 8,     // m_categorySubCategory
    kCategoryTimbre = 9,          // m_categoryTimbre
    kCategoryEnvelope = 10,       // m_categoryEnvelope
    kCategoryMotion = 11,         // m_categoryMotion
    kCategoryOrigin = 12,         // m_categoryOrigin
    kCategoryProduction = 13,     // m_categoryProduction
    kEqLowCutFreq = 14,           // m_eqLowCutFreq
    kEqLowCutEnable = 15,         // m_eqLowCutEnable
    kEqMidGain0 = 16,             // m_eqMidGain_0
    kEqMidGain1 = 17,             // m_eqMidGain_1
    kEqMidFreq0 = 18,             // m_eqMidFreq_0
    kEqMidFreq1 = 19,             // m_eqMidFreq_1
    kEqMidQ0 = 20,                // m_eqMidQ_0
    kEqMidQ1 = 21,                // m_eqMidQ_1
    kEqMidEnable0 = 22,           // m_eqMidEnable_0
    kEqMidEnable1 = 23,           // m_eqMidEnable_1
    kDetune = 24,                 // m_detune
    kGain = 25,                   // m_gain
    kMacroSpinCtrlVal0 = 26,      // m_macroSpinCtrlVal[0]
    kMacroSpinCtrlVal1 = 27,      // m_macroSpinCtrlVal[1]
    kMacroSpinCtrlVal2 = 28,      // m_macroSpinCtrlVal[2]
    kMacroSpinCtrlVal3 = 29,      // m_macroSpinCtrlVal[3]
    kMacroSpinCtrlVal4 = 30,      // m_macroSpinCtrlVal[4]
    kMacroSpinCtrlVal5 = 31,      // m_macroSpinCtrlVal[5]
    kMacroSpinCtrlVal6 = 32,      // m_macroSpinCtrlVal[6]
    kMacroSpinCtrlVal7 = 33,      // m_macroSpinCtrlVal[7]
    kNormalize = 34,              // m_normalize
    kEmphasisMode = 35,           // m_emphasisMode
    kCategoryDynamicsEnable = 36, // m_categoryDynamicsEnable
};
inline constexpr int kCount = 37;
// m_crc and m_crcProj while they record no library.
inline constexpr uint32_t kNoLibraryCrc = 0xFFFFFFFFu;
} // namespace InstrumentParam

// Parameter ids of the table "preset".
namespace PresetParam {
enum : int {
    kDecay = 0,             // m_decay
    kRelease = 1,           // m_release
    kMonoMode = 2,          // m_monoMode
    kDynamics = 3,          // m_dynamics
    kVelAmpl = 4,           // m_velAmpl
    kVelTimbre = 5,         // m_velTimbre
    kOctaveShift = 6,       // m_octaveShift
    kAtkVelocityAmount = 7, // m_atkVelocityAmount
    kVm3SlowAttackMode = 8, // m_vm3SlowAttackMode
    kFltSlope = 9,          // m_fltSlope
    kPhaseVar = 10,         // m_phaseVar
    kRndStart = 11,         // m_rndStart
    kFltKBT = 12,           // m_fltKBT
    kVoiceMode = 13,        // m_voiceMode
};
inline constexpr int kCount = 14;
} // namespace PresetParam

// Parameter ids of the table "zone".
namespace ZoneParam {
enum : int {
    kRootKey = 0,                 // m_rootKey
    kIsEnabled = 1,               // m_isEnabled
    kTopNote = 2,                 // m_topNote
    kBtmNote = 3,                 // m_btmNote
    kZoneMode = 4,                // m_zoneMode
    kZonePlayback = 5,            // m_zonePlayback
    kIsOneShot = 6,               // m_isOneShot
    kImagingEnable = 7,           // m_ImagingEnable
    kImagingL = 8,                // m_ImagingL
    kImagingR2L = 9,              // m_ImagingR2L
    kImagingL2R = 10,             // m_ImagingL2R
    kImagingR = 11,               // m_ImagingR
    kEqLowCutFreq = 12,           // m_eqLowCutFreq
    kEqLowCutEnable = 13,         // m_eqLowCutEnable
    kEqMidGain0 = 14,             // m_eqMidGain_0
    kEqMidGain1 = 15,             // m_eqMidGain_1
    kEqMidFreq0 = 16,             // m_eqMidFreq_0
    kEqMidFreq1 = 17,             // m_eqMidFreq_1
    kEqMidQ0 = 18,                // m_eqMidQ_0
    kEqMidQ1 = 19,                // m_eqMidQ_1
    kEqMidEnable0 = 20,           // m_eqMidEnable_0
    kEqMidEnable1 = 21,           // m_eqMidEnable_1
    kEqHiCutFreq = 22,            // m_eqHiCutFreq
    kEqHiCutEnable = 23,          // m_eqHiCutEnable
    kEqMidGain2 = 24,             // m_eqMidGain_2
    kEqMidFreq2 = 25,             // m_eqMidFreq_2
    kEqMidQ2 = 26,                // m_eqMidQ_2
    kEqMidEnable2 = 27,           // m_eqMidEnable_2
    kEqMidDynGainEn0 = 28,        // m_eqMidDynGainEn_0
    kEqMidDynGainEn1 = 29,        // m_eqMidDynGainEn_1
    kEqMidDynGainEn2 = 30,        // m_eqMidDynGainEn_2
    kEqMidVarGainEn0 = 31,        // m_eqMidVarGainEn_0
    kEqMidVarGainEn1 = 32,        // m_eqMidVarGainEn_1
    kEqMidVarGainEn2 = 33,        // m_eqMidVarGainEn_2
    kEqMidVarGainAtcTime0 = 34,   // m_eqMidVarGainAtcTime_0
    kEqMidVarGainAtcTime1 = 35,   // m_eqMidVarGainAtcTime_1
    kEqMidVarGainAtcTime2 = 36,   // m_eqMidVarGainAtcTime_2
    kEqMidVarGainDcyTime0 = 37,   // m_eqMidVarGainDcyTime_0
    kEqMidVarGainDcyTime1 = 38,   // m_eqMidVarGainDcyTime_1
    kEqMidVarGainDcyTime2 = 39,   // m_eqMidVarGainDcyTime_2
    kEqDynLPEnable = 40,          // m_eqDynLPEnable
    kEqDynLPHoldOff = 41,         // m_eqDynLPHoldOff
    kEqDynLPInitialFreqHi = 42,   // m_eqDynLPInitialFreqHi
    kEqDynLPInitialFreqLo = 43,   // m_eqDynLPInitialFreqLo
    kEqDynLPFinalFreqHi = 44,     // m_eqDynLPFinalFreqHi
    kEqDynLPFinalFreqLo = 45,     // m_eqDynLPFinalFreqLo
    kEqDynLPReleaseFreqHi = 46,   // m_eqDynLPReleaseFreqHi
    kEqDynLPReleaseFreqLo = 47,   // m_eqDynLPReleaseFreqLo
    kEqDynLPFinalFreq2Hi = 48,    // m_eqDynLPFinalFreq2Hi
    kEqDynLPFinalFreq2Lo = 49,    // m_eqDynLPFinalFreq2Lo
    kEqTrackingMultFactor = 50,   // m_eqTrackingMultFactor
    kEqTrackingGain1 = 51,        // m_eqTrackingGain1
    kEqTrackingGain2 = 52,        // m_eqTrackingGain2
    kEqTrackingGain3 = 53,        // m_eqTrackingGain3
    kEqTrackingGain4 = 54,        // m_eqTrackingGain4
    kEqTrackingGain5 = 55,        // m_eqTrackingGain5
    kEqTrackingGain6 = 56,        // m_eqTrackingGain6
    kEqTrackingGain7 = 57,        // m_eqTrackingGain7
    kEqTrackingGain8 = 58,        // m_eqTrackingGain8
    kEqTrackingGain9 = 59,        // m_eqTrackingGain9
    kEqTrackingGain10 = 60,       // m_eqTrackingGain10
    kEqTrackingEnable = 61,       // m_eqTrackingEnable
    kEqTrackingBand1Enable = 62,  // m_eqTrackingBand1Enable
    kEqTrackingBand2Enable = 63,  // m_eqTrackingBand2Enable
    kEqTrackingBand3Enable = 64,  // m_eqTrackingBand3Enable
    kEqTrackingBand4Enable = 65,  // m_eqTrackingBand4Enable
    kEqTrackingBand5Enable = 66,  // m_eqTrackingBand5Enable
    kEqTrackingBand6Enable = 67,  // m_eqTrackingBand6Enable
    kEqTrackingBand7Enable = 68,  // m_eqTrackingBand7Enable
    kEqTrackingBand8Enable = 69,  // m_eqTrackingBand8Enable
    kEqTrackingBand9Enable = 70,  // m_eqTrackingBand9Enable
    kEqTrackingBand10Enable = 71, // m_eqTrackingBand10Enable
    kIsImportWarn = 72,           // m_isImportWarn
    kZoneWarnInfo = 73,           // m_zoneWarnInfo
};
inline constexpr int kCount = 74;
} // namespace ZoneParam

// Parameter ids of the table "stroke".
namespace StrokeParam {
enum : int {
    kLoopXFadeLengthLong = 0,    // m_loopXFadeLengthLong
    kLoopXFModeLong = 1,         // m_loopXFModeLong
    kLoopStart = 2,              // m_loopStart
    kLoopLengthLong = 3,         // m_loopLengthLong
    kLoopLengthShort = 4,        // m_loopLengthShort
    kLoopCyclesShort = 5,        // m_loopCyclesShort
    kLoopXFadeShort = 6,         // m_loopXFadeShort
    kLoopDecay = 7,              // m_loopDecay
    kLoopDecayEnabled = 8,       // m_loopDecayEnabled
    kRelease = 9,                // m_release
    kFadeInEnable = 10,          // m_fadeInEnable
    kFadeInLength = 11,          // m_fadeInLength
    kFadeOutLength = 12,         // m_fadeOutLength
    kFadeOutRef = 13,            // m_fadeOutRef
    kFadeOutMode = 14,           // m_fadeOutMode
    kFadeOutEnable = 15,         // m_fadeOutEnable
    kLoopDetune = 16,            // m_loopDetune
    kStrokeType = 17,            // m_strokeType
    kStrength = 18,              // m_strength
    kFileID = 19,                // m_fileID
    kBegin = 20,                 // m_begin
    kEnd = 21,                   // m_end
    kStart = 22,                 // m_start
    kStartSecondary = 23,        // m_startSecondary
    kStop = 24,                  // m_stop
    kLoopEnabled = 25,           // m_loopEnabled
    kShortLoopEnabled = 26,      // m_shortLoopEnabled
    kLoopCycle = 27,             // m_loopCycle
    kLoopLengthAdjustShort = 28, // m_loopLengthAdjustShort
    kPitch = 29,                 // m_pitch
    kShortLoopUsesPitch = 30,    // m_shortLoopUsesPitch
    kIsEnabled = 31,             // m_isEnabled
    kGain = 32,                  // m_gain
    kDetune = 33,                // m_detune
    kRelStrength = 34,           // m_relStrength
    kRelStrengthEdited = 35,     // m_relStrengthEdited
    kRelStrengthTop = 36,        // m_relStrengthTop
    kRelStrengthTopEdited = 37,  // m_relStrengthTopEdited
    kVelocityMin = 38,           // m_velocityMin
    kVelocityMax = 39,           // m_velocityMax
    kAttackLen = 40,             // m_attackLen
    kStrokeWarnInfo = 41,        // m_strokeWarnInfo
};
inline constexpr int kCount = 42;
} // namespace StrokeParam

} // namespace Project
