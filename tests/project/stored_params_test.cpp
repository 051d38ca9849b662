// The readers' way into a model object's parameters: values stored through
// GetStoredParams mark nothing modified and are taken as given.
#include <gtest/gtest.h>

#include "project/embedded_blocks.h"
#include "project/instrument.h"
#include "project/media_file.h"
#include "project/note.h"
#include "project/param_tables.h"
#include "project/stroke.h"
#include "project/zone.h"

using namespace Project;

namespace {

template <typename T> void ExpectStoredUnmarked(T& object, int id, const ParamValue& value)
{
    ASSERT_FALSE(object.IsModified());
    ParamSet& params = object.GetStoredParams();
    EXPECT_EQ(&params, &object.GetParams());
    EXPECT_EQ(params.Set(id, value), ParamSetResult::kSet);
    EXPECT_TRUE(object.GetParams().Value(id) == value);
    EXPECT_FALSE(object.IsModified());
    EXPECT_EQ(object.GetModifyDate(), 0);
}

} // namespace

TEST(StoredParams, WritesMarkNothingModified)
{
    CMediaFile media;
    ExpectStoredUnmarked(media, AudioFileParam::kId, ParamValue::Int32(7));
    CNote note(60);
    ExpectStoredUnmarked(note, NoteParam::kDetune, ParamValue::Int32(-12));
    CNote emptyNote; // the note setter ignores an empty note; the reader's way does not
    ExpectStoredUnmarked(emptyNote, NoteParam::kGain, ParamValue::Double(0.5));
    CInstrument instrument;
    instrument.SetModified(false);
    ExpectStoredUnmarked(instrument, InstrumentParam::kRevision, ParamValue::Int32(3));
    CEmbeddedPreset preset;
    ExpectStoredUnmarked(preset, PresetParam::kOctaveShift, ParamValue::Int32(-2));
    CZone zone;
    ExpectStoredUnmarked(zone, ZoneParam::kTopNote, ParamValue::Int32(90));
}

TEST(StoredParams, StrokePositionsAreNotClamped)
{
    CStroke stroke(5);
    ExpectStoredUnmarked(stroke, StrokeParam::kStart, ParamValue::Double(-5.0));
    // The editing setter would have raised the start to the begin.
    EXPECT_EQ(stroke.GetParam(StrokeParam::kStart).GetNumber(), -5.0);
    EXPECT_FALSE(stroke.HasPendingClamps());
}
