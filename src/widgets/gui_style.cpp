/*
 * Keeps the program's shared look in process-wide state. The colour table is built on first use
 * and stays; cursors and fonts sit in one static pool that Init fills and the current style's
 * destructor empties. References from GetCursor and GetFont therefore end at the next Init or
 * Destroy, while those from GetColour do not. The content scale must be set before Init, which
 * uses it to pick the copy cursor's picture. Requests to the application go through replaceable
 * handlers.
 */
#include "widgets/gui_style.h"

#include "kestor/base/app_exit.h"

#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include <algorithm>
#include <array>
#include <memory>

namespace {

// The limit is applied before the cut to an integer: 200 times 1.5 gives 300 and returns 255,
// which still fits a colour channel.
int ChannelBrighter(unsigned char channel, float factor)
{
    const float product = static_cast<float>(channel) * factor;
    return product > 255.0f ? 255 : static_cast<int>(product);
}

// Checks only the lower bound, so the factor must not exceed 1 if the result is to fit a channel.
// 94 times 0.9 is 84.6, cut to 84.
int ChannelDarker(unsigned char channel, float factor)
{
    const float product = static_cast<float>(channel) * factor;
    return product < 0.0f ? 0 : static_cast<int>(product);
}

struct SRoleSource {
    unsigned char r, g, b;
    float factor; // 0: fixed colour; below 1: darker; above 1: brighter
};

// Stock white is 255,255,255, stock green 0,255,0 and stock red 255,0,0.
constexpr SRoleSource kRoleSources[CGuiStyle::kColourRoles] = {
    {255, 255, 255, 0}, {255, 255, 255, 0},   {241, 241, 241, 0},    {153, 0, 0, 0},
    {42, 49, 54, 0},    {31, 36, 39, 0},      {42, 49, 54, 0},       {33, 38, 43, 0},
    {42, 49, 54, 0},    {104, 44, 46, 0},     {224, 136, 54, 0},     {165, 94, 29, 0},
    {235, 240, 245, 0}, {94, 102, 107, 0.9f}, {0, 0, 0, 0},          {124, 153, 170, 0},
    {168, 189, 201, 0}, {93, 110, 121, 1.2f}, {80, 97, 107, 0},      {145, 136, 130, 0},
    {189, 180, 170, 0}, {114, 102, 90, 1.2f}, {101, 88, 76, 0},      {31, 36, 39, 0},
    {94, 102, 107, 0},  {31, 36, 39, 0},      {0, 0, 0, 0},          {31, 36, 39, 0},
    {213, 225, 233, 0}, {61, 67, 71, 0},      {99, 104, 109, 0},     {255, 255, 255, 0},
    {153, 0, 0, 0},     {42, 49, 54, 0},      {0, 0, 0, 0},          {94, 102, 107, 0},
    {120, 120, 120, 0}, {120, 120, 120, 0},   {140, 140, 140, 0},    {239, 220, 128, 0},
    {120, 120, 120, 0}, {255, 255, 255, 0},   {236, 224, 199, 0},    {217, 226, 254, 0},
    {120, 120, 120, 0}, {170, 170, 170, 0},   {100, 100, 100, 0},    {150, 0, 0, 0},
    {255, 255, 255, 0}, {16, 147, 16, 0},     {94, 102, 107, 0},     {94, 102, 107, 0},
    {164, 175, 183, 0}, {213, 225, 233, 0},   {164, 175, 183, 0},    {164, 175, 183, 0},
    {94, 102, 107, 0},  {94, 102, 107, 0},    {164, 175, 183, 0.7f}, {164, 175, 183, 0.7f},
    {94, 102, 107, 0},  {94, 102, 107, 0},    {94, 102, 107, 0},     {94, 102, 107, 0},
    {42, 49, 54, 0},    {42, 49, 54, 0},      {255, 66, 78, 0},      {168, 178, 183, 0},
    {0, 255, 0, 0.8f},  {234, 136, 54, 0},    {255, 0, 0, 0.6f},
};

const std::array<SColourRole, CGuiStyle::kColourRoles>& RoleTable()
{
    // Filled once by the lambda and then constant, so references into it survive a rebuild or
    // deletion of the style.
    static const std::array<SColourRole, CGuiStyle::kColourRoles> table = [] {
        std::array<SColourRole, CGuiStyle::kColourRoles> roles;
        for (int i = 0; i < CGuiStyle::kColourRoles; ++i) {
            const SRoleSource& s = kRoleSources[i];
            const wxColour base(s.r, s.g, s.b);
            wxColour colour = base;
            // Factors of 0 and exactly 1 match neither branch and keep the base colour. Role 17,
            // 93,110,121 at 1.2, becomes 111,132,145.
            if (s.factor > 0 && s.factor < 1)
                colour = ScaleColourDarker(base, s.factor);
            else if (s.factor > 1)
                colour = ScaleColourBrighter(base, s.factor);
            roles[i] = SColourRole{i, colour};
        }
        return roles;
    }();
    return table;
}

// The copy cursor: an arrow with a plus box, hot spot at the top-left corner.
const char* const kCopyCursorXpm[] = {
    "16 16 3 1",        "  c None",         "X c #000000",      ". c #FFFFFF",      "X               ",
    "XX              ", "X.X             ", "X..X            ", "X...X           ", "X....X          ",
    "X.....X         ", "X......X        ", "X.......X       ", "X....XXX XXXXXXX", "X.XX..X  X.....X",
    "XX  X..X X..X..X", "X   X..X X.XXX.X", "     X..XX..X..X", "     XXX X.....X", "         XXXXXXX",
};

// Belongs to no single CGuiStyle object: whichever style is current fills it and frees it. An
// empty pointer marks a slot that is not built.
struct SShared {
    std::array<std::unique_ptr<wxCursor>, CGuiStyle::kCursors> cursors;
    std::array<std::unique_ptr<wxFont>, CGuiStyle::kFonts> fonts;
};

SShared& Shared()
{
    static SShared shared;
    return shared;
}

// Init and Destroy delete this pointer, so a style that calls Init has to be allocated with new.
CGuiStyle* g_current = nullptr;
double g_contentScale = 1.0;
std::function<void()>& UpdateUIHandler()
{
    static std::function<void()> handler;
    return handler;
}

using CheckMenuItemHandlerType = std::function<void(const wxString&, const wxString&, bool)>;

CheckMenuItemHandlerType& CheckMenuItemHandler()
{
    static CheckMenuItemHandlerType handler;
    return handler;
}

std::function<void()>& RelayoutHandler()
{
    static std::function<void()> handler;
    return handler;
}

// Deletes the current style when the application exits, while the toolkit
// can still free cursors and fonts.
class CStyleExitHook : public Kestor::CAppExit {
public:
    void OnExit() override { CGuiStyle::Destroy(); }
};

// Works on a copy, so the toolkit's stock font keeps its size; delta is in points and may be
// negative.
wxFont SizedFont(const wxFont& stock, int delta)
{
    wxFont font(stock);
    font.SetPointSize(font.GetPointSize() + delta);
    return font;
}

} // namespace

