// Saving and opening the probe configuration file.
#include "app/form.h"

namespace app {

void TForm1::SaveAs1Click(TObject*) {}
void TForm1::OpenCFG1Click(TObject*) {}

}  // namespace app
