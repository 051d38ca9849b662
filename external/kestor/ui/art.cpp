/*
 * Draws the icons as vector shapes and keeps the results. A request passes from GetBitmap16, 32 or
 * 48 through GetBitmap, which picks the pixel size for the display and looks in the cache; on a
 * miss DrawIcon sets up a scaled context and Paint composes the symbol from CPainter's shapes.
 * Image lists are filled through the same path, so they share the cached bitmaps. The scaling
 * functions at the end are independent of the cache, whose global instance the exit hook frees.
 */
#include "kestor/ui/art.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/font.h>
#include <wx/frame.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/pen.h>

#include <array>
#include <cmath>
#include <memory>
#include <mutex>

namespace Kestor::Art {

class CIconCache {
public:
    // The first index is the position in ICON_SIZES, the second the icon number. An entry stays
    // null until that icon is first requested in that size.
    std::array<std::array<std::unique_ptr<wxBitmap>, ICON_COUNT>, std::size(ICON_SIZES)> bitmaps;
    // Two lists, since an image list holds pictures of one size: 16 pixels here and 32 in the
    // other. Both can exist side by side when windows ask with different scales.
    std::unique_ptr<wxImageList> smallList;
    std::unique_ptr<wxImageList> largeList;
};

namespace {

CIconCache* s_cache = nullptr;

// Position of the size in ICON_SIZES, for example 2 for 48, or -1 for a size the set does not
// have.
int SizeSlot(int size)
{
    for (size_t i = 0; i < std::size(ICON_SIZES); ++i) {
        if (ICON_SIZES[i] == size)
            return static_cast<int>(i);
    }
    return -1;
}

double TopWindowContentScale()
{
    // Without an application or a top window yet, the scale counts as 1.0, so an early request
    // gives the undoubled icons.
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    return top ? top->GetContentScaleFactor() : 1.0;
}

// Drawing happens in a 32 x 32 design space scaled to the icon's size.
class CPainter {
public:
    // The context is borrowed and must outlive the painter. Pen and brush stay set from one shape
    // to the next, so each shape sets those it needs before it draws.
    explicit CPainter(wxGraphicsContext* gc) : m_gc(gc) {}

    void Pen(const wxColour& colour, double width = 1.5)
    {
        m_gc->SetPen(m_gc->CreatePen(wxGraphicsPenInfo(colour).Width(width)));
    }
    void NoPen() { m_gc->SetPen(*wxTRANSPARENT_PEN); }
    void Brush(const wxColour& colour) { m_gc->SetBrush(wxBrush(colour)); }
    void NoBrush() { m_gc->SetBrush(*wxTRANSPARENT_BRUSH); }

    void Document()
    {
        wxGraphicsPath path = m_gc->CreatePath();
        path.MoveToPoint(6, 2);
        path.AddLineToPoint(20, 2);
        path.AddLineToPoint(26, 8);
        path.AddLineToPoint(26, 30);
        path.AddLineToPoint(6, 30);
        path.CloseSubpath();
        Pen(wxColour(70, 70, 80));
        Brush(wxColour(250, 250, 250));
        m_gc->DrawPath(path);
        // The folded corner is an open line over the finished page, stroked without a fill.
        wxGraphicsPath fold = m_gc->CreatePath();
        fold.MoveToPoint(20, 2);
        fold.AddLineToPoint(20, 8);
        fold.AddLineToPoint(26, 8);
        NoBrush();
        m_gc->StrokePath(fold);
    }

    void Wave(double x, double y, double w, double h)
    {
        wxGraphicsPath path = m_gc->CreatePath();
        const int steps = 24;
        for (int i = 0; i <= steps; ++i) {
            const double t = double(i) / steps;
            // The envelope is 0 at both ends and 1 in the middle, so the wave swells and fades on
            // the centre line. Three full cycles over 24 steps give 8 steps a cycle, which puts a
            // point exactly on each crest and trough. With y 8 and h 8 the first crest, at step 2,
            // lies at 12 - 0.26 * 4, about 10.96; the crest at step 10 reaches about 8.14.
            const double env = std::sin(t * M_PI);
            const double px = x + t * w;
            const double py = y + h / 2 - std::sin(t * 6 * M_PI) * env * h / 2;
            if (i == 0)
                path.MoveToPoint(px, py);
            else
                path.AddLineToPoint(px, py);
        }
        Pen(wxColour(30, 110, 200), 1.2);
        NoBrush();
        m_gc->StrokePath(path);
    }

