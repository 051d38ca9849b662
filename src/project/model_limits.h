// The key-range limits as the model reads them: the program's global limits
// record, or the standard limits while the main window has not made one
// (tests and tools that use the model on its own).
#pragma once

namespace Kestor::Product {
class CLimits;
}

namespace Project {

const Kestor::Product::CLimits& ModelLimits();

} // namespace Project
