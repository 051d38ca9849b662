// The program's icon set (file types of the instrument's memory and a few
// status symbols) in five pixel sizes, drawn on first use and kept until the
// program ends, and the scaling of pixel measures with the display's DPI.
#pragma once

#include "kestor/base/app_exit.h"

#include <wx/gdicmn.h>

class wxBitmap;
class wxImage;
class wxImageList;

namespace Kestor::Art {

enum EIcon {
    ICON_FILE = 0,
    ICON_FILE_SAMPLES, // waveform and keyboard symbols
    ICON_WARNING,
    ICON_TIP,
    ICON_FOLDER,
    ICON_SETTINGS,
    ICON_PIANO,
    ICON_SAMPLE,
    ICON_BACKUP,
    ICON_FACTORY,
    ICON_PROGRAM,
    ICON_PERFORMANCE,
    ICON_SYNTH,
    ICON_LIST,
    ICON_DRAWBAR,
    ICON_PROGRAM_SAMPLES,
    ICON_PERFORMANCE_SAMPLES,
    ICON_SYNTH_SAMPLES,
    ICON_COUNT
};

// The sizes the icons come in, in pixels.
inline constexpr int ICON_SIZES[] = {16, 32, 48, 64, 96};

class CIconCache;

// The global cache; created empty on first use, freed by the exit hook.
CIconCache* GetIconCache();

// The icon at nominal 16, 32 or 48 pixels, or twice that on a doubled display
// (the top window's content scale 1.5 or more). Owned by the cache; an index
// outside the set gives an invalid bitmap.
const wxBitmap& GetBitmap16(CIconCache* cache, int index);
const wxBitmap& GetBitmap32(CIconCache* cache, int index);
const wxBitmap& GetBitmap48(CIconCache* cache, int index);
// The same for a given nominal size and content scale.
const wxBitmap& GetBitmap(CIconCache* cache, int nominal, int index, double contentScale);
// All icons in index order, 16 pixels or 32 on a doubled display; owned by the cache.
wxImageList* GetImageList(CIconCache* cache);
wxImageList* GetImageList(CIconCache* cache, double contentScale);

bool IsDoubledScale(double contentScale);
// Draws one icon at the size (with transparency).
wxImage DrawIcon(int index, int size);

// value x the DPI scale, truncated toward zero.
int ScaleInt(int value);
// Each component scaled and truncated; -1 (default size) stays -1.
wxSize ScaleSize(int width, int height);
// The primary display's DPI / 96, measured once.
double GetDpiScale();
int ScaleIntBy(int value, double scale);
wxSize ScaleSizeBy(int width, int height, double scale);
double DpiToScale(int dpi);

// Frees the icon cache when the application exits.
class CExitHook : public Kestor::CAppExit {
public:
    void OnExit() override;
};

} // namespace Kestor::Art