    void Keyboard(double x, double y, double w, double h)
    {
        Pen(wxColour(40, 40, 40), 0.8);
        Brush(*wxWHITE);
        const double key = w / 4;
        for (int i = 0; i < 4; ++i)
            m_gc->DrawRectangle(x + i * key, y, key, h);
        NoPen();
        Brush(wxColour(30, 30, 30));
        // The black keys sit across the borders between the white ones, so they are drawn
        // afterwards. With w 14 a white key is 3.5 wide and the first black key runs from 2.45 to
        // 4.55.
        for (int i = 1; i < 4; ++i)
            m_gc->DrawRectangle(x + i * key - key * 0.3, y, key * 0.6, h * 0.6);
    }

    void Dots(double x, double y, double w, double h, int count)
    {
        NoPen();
        Brush(wxColour(200, 60, 40));
        // A count of 1 gives one large dot; any other count gives the four small ones below.
        if (count == 1) {
            const double r = std::min(w, h) * 0.35;
            m_gc->DrawEllipse(x + w / 2 - r, y + h / 2 - r, 2 * r, 2 * r);
            return;
        }
        const double r = std::min(w, h) * 0.18;
        for (int i = 0; i < 4; ++i) {
            // The lowest bit of i picks the column and the next one the row: i = 2 is the lower
            // left dot.
            const double cx = x + w * (i % 2 ? 0.7 : 0.3);
            const double cy = y + h * (i / 2 ? 0.72 : 0.28);
            m_gc->DrawEllipse(cx - r, cy - r, 2 * r, 2 * r);
        }
    }

    void Envelope(double x, double y, double w, double h)
    {
        // An open line: a rise to the top at a fifth of the width, a fall to a level stretch, then
        // a slope back to the base.
        wxGraphicsPath path = m_gc->CreatePath();
        path.MoveToPoint(x, y + h);
        path.AddLineToPoint(x + w * 0.2, y);
        path.AddLineToPoint(x + w * 0.4, y + h * 0.4);
        path.AddLineToPoint(x + w * 0.75, y + h * 0.4);
        path.AddLineToPoint(x + w, y + h);
        Pen(wxColour(120, 60, 170), 1.4);
        NoBrush();
        m_gc->StrokePath(path);
    }

    void Lines(double x, double y, double w, double h)
    {
        Pen(wxColour(80, 80, 90), 1.2);
        for (int i = 0; i < 4; ++i) {
            // Each line runs through the middle of its quarter of the height; the last is shorter,
            // like the end of a paragraph.
            const double ly = y + h * (i + 0.5) / 4;
            m_gc->StrokeLine(x, ly, x + w * (i == 3 ? 0.6 : 1.0), ly);
        }
    }

    void Drawbars(double x, double y, double w, double h)
    {
        NoPen();
        const double heights[] = {0.9, 0.5, 1.0, 0.3, 0.7};
        const wxColour colours[] = {wxColour(140, 70, 40), wxColour(140, 70, 40), *wxWHITE, *wxBLACK,
                                    wxColour(40, 40, 40)};
        const double bar = w / 5;
        for (int i = 0; i < 5; ++i) {
            Brush(colours[i]);
            Pen(wxColour(60, 60, 60), 0.5);
            // The bars hang from the top edge, their lengths being fractions of h. Each fills 70
            // percent of its fifth of the width, with 15 percent left free on either side.
            m_gc->DrawRectangle(x + i * bar + bar * 0.15, y, bar * 0.7, h * heights[i]);
        }
    }

    void Gear(double cx, double cy, double r)
    {
        Pen(wxColour(90, 90, 100), r * 0.45);
        // Eight teeth as thick strokes, 45 degrees apart, before the disc: the disc's radius of
        // 0.7 r covers their inner ends at 0.6 r. With r 6 the teeth reach from 3.6 to 6.9.
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            m_gc->StrokeLine(cx + std::cos(a) * r * 0.6, cy + std::sin(a) * r * 0.6,
                             cx + std::cos(a) * r * 1.15, cy + std::sin(a) * r * 1.15);
        }
        Pen(wxColour(90, 90, 100), r * 0.35);
        Brush(wxColour(250, 250, 250));
        m_gc->DrawEllipse(cx - r * 0.7, cy - r * 0.7, r * 1.4, r * 1.4);
    }

