// The logger's clock, state and configuration commands.
#include "app/form.h"

namespace app {

void TForm1::ReadDataTime2Click(TObject*) {}
void TForm1::SetDataTime2Click(TObject*) {}
void TForm1::read_infoClick(TObject*) {}
void TForm1::memoryChange(TObject*) {}
void TForm1::read_dl_cfgClick(TObject*) {}
void TForm1::send_dl_cfgClick(TObject*) {}
void TForm1::sS1Click(TObject*) {}
void TForm1::sS2Click(TObject*) {}
void TForm1::sS3Click(TObject*) {}
void TForm1::sS4Click(TObject*) {}
void TForm1::sS5Click(TObject*) {}
void TForm1::cS1Click(TObject*) {}
void TForm1::cS2Click(TObject*) {}
void TForm1::cS3Click(TObject*) {}
void TForm1::cS4Click(TObject*) {}
void TForm1::cS5Click(TObject*) {}

void TForm1::start_dlClick(TObject*) { PlainSend(Frame("DB")); }

void TForm1::stop_dlClick(TObject*) { PlainSend(Frame("DF")); }

bool TForm1::DecodeLoggerState(std::span<const std::uint8_t>, std::uint32_t) { return false; }

bool TForm1::DecodeLoggerConfig(std::span<const std::uint8_t>, std::uint32_t) { return false; }

std::optional<devlink::TCommandFrame> TForm1::EncodeLoggerConfig() { return std::nullopt; }

}  // namespace app
