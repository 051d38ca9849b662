// The product ids the program knows and the model each is made as. Ids
// outside this table are refused, or made as the generic model when the
// registry accepts other products.
#include "kestor/product/product_factory.h"

namespace Kestor::Product {

// One row per product id, for example
//   {5, &MakeAlways<CSello>},
//   {7, &MakeOsLadder<true, CMarlo3, CMarlo3_PreVKLTv5>, &LadderOsVersions<CMarlo3, CMarlo3_PreVKLTv5>},
// The model classes add their rows here (as a static array) as they are built.
std::span<const SProductFactoryRow> GetProductFactoryRows()
{
    return {};
}

} // namespace Kestor::Product