    void Label(const wxString& text, double y, int size)
    {
        if (size < 32)
            return; // unreadable at small sizes
        // The font height is in design units and grows with the context's scale, as does the
        // measured text width; 16 is therefore the middle at any icon size. Only the size test
        // above uses real pixels.
        wxFont font(wxFontInfo(wxSize(0, 7)).Family(wxFONTFAMILY_SWISS).Bold());
        m_gc->SetFont(font, wxColour(40, 40, 50));
        double w = 0, h = 0;
        m_gc->GetTextExtent(text, &w, &h);
        m_gc->DrawText(text, 16 - w / 2, y);
    }

    void Triangle()
    {
        wxGraphicsPath path = m_gc->CreatePath();
        path.MoveToPoint(16, 3);
        path.AddLineToPoint(30, 28);
        path.AddLineToPoint(2, 28);
        path.CloseSubpath();
        Pen(wxColour(150, 100, 0));
        Brush(wxColour(250, 200, 40));
        m_gc->DrawPath(path);
        Pen(wxColour(40, 30, 0), 3);
        m_gc->StrokeLine(16, 11, 16, 19);
        NoPen();
        Brush(wxColour(40, 30, 0));
        m_gc->DrawEllipse(14.5, 22, 3, 3);
    }

    void Bulb()
    {
        Pen(wxColour(160, 120, 0));
        Brush(wxColour(255, 225, 80));
        m_gc->DrawEllipse(7, 2, 18, 18);
        Brush(wxColour(150, 150, 160));
        Pen(wxColour(90, 90, 100));
        m_gc->DrawRectangle(11.5, 20, 9, 6);
        m_gc->StrokeLine(11.5, 23, 20.5, 23);
        m_gc->DrawRectangle(13.5, 26, 5, 3);
    }

    void Folder()
    {
        Pen(wxColour(150, 110, 40));
        Brush(wxColour(230, 185, 90));
        // The tab's lower edge lies at 8, where the body's top edge begins, and the body is drawn
        // over it.
        wxGraphicsPath tab = m_gc->CreatePath();
        tab.MoveToPoint(2, 8);
        tab.AddLineToPoint(2, 5);
        tab.AddLineToPoint(12, 5);
        tab.AddLineToPoint(14, 8);
        tab.CloseSubpath();
        m_gc->DrawPath(tab);
        Brush(wxColour(245, 205, 110));
        m_gc->DrawRectangle(2, 8, 28, 19);
    }

    void Safe()
    {
        Pen(wxColour(50, 60, 70));
        Brush(wxColour(120, 135, 150));
        m_gc->DrawRoundedRectangle(3, 4, 26, 24, 2);
        Brush(wxColour(200, 205, 210));
        m_gc->DrawEllipse(10, 10, 12, 12);
        // The mark on the dial, then two short hinges that stick out beyond the body's right edge
        // at 29.
        m_gc->StrokeLine(16, 10, 16, 14);
        m_gc->StrokeLine(29, 11, 31, 11);
        m_gc->StrokeLine(29, 21, 31, 21);
    }