wxColour ScaleColourBrighter(const wxColour& colour, float factor)
{
    return wxColour(ChannelBrighter(colour.Red(), factor), ChannelBrighter(colour.Green(), factor),
                    ChannelBrighter(colour.Blue(), factor), 255);
}

wxColour ScaleColourDarker(const wxColour& colour, float factor)
{
    return wxColour(ChannelDarker(colour.Red(), factor), ChannelDarker(colour.Green(), factor),
                    ChannelDarker(colour.Blue(), factor), 255);
}

// Only the current style empties the pool. Destroying one that never ran Init leaves the current
// style's cursors and fonts alone.
CGuiStyle::~CGuiStyle()
{
    if (g_current == this) {
        FreeShared();
        g_current = nullptr;
    }
}

void CGuiStyle::FreeShared()
{
    for (auto& cursor : Shared().cursors)
        cursor.reset();
    for (auto& font : Shared().fonts)
        font.reset();
}

CGuiStyle* CGuiStyle::Init()
{
    // The second test lets the current style run Init again to rebuild its resources without
    // deleting itself.
    if (g_current && g_current != this)
        delete g_current;
    FreeShared();
    g_current = this;
    // Static, so that the registered hook outlives this call.
    static CStyleExitHook exitHook;
    exitHook.Register();
    auto& cursors = Shared().cursors;
    // GetCursor dereferences a slot without a test, so the calls below and the two copy cursors
    // must together fill all of 0 to 18. Slots with the same shape still own separate cursors.
    auto stock = [&](int slot, wxStockCursor id) { cursors[slot] = std::make_unique<wxCursor>(id); };
    stock(0, wxCURSOR_ARROW);
    stock(1, wxCURSOR_ARROW);
    stock(2, wxCURSOR_ARROW);
    stock(3, wxCURSOR_IBEAM);
    stock(4, wxCURSOR_SIZEWE);
    stock(5, wxCURSOR_SIZENESW);
    stock(6, wxCURSOR_SIZENS);
    stock(15, wxCURSOR_MAGNIFIER);
    const double scale = GetAppContentScaleFactor();
    stock(9, wxCURSOR_SIZEWE);
    stock(10, wxCURSOR_SIZEWE);
    stock(11, wxCURSOR_SIZEWE);
    stock(7, wxCURSOR_HAND);
    stock(8, wxCURSOR_HAND);
    stock(14, wxCURSOR_NO_ENTRY);
    // The scale is read only here: a change made later shows in the copy cursors after another
    // Init.
    const wxImage copy = LoadCursorImage(CopyCursorResourceName(scale));
    cursors[12] = std::make_unique<wxCursor>(copy);
    cursors[13] = std::make_unique<wxCursor>(copy);
    stock(17, wxCURSOR_SIZENS);
    stock(18, wxCURSOR_SIZENS);
    stock(16, wxCURSOR_IBEAM);

    const wxFont small = *wxSMALL_FONT;
    const wxFont normal = *wxNORMAL_FONT;
    auto& fonts = Shared().fonts;
    // Sizes follow the desktop's stock fonts: with a normal font of 10 points, slots 3 and 4 get
    // 14 and 18.
    fonts[0] = std::make_unique<wxFont>(SizedFont(small, -1));
    fonts[1] = std::make_unique<wxFont>(small);
    fonts[2] = std::make_unique<wxFont>(normal);
    fonts[3] = std::make_unique<wxFont>(SizedFont(normal, 4));
    fonts[4] = std::make_unique<wxFont>(SizedFont(normal, 8));
    return this;
}

