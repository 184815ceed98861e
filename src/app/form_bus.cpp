// Devices on the bus: search, selection, one-wire sensors, service readouts.
#include "app/form.h"

namespace app {

void TForm1::Button20Click(TObject*) {}
void TForm1::Timer3Timer(TObject*) {}
void TForm1::ComboBox1Change(TObject*) {}
void TForm1::search1wire1Click(TObject*) {}
void TForm1::Button19Click(TObject*) {}
void TForm1::version1Click(TObject*) {}
void TForm1::ChannelCFG1Click(TObject*) {}

void TForm1::ReadDeviceRecords() {}

}  // namespace app
