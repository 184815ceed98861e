// The bus that datalogger-sim offers without a scenario of its own: what an
// operator finds when trying the program without hardware.
#pragma once

#include "sim/sim_bus.h"

namespace sim {

// A TDR probe at 17 whose entry only sets the address ("A"), and the data
// logger at 254, whose entry comes last so that a search selects it; its
// flash holds two recorded series of the demo field site, the newest
// FiveQuantitySeries(0), and its measurement number counts their records.
void PopulateDemoBus(SimBus& bus);

// The bus of the readout benchmark: the data logger alone at 254
// ("T12345FE"), whose only series, of all five quantities, fills `sectors`
// whole sectors from sector 0; the sector after them is erased. It answers
// at once, so that an exchange costs the program's waits and the line's
// time only.
void PopulateBenchBus(SimBus& bus, int sectors);

}  // namespace sim
