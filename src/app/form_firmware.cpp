// The firmware download through the bootloader.
#include "app/form.h"

namespace app {

void TForm1::Downloadsoftware1Click(TObject*) {}
void TForm1::Readbotloaderversion1Click(TObject*) {}

}  // namespace app
