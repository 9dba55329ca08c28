/*
 * Holds one table of force-model constants for each data-set family and picks between them by
 * kind.
 */
#include "core/data_set_kinds.h"
#include "engine/force_constants.h"

namespace travo::engine {

namespace {

// The polynomial terms beyond the first are zero here, so the figure and tidal factors do not
// change with the epoch.
constexpr DataSetConstants kDe421 = {
    -5.4054e-08,
    6.48399e-08,
    {-3.303188e-07, 0, 0},
    {-6.37961e-09, 0, 0},
    2.668e-05,
    {5.1398e-15, 0, 0, 0, 0},
    25.85,
    {},
    false,
};

constexpr DataSetConstants kDe406 = {
    -5.4131e-08,
    6.48287e-08,
    {-3.3031897e-07, -2.7996e-11, 1.2749e-12},
    {-6.42148e-09, 1.5591e-11, -8.077e-13},
    2.6955e-05,
    {5.1355317e-15, -4.201e-18, -7.366e-20, 7.4116e-20, 0},
    25.83,
    {
        {0, 0, 0, 0, 0},
        {9.0305E-11, 5.459E-12, 3.547E-12, 8.974E-13, 7.794E-14},
        {8.7985E-11, 7.868E-12, 2.364E-12, 8.750E-13, 1.445E-13},
        {9.8295E-11, 2.134E-11, 1.039E-11, 1.774E-12, 7.364E-14},
        {4.54315E-10, -5.980E-11, -3.330E-10, -1.368E-10, -1.531E-11},
        {1.91415E-10, -1.063E-11, 2.240E-11, 1.056E-11, 1.141E-12},
        {9.6345E-11, 0, 0, 0, 0},
        {9.0415E-11, 0, 0, 0, 0},
        {9.3105E-11, 0, 0, 0, 0},
        {9.8125E-11, 0, 0, 0, 0},
    },
    true,
};

}  // namespace

// UpdateAtMillennia splits the kinds at the same limit. The two tests have to agree, or a kind
// would get one family's constants with the other's solar terms.
const DataSetConstants& ConstantsForKind(int dataSetKind) {
  return dataSetKind <= kDataSetDe421PlanetsOnly ? kDe421 : kDe406;
}

}  // namespace travo::engine
