// The page classes that layouts create by name, pulled into the program.
#pragma once

// Names every page class of this layer, so that the linker keeps them and
// their run-time class information exists before a layout is loaded.
void RegisterTabClasses();