    void Factory()
    {
        wxGraphicsPath path = m_gc->CreatePath();
        path.MoveToPoint(2, 29);
        path.AddLineToPoint(2, 14);
        path.AddLineToPoint(9, 19);
        path.AddLineToPoint(9, 14);
        path.AddLineToPoint(16, 19);
        path.AddLineToPoint(16, 14);
        path.AddLineToPoint(23, 19);
        path.AddLineToPoint(23, 4);
        path.AddLineToPoint(28, 4);
        path.AddLineToPoint(28, 29);
        path.CloseSubpath();
        Pen(wxColour(60, 60, 70));
        Brush(wxColour(170, 170, 180));
        m_gc->DrawPath(path);
        NoPen();
        Brush(wxColour(250, 220, 120));
        for (int i = 0; i < 3; ++i)
            m_gc->DrawRectangle(4.5 + i * 7, 22, 3, 3);
    }

private:
    wxGraphicsContext* m_gc;
};

// Order matters within a case: the page comes first, since what is drawn later covers it. The size
// is passed on to Label, which leaves the text out of small icons. An unknown index draws nothing.
void Paint(CPainter& p, int index, int size)
{
    // Sample symbols of the "with samples" variants: waveform above keyboard.
    auto samples = [&p] {
        // These two fill the page from 15 down to 28, so the symbol above them has to end before
        // 15; the single dot's box, for example, ends at 14.
        p.Wave(8, 15, 16, 6);
        p.Keyboard(9, 22, 14, 6);
    };
    switch (index) {
    case ICON_FILE:
        p.Document();
        break;
    case ICON_FILE_SAMPLES:
        p.Document();
        p.Wave(8, 8, 16, 8);
        p.Keyboard(9, 19, 14, 8);
        break;
    case ICON_WARNING:
        p.Triangle();
        break;
    case ICON_TIP:
        p.Bulb();
        break;
    case ICON_FOLDER:
        p.Folder();
        break;
    case ICON_SETTINGS:
        p.Document();
        p.Gear(16, 18, 6);
        break;
    case ICON_PIANO:
        p.Document();
        p.Keyboard(9, 8, 14, 10);
        p.Label("piano", 20, size);
        break;
    case ICON_SAMPLE:
        p.Document();
        p.Wave(8, 8, 16, 10);
        p.Label("samp", 20, size);
        break;
    case ICON_BACKUP:
        p.Safe();
        break;
    case ICON_FACTORY:
        p.Factory();
        break;
    case ICON_PROGRAM:
        p.Document();
        p.Dots(10, 7, 12, 12, 1);
        p.Label("prog", 20, size);
        break;
    case ICON_PERFORMANCE:
        p.Document();
        p.Dots(10, 7, 12, 12, 4);
        p.Label("perf", 20, size);
        break;
    case ICON_SYNTH:
        p.Document();
        p.Envelope(9, 8, 14, 10);
        p.Label("synt", 20, size);
        break;
    case ICON_LIST:
        p.Document();
        p.Lines(9, 7, 14, 11);
        p.Label("list", 20, size);
        break;
    case ICON_DRAWBAR:
        p.Document();
        p.Drawbars(9, 7, 14, 11);
        p.Label("drwb", 20, size);
        break;
    case ICON_PROGRAM_SAMPLES:
        p.Document();
        p.Dots(12, 5, 8, 9, 1);
        samples();
        break;
    case ICON_PERFORMANCE_SAMPLES:
        p.Document();
        p.Dots(11, 5, 10, 9, 4);
        samples();
        break;
    case ICON_SYNTH_SAMPLES:
        p.Document();
        p.Envelope(9, 6, 14, 7);
        samples();
        break;
    default:
        break;
    }
}

} // namespace

wxImage DrawIcon(int index, int size)
{
    wxImage image(size, size);
    image.InitAlpha();
    // The alpha channel starts out opaque, so it is cleared to make everything outside the shapes
    // transparent. If no context can be created, the result is this fully transparent image.
    std::fill_n(image.GetAlpha(), size * size, 0);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
    if (gc) {
        gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
        // Maps the 32-unit design space to the pixels: factor 0.5 for a 16 pixel icon, 3 for 96.
        gc->Scale(size / 32.0, size / 32.0);
        CPainter painter(gc.get());
        Paint(painter, index, size);
        // Must come before the return, or the image would be handed back without the drawing. The
        // painter's pointer dangles from here on, so nothing may be drawn after it.
        gc.reset(); // writes the drawing back into the image
    }
    return image;
}

CIconCache* GetIconCache()
{
    // Static, so that the hook still exists when the exit hooks run. It is registered each time a
    // cache is created, which covers a cache made again after OnExit freed the first.
    static CExitHook hook;
    if (!s_cache) {
        s_cache = new CIconCache;
        hook.Register();
    }
    return s_cache;
}

bool IsDoubledScale(double contentScale)
{
    // There are just two steps, with no sizes between: a scale of 1.25 still gets the nominal icon
    // and 1.5 gets the doubled one.
    return contentScale >= 1.5;
}

