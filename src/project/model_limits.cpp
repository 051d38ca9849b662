/*
 * Picks the limits the model reads: the global record if there is one, else a shared standard one.
 */
#include "project/model_limits.h"

#include "kestor/product/limits.h"

namespace Project {

const Kestor::Product::CLimits& ModelLimits()
{
    if (const Kestor::Product::CLimits* limits = Kestor::Product::CLimits::Get())
        return *limits;
    static const Kestor::Product::CLimits standard;
    return standard;
}

} // namespace Project
