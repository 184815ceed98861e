// The flash readout into the measurement file.
#include "app/form.h"

namespace app {

void TForm1::read_flashClick(TObject*) {}
void TForm1::switch_mois_epsClick(TObject*) {}

}  // namespace app
