// The probe configuration record and the probe service commands.
#include "app/form.h"

namespace app {

void TForm1::read_allClick(TObject*) {}
void TForm1::send_all_Click(TObject*) {}
void TForm1::Button1Click(TObject*) {}
void TForm1::power_on_offClick(TObject*) {}
void TForm1::Button8Click(TObject*) {}
void TForm1::Button22Click(TObject*) {}
void TForm1::Button6Click(TObject*) {}
void TForm1::Button55Click(TObject*) {}
void TForm1::Button7Click(TObject*) {}

bool TForm1::DecodeProbeImage(std::span<const std::uint8_t>, std::uint32_t) { return false; }

std::optional<std::string> TForm1::EncodeProbeImage() { return std::nullopt; }

}  // namespace app