const wxBitmap& GetBitmap(CIconCache* cache, int nominal, int index, double contentScale)
{
    const int size = IsDoubledScale(contentScale) ? nominal * 2 : nominal;
    const int slot = SizeSlot(size);
    // Tested before the arrays are indexed. A doubled size outside the set fails here too: nominal
    // 64 works at scale 1 but would need 128 pixels at scale 2 and gives the null bitmap.
    if (!cache || slot < 0 || index < 0 || index >= ICON_COUNT)
        return wxNullBitmap;
    // The slot follows the real size, so nominal 16 doubled and nominal 32 undoubled share one
    // bitmap. The returned reference lasts as long as the cache.
    auto& bitmap = cache->bitmaps[slot][index];
    if (!bitmap)
        bitmap = std::make_unique<wxBitmap>(DrawIcon(index, size));
    return *bitmap;
}

const wxBitmap& GetBitmap16(CIconCache* cache, int index)
{
    return GetBitmap(cache, 16, index, TopWindowContentScale());
}

const wxBitmap& GetBitmap32(CIconCache* cache, int index)
{
    return GetBitmap(cache, 32, index, TopWindowContentScale());
}

const wxBitmap& GetBitmap48(CIconCache* cache, int index)
{
    return GetBitmap(cache, 48, index, TopWindowContentScale());
}

wxImageList* GetImageList(CIconCache* cache, double contentScale)
{
    if (!cache)
        return nullptr;
    const bool doubled = IsDoubledScale(contentScale);
    auto& list = doubled ? cache->largeList : cache->smallList;
    if (!list) {
        // Has to match the size GetBitmap picks for nominal 16 at the same scale, as the list
        // takes pictures of its own size.
        const int size = doubled ? 32 : 16;
        list = std::make_unique<wxImageList>(size, size, true, ICON_COUNT);
        // Added in icon order, so that an EIcon value is also the position in the list.
        for (int i = 0; i < ICON_COUNT; ++i)
            list->Add(GetBitmap(cache, 16, i, contentScale));
    }
    // The cache keeps ownership: give the list to a control with SetImageList, since
    // AssignImageList would make the control delete it as well.
    return list.get();
}

wxImageList* GetImageList(CIconCache* cache)
{
    return GetImageList(cache, TopWindowContentScale());
}

int ScaleIntBy(int value, double scale)
{
    // The cast drops the fraction: 10 at 1.25 gives 12, and -3 at 1.5 gives -4.
    return static_cast<int>(value * scale);
}

wxSize ScaleSizeBy(int width, int height, double scale)
{
    // The default marker must skip the scaling, or -1 at scale 2 would turn into -2, which is no
    // longer the default size.
    return wxSize(width == -1 ? -1 : ScaleIntBy(width, scale), height == -1 ? -1 : ScaleIntBy(height, scale));
}

double DpiToScale(int dpi)
{
    // 96 DPI counts as scale 1, so 144 gives 1.5. A zero or negative reading falls back to 1.0 and
    // keeps measures from collapsing to nothing.
    return dpi > 0 ? dpi / 96.0 : 1.0;
}

double GetDpiScale()
{
    static std::once_flag once;
    static double scale = 1.0;
    std::call_once(once, [] {
        // A frame that is never shown serves to read the vertical DPI, so the first call needs a
        // running toolkit. The value is then fixed, and later changes of the display's DPI do not
        // alter it.
        auto* probe = new wxFrame(nullptr, wxID_ANY, wxEmptyString);
        scale = DpiToScale(probe->GetDPI().y);
        probe->Destroy();
    });
    return scale;
}

int ScaleInt(int value)
{
    return ScaleIntBy(value, GetDpiScale());
}

wxSize ScaleSize(int width, int height)
{
    return ScaleSizeBy(width, height, GetDpiScale());
}

void CExitHook::OnExit()
{
    // Every bitmap reference and image list obtained from the cache ends here. The pointer is
    // cleared so that a repeated call deletes nothing and a later GetIconCache starts a new cache.
    delete s_cache;
    s_cache = nullptr;
}

} // namespace Kestor::Art
