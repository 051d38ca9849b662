// The pages are created by class name from the view's layout; a program (or
// test) that has no code of its own naming them calls this once at start-up
// so that the linker keeps them.
#pragma once

void RegisterTabClasses();
