// The pages' pictures, drawn on a transparent canvas with anti-aliasing.
#include "page_pictures.h"

#include <cmath>
#include <functional>
#include <map>
#include <memory>

#include <wx/brush.h>
#include <wx/graphics.h>
#include <wx/pen.h>
#include <wx/image.h>

namespace Pictures {

namespace {

// One picture: its size at scale 1 and what draws it on a canvas of that
// many units (the canvas is scaled for the "_2X" twin).
struct SPicture {
    int width;
    int height;
    // Draws in scale 1 units whatever the bitmap's size; Load sets the scale on the context before
    // it calls this.
    std::function<void(wxGraphicsContext&)> draw;
};

// In the pictures made in pairs by the tool helper in Table, kNormal draws the "_OFF" one and kLit
// the "_ON" one.
const wxColour kNormal(205, 212, 218);
const wxColour kLit(255, 255, 255);
const wxColour kGreen(62, 190, 92);
const wxColour kAmber(240, 160, 40);
const wxColour kBlue(80, 150, 215);
const wxColour kGrey(130, 138, 145);

wxGraphicsPath Path(wxGraphicsContext& gc) { return gc.CreatePath(); }

// Sets the pen for outlines and clears the brush. Both stay in the context until the next Stroke
// or Fill, so a drawing has to call this again after anything that fills. The round caps carry a
// line half its width past each end, 0.8 units at width 1.6.
void Stroke(wxGraphicsContext& gc, const wxColour& colour, double width)
{
    gc.SetPen(gc.CreatePen(wxGraphicsPenInfo(colour).Width(width).Cap(wxCAP_ROUND).Join(wxJOIN_ROUND)));
    gc.SetBrush(*wxTRANSPARENT_BRUSH);
}

// The counterpart of Stroke: it clears the pen, so a filled shape keeps its exact size, but lines
// drawn afterwards stay invisible until Stroke is called again.
void Fill(wxGraphicsContext& gc, const wxColour& colour)
{
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(wxBrush(colour));
}

void StrokeRect(wxGraphicsContext& gc, double x, double y, double w, double h)
{
    wxGraphicsPath path = gc.CreatePath();
    path.AddRectangle(x, y, w, h);
    gc.StrokePath(path);
}

void StrokeCircle(wxGraphicsContext& gc, double x, double y, double w, double h)
{
    wxGraphicsPath path = gc.CreatePath();
    path.AddEllipse(x, y, w, h);
    gc.StrokePath(path);
}

void Line(wxGraphicsContext& gc, double x1, double y1, double x2, double y2)
{
    gc.StrokeLine(x1, y1, x2, y2);
}

// A filled arrow head at (x, y) pointing in the direction (dx, dy).
void ArrowHead(wxGraphicsContext& gc, const wxColour& colour, double x, double y, double dx, double dy, double size)
{
    // The direction is reduced to unit length, so only its angle counts; dx and dy must not both
    // be 0, as the length divides them. The tip lies 0.6 of size ahead of (x, y), the base 0.5
    // behind and 0.6 to either side. For (12.5, 15) pointing down at size 7 the tip is (12.5,
    // 19.2) and the base runs from 8.3 to 16.7 at y 11.5.
    const double length = std::hypot(dx, dy);
    const double ux = dx / length, uy = dy / length;
    wxGraphicsPath path = Path(gc);
    path.MoveToPoint(x + ux * size * 0.6, y + uy * size * 0.6);
    path.AddLineToPoint(x - ux * size * 0.5 - uy * size * 0.6, y - uy * size * 0.5 + ux * size * 0.6);
    path.AddLineToPoint(x - ux * size * 0.5 + uy * size * 0.6, y - uy * size * 0.5 - ux * size * 0.6);
    path.CloseSubpath();
    // This replaces the caller's pen, so callers draw the arrow's shaft before the head.
    Fill(gc, colour);
    gc.FillPath(path);
}

void Text(wxGraphicsContext& gc, const wxString& text, double size, bool bold, const wxColour& colour, double x,
          double y, double width, double height)
{
    wxFont font(wxFontInfo(size).Family(wxFONTFAMILY_SWISS).Bold(bold));
    font.SetFractionalPointSize(size);
    gc.SetFont(font, colour);
    // The text is centred in the given box by its measured extent, which depends on the font set
    // just above. Text 5 wide in a box 19 wide starts 7 units in; text larger than the box sticks
    // out equally on both sides.
    double w = 0, h = 0;
    gc.GetTextExtent(text, &w, &h);
    gc.DrawText(text, x + (width - w) / 2, y + (height - h) / 2);
}

// The toolbar's symbols, 25 x 25 units.
void DrawNew(wxGraphicsContext& gc, const wxColour& c)
{
    wxGraphicsPath page = Path(gc);
    page.MoveToPoint(6, 3);
    page.AddLineToPoint(15, 3);
    page.AddLineToPoint(20, 8);
    page.AddLineToPoint(20, 22);
    page.AddLineToPoint(6, 22);
    page.CloseSubpath();
    // The folded corner is a second, open part of the same path, so one StrokePath call draws it
    // together with the page's outline.
    page.MoveToPoint(15, 3);
    page.AddLineToPoint(15, 8);
    page.AddLineToPoint(20, 8);
    Stroke(gc, c, 1.6);
    gc.StrokePath(page);
    Line(gc, 13, 12, 13, 18);
    Line(gc, 10, 15, 16, 15);
}

void DrawOpen(wxGraphicsContext& gc, const wxColour& c)
{
    wxGraphicsPath folder = Path(gc);
    folder.MoveToPoint(3, 7);
    folder.AddLineToPoint(9, 7);
    folder.AddLineToPoint(11, 9);
    folder.AddLineToPoint(20, 9);
    folder.AddLineToPoint(20, 12);
    // The front of the folder starts a new part at the same corner as the back, and its last line
    // returns to (3, 20) to close the slanted flap.
    folder.MoveToPoint(3, 7);
    folder.AddLineToPoint(3, 20);
    folder.AddLineToPoint(19, 20);
    folder.AddLineToPoint(23, 12);
    folder.AddLineToPoint(7, 12);
    folder.AddLineToPoint(3, 20);
    Stroke(gc, c, 1.6);
    gc.StrokePath(folder);
}

void DrawSave(wxGraphicsContext& gc, const wxColour& c)
{
    wxGraphicsPath disk = Path(gc);
    disk.MoveToPoint(4, 4);
    disk.AddLineToPoint(18, 4);
    disk.AddLineToPoint(21, 7);
    disk.AddLineToPoint(21, 21);
    disk.AddLineToPoint(4, 21);
    disk.CloseSubpath();
    Stroke(gc, c, 1.6);
    gc.StrokePath(disk);
    // Both inner rectangles share an edge with the disk's outline: the upper one starts at its
    // top, y 4, and the lower one ends at its bottom, 13 + 8 = 21.
    StrokeRect(gc, 8, 4, 8, 5);
    StrokeRect(gc, 7.5, 13, 10, 8);
}

void DrawImport(wxGraphicsContext& gc, const wxColour& c)
{
    Stroke(gc, c, 1.6);
    wxGraphicsPath tray = Path(gc);
    tray.MoveToPoint(4, 14);
    tray.AddLineToPoint(4, 21);
    tray.AddLineToPoint(21, 21);
    tray.AddLineToPoint(21, 14);
    gc.StrokePath(tray);
    // The shaft ends at 12, just inside the head, whose base lies at 11.5, so no gap shows between
    // them.
    Line(gc, 12.5, 3, 12.5, 12);
    ArrowHead(gc, c, 12.5, 15, 0, 1, 7);
}

void DrawTurn(wxGraphicsContext& gc, const wxColour& c, bool redo)
{
    Stroke(gc, c, 1.8);
    // The sign mirrors every x offset about the centre line, so undo and redo share one set of
    // numbers.
    const double sign = redo ? -1 : 1;
    const double cx = 12.5;
    wxGraphicsPath arc = Path(gc);
    // A half turn from the arrow's tip round to the bottom.
    arc.MoveToPoint(cx - sign * 4, 8);
    arc.AddLineToPoint(cx + sign * 2, 8);
    // For undo the centre is (14.5, 13.5) and the arc runs clockwise from the top at y 8 to the
    // bottom at y 19, bulging right. For redo the centre is (10.5, 13.5), and the direction must
    // flip too, or the arc would bulge to the wrong side.
    arc.AddArc(cx + sign * 2, 13.5, 5.5, -M_PI / 2, M_PI / 2, !redo);
    arc.AddLineToPoint(cx - sign * 6, 19);
    gc.StrokePath(arc);
    ArrowHead(gc, c, cx - sign * 6, 8, -sign, 0, 7);
}

void DrawConfig(wxGraphicsContext& gc, const wxColour& c)
{
    const double cx = 12.5, cy = 12.5;
    wxGraphicsPath gear = Path(gc);
    const int teeth = 8;
    // Sixteen steps of 22.5 degrees alternate between radius 9 for a tooth and 6.8 for a gap. Each
    // step adds both its ends at one radius, and the next starts at the same angle with the other
    // radius, which gives the teeth their straight flanks. Step 0 spans -11.25 to 11.25 degrees.
    for (int i = 0; i < teeth * 2; ++i) {
        const double a0 = (i - 0.5) * M_PI / teeth;
        const double a1 = (i + 0.5) * M_PI / teeth;
        const double r = i % 2 == 0 ? 9.0 : 6.8;
        const double x0 = cx + r * std::cos(a0), y0 = cy + r * std::sin(a0);
        if (i == 0)
            gear.MoveToPoint(x0, y0);
        else
            gear.AddLineToPoint(x0, y0);
        gear.AddLineToPoint(cx + r * std::cos(a1), cy + r * std::sin(a1));
    }
    gear.CloseSubpath();
    Stroke(gc, c, 1.5);
    gc.StrokePath(gear);
    StrokeCircle(gc, cx - 3, cy - 3, 6, 6);
}

void DrawBubble(wxGraphicsContext& gc, const wxColour& c)
{
    wxGraphicsPath bubble = Path(gc);
    bubble.AddRoundedRectangle(3, 4, 19, 13, 3);
    // The tail starts and ends on the bubble's lower edge, y 4 + 13 = 17, and is left open there.
    bubble.MoveToPoint(8, 17);
    bubble.AddLineToPoint(7, 22);
    bubble.AddLineToPoint(12, 17);
    Stroke(gc, c, 1.6);
    gc.StrokePath(bubble);
}

void DrawHelp(wxGraphicsContext& gc, const wxColour& c, int mark)
{
    DrawBubble(gc, c);
    // Mark 0 puts a question mark in the bubble's own rectangle; any other value crosses the
    // bubble out.
    if (mark == 0) {
        Text(gc, "?", 9, true, c, 3, 4, 19, 13);
    } else {
        // Help off: the bubble crossed out.
        Stroke(gc, c, 1.8);
        Line(gc, 4, 22, 21, 3);
    }
}

void DrawTools(wxGraphicsContext& gc, const wxColour& c)
{
    Stroke(gc, c, 1.6);
    const double xs[3] = {7, 12.5, 18};
    const double knobs[3] = {15, 8, 12};
    for (int i = 0; i < 3; ++i) {
        Line(gc, xs[i], 4, xs[i], 21);
        Fill(gc, c);
        gc.DrawRoundedRectangle(xs[i] - 2.5, knobs[i] - 1.5, 5, 3, 1);
        // Filling the knob cleared the pen, so it is set again for the next slider's line.
        Stroke(gc, c, 1.6);
    }
}

void DrawCopy(wxGraphicsContext& gc, const wxColour& c)
{
    Stroke(gc, c, 1.6);
    StrokeRect(gc, 4, 4, 11, 13);
    StrokeRect(gc, 10, 8, 11, 13);
}

void DrawPaste(wxGraphicsContext& gc, const wxColour& c)
{
    Stroke(gc, c, 1.6);
    StrokeRect(gc, 5, 5, 15, 17);
    StrokeRect(gc, 9, 3, 7, 4);
    Line(gc, 9, 12, 16, 12);
    Line(gc, 9, 16, 16, 16);
}

void DrawKeyboard(wxGraphicsContext& gc, const wxColour& c)
{
    Stroke(gc, c, 1.4);
    StrokeRect(gc, 3, 6, 19, 13);
    // The lines split the 19 units of width into four keys of 4.75 each: 3 + 4.75 = 7.75, then
    // 12.5 and 17.25. The filled keys below sit roughly centred on these lines.
    for (double x : {7.75, 12.5, 17.25})
        Line(gc, x, 6, x, 19);
    Fill(gc, c);
    for (double x : {5.9, 10.6, 15.4})
        gc.DrawRectangle(x, 6, 3.2, 7);
}

// Round and triangular status marks, 25 x 25 units (15 x 15 for the small ones).
void DrawDisc(wxGraphicsContext& gc, double size, const wxColour& colour)
{
    Fill(gc, colour);
    // A margin of 1.5 units on each side keeps the edge inside the canvas: size 25 gives a disc 22
    // across.
    gc.DrawEllipse(1.5, 1.5, size - 3, size - 3);
}

void DrawTriangle(wxGraphicsContext& gc, double size, const wxColour& colour)
{
    wxGraphicsPath triangle = Path(gc);
    triangle.MoveToPoint(size / 2, 1.5);
    triangle.AddLineToPoint(size - 1.5, size - 2.5);
    triangle.AddLineToPoint(1.5, size - 2.5);
    triangle.CloseSubpath();
    Fill(gc, colour);
    gc.FillPath(triangle);
}

void DrawCaution(wxGraphicsContext& gc, double size, const wxColour& colour)
{
    DrawTriangle(gc, size, colour);
    // The box for the mark runs from 0.18 to 0.90 of the size, which sets the mark below the
    // middle, where the triangle is wider. At size 25 that is y 4.5 to 22.5.
    Text(gc, "!", size * 0.42, true, wxColour(30, 30, 30), 0, size * 0.18, size, size * 0.72);
}

void DrawCheck(wxGraphicsContext& gc)
{
    DrawDisc(gc, 25, kGreen);
    // The tick needs its own pen, since the disc was filled without one, and has to come after the
    // disc to lie on top of it.
    Stroke(gc, kLit, 2.4);
    wxGraphicsPath tick = Path(gc);
    tick.MoveToPoint(7.5, 13);
    tick.AddLineToPoint(11, 16.5);
    tick.AddLineToPoint(17.5, 8.5);
    gc.StrokePath(tick);
}

void DrawLetterDisc(wxGraphicsContext& gc, const wxColour& colour, const wxString& letter)
{
    DrawDisc(gc, 25, colour);
    Text(gc, letter, 11, true, kLit, 0, 0, 25, 25);
}

void DrawPlug(wxGraphicsContext& gc, bool connected)
{
    const wxColour c = connected ? kGreen : kGrey;
    Stroke(gc, c, 1.8);
    // A plug: the body, two prongs and the cable.
    StrokeRect(gc, 8, 8, 9, 8);
    Line(gc, 10.5, 8, 10.5, 3.5);
    Line(gc, 14.5, 8, 14.5, 3.5);
    Line(gc, 12.5, 16, 12.5, 22);
    if (!connected) {
        // The red stroke is drawn last so that it crosses over the grey plug.
        Stroke(gc, wxColour(200, 70, 70), 2.0);
        Line(gc, 4, 21, 21, 4);
    }
}

void DrawArrowDown(wxGraphicsContext& gc, const wxColour& c)
{
    wxGraphicsPath triangle = Path(gc);
    triangle.MoveToPoint(3, 5);
    triangle.AddLineToPoint(10, 5);
    triangle.AddLineToPoint(6.5, 9);
    triangle.CloseSubpath();
    Fill(gc, c);
    gc.FillPath(triangle);
}

void DrawShow(wxGraphicsContext& gc, const wxColour& c)
{
    // A magnifier: the audio file shown in its folder.
    Stroke(gc, c, 1.6);
    StrokeCircle(gc, 2, 2, 8, 8);
    // The lens is centred on (6, 6) with radius 4, so the handle starts about 4.2 from the centre,
    // within the width of the ring's line.
    Line(gc, 9, 9, 13, 13);
}

void DrawLogo(wxGraphicsContext& gc)
{
    const wxColour brand(255, 255, 255);
    const wxColour light(238, 210, 210);
    wxFont bold(wxFontInfo(17).Family(wxFONTFAMILY_SWISS).Bold());
    wxFont plain(wxFontInfo(11).Family(wxFONTFAMILY_SWISS));
    gc.SetFont(bold, brand);
    // Both texts are measured before either is drawn, because the starting x depends on their
    // joint width. The context holds one font at a time, so the fonts are set once for measuring
    // and again for drawing.
    double w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    gc.GetTextExtent("VESK", &w1, &h1);
    gc.SetFont(plain, light);
    const wxString subtitle = "SAMPLE EDITOR";
    gc.GetTextExtent(subtitle, &w2, &h2);
    const double gap = 9;
    // Right-aligned with a margin of 6 units; 342 here and 32 below must match the size given for
    // this picture in Table.
    const double x = 342 - 6 - (w1 + gap + w2);
    gc.SetFont(bold, brand);
    gc.DrawText("VESK", x, (32 - h1) / 2);
    gc.SetFont(plain, light);
    // A share of 0 would align the tops of the two texts and 1 their bottoms; 0.72 places the
    // smaller one near the larger one's baseline. With heights 26 and 16 it starts 7.2 lower.
    gc.DrawText(subtitle, x + w1 + gap, (32 - h1) / 2 + (h1 - h2) * 0.72);
}

// The map is built on the first call and shared by Load and Names from then on. Its keys carry no
// "_2X", since Load derives the twin from the same entry.
const std::map<wxString, SPicture>& Table()
{
    static const std::map<wxString, SPicture> table = [] {
        std::map<wxString, SPicture> t;
        auto tool = [&t](const wxString& name, std::function<void(wxGraphicsContext&, const wxColour&)> draw) {
            // The drawing function is captured by copy, because the parameter is gone once this
            // helper returns while the entry lives on in the map.
            t[name + "_OFF"] = {25, 25, [draw](wxGraphicsContext& gc) { draw(gc, kNormal); }};
            t[name + "_ON"] = {25, 25, [draw](wxGraphicsContext& gc) { draw(gc, kLit); }};
        };
        tool("PNG_BTN_NEW", DrawNew);
        tool("PNG_BTN_OPEN", DrawOpen);
        tool("PNG_BTN_SAVE", DrawSave);
        tool("PNG_BTN_IMPORT", DrawImport);
        tool("PNG_BTN_UNDO", [](wxGraphicsContext& gc, const wxColour& c) { DrawTurn(gc, c, false); });
        tool("PNG_BTN_REDO", [](wxGraphicsContext& gc, const wxColour& c) { DrawTurn(gc, c, true); });
        tool("PNG_BTN_CONFIG", DrawConfig);
        tool("PNG_BTN_HELP", [](wxGraphicsContext& gc, const wxColour& c) { DrawHelp(gc, c, 0); });
        tool("PNG_BTN_TOOLTIP_ENABLE", [](wxGraphicsContext& gc, const wxColour& c) { DrawHelp(gc, c, 0); });
        tool("PNG_BTN_TOOLTIP_DISABLE", [](wxGraphicsContext& gc, const wxColour& c) { DrawHelp(gc, c, 1); });
        tool("PNG_BTN_TOOLS", DrawTools);
        tool("PNG_BTN_COPY", DrawCopy);
        tool("PNG_BTN_PASTE", DrawPaste);
        t["PNG_ARROW_DOWN_OFF"] = {13, 13, [](wxGraphicsContext& gc) { DrawArrowDown(gc, kNormal); }};
        t["PNG_ARROW_DOWN_ON"] = {13, 13, [](wxGraphicsContext& gc) { DrawArrowDown(gc, kLit); }};
        t["PNG_BTN_SHOW_OFF"] = {15, 15, [](wxGraphicsContext& gc) { DrawShow(gc, kNormal); }};
        t["PNG_BTN_SHOW_ON"] = {15, 15, [](wxGraphicsContext& gc) { DrawShow(gc, kLit); }};
        t["PNG_STATUS_CAUTION_OFF_SMALL"] = {15, 15, [](wxGraphicsContext& gc) { DrawCaution(gc, 15, kAmber); }};
        t["PNG_STATUS_CAUTION_ON_SMALL"] = {15, 15, [](wxGraphicsContext& gc) {
                                                DrawCaution(gc, 15, wxColour(255, 196, 90));
                                            }};
        // Listed by hand because its "_OFF" picture is kGrey, not the kNormal that the tool helper
        // would use.
        t["PNG_BTN_KEYBOARD_ON"] = {25, 25, [](wxGraphicsContext& gc) { DrawKeyboard(gc, kLit); }};
        t["PNG_BTN_KEYBOARD_OFF"] = {25, 25, [](wxGraphicsContext& gc) { DrawKeyboard(gc, kGrey); }};
        t["PNG_VESK_LOGO"] = {342, 32, DrawLogo};
        t["PNG_STATUS_OK_ON"] = {25, 25, DrawCheck};
        t["PNG_STATUS_CHANGES"] = {25, 25, [](wxGraphicsContext& gc) { DrawLetterDisc(gc, kBlue, "*"); }};
        t["PNG_STATUS_CAUTION_ON"] = {25, 25, [](wxGraphicsContext& gc) { DrawCaution(gc, 25, kAmber); }};
        // Unlike its "_ON" partner this is no triangle but a blue disc with the letter i.
        t["PNG_STATUS_CAUTION_OFF"] = {25, 25, [](wxGraphicsContext& gc) { DrawLetterDisc(gc, kBlue, "i"); }};
        t["PNG_BTN_CONNECTION_ON"] = {25, 25, [](wxGraphicsContext& gc) { DrawPlug(gc, true); }};
        t["PNG_BTN_CONNECTION_OFF"] = {25, 25, [](wxGraphicsContext& gc) { DrawPlug(gc, false); }};
        return t;
    }();
    return table;
}

} // namespace

wxString ScaledName(const wxString& name, double contentScale)
{
    // Any scale above 1 selects the twin, so 1.25 and 3 both give "_2X"; no other size exists.
    return contentScale > 1.0 ? name + "_2X" : name;
}

wxBitmap Load(const wxString& name)
{
    wxString base = name;
    // On a match the name without its suffix is written back to base; otherwise base keeps the
    // full name.
    const bool twice = base.EndsWith("_2X", &base);
    const auto& table = Table();
    const auto it = table.find(base);
    // An unknown name yields an invalid bitmap, which the caller can tell by IsOk.
    if (it == table.end())
        return wxBitmap();
    const SPicture& picture = it->second;
    const int scale = twice ? 2 : 1;
    wxImage image(picture.width * scale, picture.height * scale);
    image.InitAlpha();
    // InitAlpha leaves the image opaque, so the alpha, one byte for each pixel, is cleared to make
    // the background transparent.
    std::fill_n(image.GetAlpha(), image.GetWidth() * image.GetHeight(), 0);
    {
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
        if (!gc)
            return wxBitmap();
        gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
        // With this scale a 25 unit drawing fills the 50 pixels of the twin, with lines drawn at
        // full resolution, not enlarged from the small picture.
        gc->Scale(scale, scale);
        picture.draw(*gc);
    } // the drawing reaches the image when the context goes
    return wxBitmap(image);
}

std::vector<wxString> Names()
{
    // The names come in the map's sorted order and without the "_2X" twins; each can be passed to
    // Load as it is.
    std::vector<wxString> names;
    for (const auto& [name, picture] : Table())
        names.push_back(name);
    return names;
}

} // namespace Pictures