CGuiStyle* CGuiStyle::Get()
{
    return g_current;
}

void CGuiStyle::Destroy()
{
    // The destructor resets g_current, so a second call deletes null and does nothing.
    delete g_current;
}

const wxColour& CGuiStyle::GetColour(int role)
{
    return RoleTable()[role].colour;
}

const SColourRole& CGuiStyle::GetColourRole(int role)
{
    return RoleTable()[role];
}

const wxCursor& CGuiStyle::GetCursor(int slot) const
{
    // Needs a filled pool: before Init, or after the current style is gone, the slot holds null.
    return *Shared().cursors[slot];
}

const wxFont& CGuiStyle::GetFont(int slot) const
{
    return *Shared().fonts[slot];
}

const wxColour& CGuiStyle::GetPlotColour()
{
    // Computed on the first call; green, for instance, is 175 times 1.05, or 183.75, cut to 183.
    static const wxColour colour = ScaleColourBrighter(wxColour(164, 175, 183), 1.05f);
    return colour;
}

const wxPen& CGuiStyle::GetTransparentPen(int index)
{
    (void)index; // all three are the toolkit's stock transparent pen
    return *wxTRANSPARENT_PEN;
}

const char* CGuiStyle::CopyCursorResourceName(double contentScale)
{
    // There is no step between the two sizes: a scale of 1.25 already selects the doubled picture.
    return contentScale > 1.0 ? "PNG_CURSOR_COPY_2X" : "PNG_CURSOR_COPY";
}

