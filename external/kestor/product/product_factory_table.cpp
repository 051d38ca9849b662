// The product ids the program knows and the model each is made as. Ids
// outside this table are refused, or made as the generic model when the
// registry accepts other products.
#include "kestor/product/product_factory.h"

#include "kestor/product/models_brom.h"
#include "kestor/product/models_fenna.h"
#include "kestor/product/models_kelt.h"
#include "kestor/product/models_marlo.h"
#include "kestor/product/models_orvik.h"
#include "kestor/product/models_quor.h"
#include "kestor/product/models_sello.h"
#include "kestor/product/models_tolle.h"

namespace Kestor::Product {

std::span<const SProductFactoryRow> GetProductFactoryRows()
{
    static const SProductFactoryRow rows[] = {
        {3, &CreateBromVariant, &GetBromSupportedOsVersions},
        {5, &MakeAlways<CSello>},
        {7, &CreateMarlo3Variant, &GetMarlo3SupportedOsVersions},
        {8, &CreateBromVariant, &GetBromSupportedOsVersions},
        {9, &MakeAlways<COrvik2>},
        {11, &MakeAlways<CMarlo3HP>},
        {12, &MakeAlways<COrvik2D>},
        {32, &MakeAlways<CKelt>},
        {33, &MakeAlways<CBrom2>},
        {34, &CreateKelt2},
        {35, &CreateMarlo4},
        {36, &CreateQuor4Variant, &GetQuor4SupportedOsVersions},
        {37, &MakeAlways<CFenna>},
        {38, &MakeAlways<CBrom3>},
        {39, &MakeOsLadder<false, CMarlo5>},
        {40, &MakeAlways<CKelt3>},
        {41, &MakeAlways<CMarlo6>},
        {42, &MakeAlways<CKelt4>},
        {43, &MakeAlways<CTolle>},
        {44, &MakeAlways<CSello2>},
        {45, &MakeOsLadder<false, CKelt5>},
        {46, &MakeAlways<CBrom4>},
        {56, &MakeAlways<CTolle2>},
    };
    return rows;
}

} // namespace Kestor::Product
