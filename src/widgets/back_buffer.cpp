/*
 * Draws a window's content into a bitmap kept by the caller, then copies it to the screen in one
 * step. PaintBuffer makes a wxPaintDC, so it and PaintBackBuffer belong in a paint handler.
 */
#include "widgets/back_buffer.h"

#include <wx/dcclient.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/window.h>

const wxBitmap& RenderBackBuffer(wxWindow* window, wxBitmap& buffer,
                                 const std::function<void(wxDC&, int, int)>& draw)
{
    int width = 0;
    int height = 0;
    window->GetClientSize(&width, &height);
    // A bitmap needs at least one pixel each way, even for a collapsed window.
    if (width <= 0)
        width = 1;
    if (height <= 0)
        height = 1;
    // The bitmap is reused until the client size changes.
    if (!buffer.IsOk() || buffer.GetLogicalWidth() != width || buffer.GetLogicalHeight() != height) {
        buffer = wxBitmap();
        buffer.CreateWithDIPSize(wxSize(width, height), window->GetContentScaleFactor());
    }
    wxMemoryDC memory(buffer);
    wxGCDC dc(memory);
    window->PrepareDC(dc);
    draw(dc, width, height);
    return buffer;
}

void PaintBuffer(wxWindow* window, const wxBitmap& buffer)
{
    wxPaintDC paint(window);
    paint.DrawBitmap(buffer, 0, 0, false);
}

void PaintBackBuffer(wxWindow* window, wxBitmap& buffer, const std::function<void(wxDC&, int, int)>& draw)
{
    PaintBuffer(window, RenderBackBuffer(window, buffer, draw));
}