wxImage CGuiStyle::LoadCursorImage(const wxString& name)
{
    const wxImage image = wxBitmap(kCopyCursorXpm).ConvertToImage();
    if (name == "PNG_CURSOR_COPY")
        return image;
    // Nearest-neighbour scaling turns each pixel into a 2 by 2 block, 16 by 16 into 32 by 32,
    // without blended shades along the transparent edge.
    if (name == "PNG_CURSOR_COPY_2X")
        return image.Scale(image.GetWidth() * 2, image.GetHeight() * 2, wxIMAGE_QUALITY_NEAREST);
    return wxImage();
}

// Counts filled slots: 19 after Init, 0 once the pool is freed.
int CGuiStyle::GetLiveCursorCount()
{
    return static_cast<int>(std::count_if(Shared().cursors.begin(), Shared().cursors.end(),
                                          [](const auto& c) { return c != nullptr; }));
}

int CGuiStyle::GetLiveFontCount()
{
    return static_cast<int>(std::count_if(Shared().fonts.begin(), Shared().fonts.end(),
                                          [](const auto& f) { return f != nullptr; }));
}

double GetAppContentScaleFactor()
{
    return g_contentScale;
}

void SetAppContentScaleFactor(double factor)
{
    // Zero, negative and NaN factors all fail the comparison and become 1.0.
    g_contentScale = factor > 0 ? factor : 1.0;
}

double MeasureContentScaleFactor()
{
    // The frame is never shown. The factor is read before Destroy, which the toolkit may complete
    // later, at idle time.
    auto* probe = new wxFrame(nullptr, wxID_ANY, wxString());
    const double factor = probe->GetContentScaleFactor();
    probe->Destroy();
    return factor > 0 ? factor : 1.0;
}

void AppUpdateUI()
{
    // Calling an empty std::function throws, hence the test.
    if (UpdateUIHandler())
        UpdateUIHandler()();
}

void SetAppUpdateUIHandler(std::function<void()> handler)
{
    // Replaces the previous handler; an empty one turns the request off again.
    UpdateUIHandler() = std::move(handler);
}

void AppCheckMenuItem(const wxString& menu, const wxString& item, bool check)
{
    if (CheckMenuItemHandler())
        CheckMenuItemHandler()(menu, item, check);
}

void SetAppCheckMenuItemHandler(std::function<void(const wxString&, const wxString&, bool)> handler)
{
    CheckMenuItemHandler() = std::move(handler);
}

void AppRequestRelayout()
{
    if (RelayoutHandler())
        RelayoutHandler()();
}

void SetAppRequestRelayoutHandler(std::function<void()> handler)
{
    RelayoutHandler() = std::move(handler);
}

CModifierKeys CModifierKeys::FromKeyboard()
{
    // Asks for the keys' state at this moment, which may differ from that stored in an event still
    // being handled. Ctrl and Shift together give 2 | 4 = 6.
    CModifierKeys keys;
    if (wxGetKeyState(WXK_ALT))
        keys.Add(ALT);
    if (wxGetKeyState(WXK_CONTROL))
        keys.Add(CTRL);
    if (wxGetKeyState(WXK_SHIFT))
        keys.Add(SHIFT);
    return keys;
}

void PreferDarkDesktopTheme()
{
    // The null argument asks only whether the variable exists, so even an empty value counts as
    // the user's choice.
    if (!wxGetEnv("GTK_THEME", nullptr))
        wxSetEnv("GTK_THEME", "Adwaita:dark");
}
