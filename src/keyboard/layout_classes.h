// The keyboard layer's classes that layouts create by name: the keyboard
// panel, the top panel, the map view and the note-attribute graph.
#pragma once

namespace Kbd {

// Makes sure the classes are linked into the program and known by name;
// call once at start-up, before the layouts that name them are used.
// Returns how many classes are registered.
int RegisterLayoutClasses();

} // namespace Kbd
