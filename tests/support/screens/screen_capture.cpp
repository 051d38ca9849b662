// vesk-screen-capture OUTDIR: reads the program's screenshot tour from its
// standard input. A line "capture NAME X Y WIDTH HEIGHT" becomes the picture
// OUTDIR/NAME.png of that part of the screen (taken from outside the program,
// so the picture shows what the display shows, dialogs included); the line
// "wrote NAME.png" follows on the standard output. Other lines pass through.
// The pointer rests in the screen's top right corner.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "x11_capture.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vesk-screen-capture OUTDIR\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "vesk-screen-capture: no display\n");
        return 1;
    }
    // The pointer out of the way: to the top right corner of the screen (the
    // empty end of the toolbar when the window fills the screen), so that no
    // picture shows what a pointer resting on the window would bring up.
    const int screen = DefaultScreen(display);
    XWarpPointer(display, None, RootWindow(display, screen), 0, 0, 0, 0, DisplayWidth(display, screen) - 1, 0);
    XFlush(display);
    const std::string folder = argv[1];
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command, name;
        int x = 0, y = 0, width = 0, height = 0;
        if (!(words >> command >> name >> x >> y >> width >> height) || command != "capture") {
            std::cout << line << std::endl;
            continue;
        }
        const wxString path = wxString::FromUTF8(folder + "/" + name + ".png");
        if (ScreenCapture::SaveDisplayPart(display, wxRect(x, y, width, height), path))
            std::cout << "wrote " << name << ".png" << std::endl;
        else
            std::cerr << "no picture of " << name << std::endl;
    }
    XCloseDisplay(display);
    return 0;
}
