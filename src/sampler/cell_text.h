// The text of one grid cell: four smooth_triangle records fanned around its
// centre, put together from the point texts of a band row.
#pragma once
#include <cstddef>

#include "output/output_channel.h"
#include "sampler/sweep_band.h"

namespace hillcast {

// Appends the records of cell c (band-relative) of the row to the channel.
void AppendCell(OutputChannel& out, const BandRow& row, int c);

}  // namespace hillcast
