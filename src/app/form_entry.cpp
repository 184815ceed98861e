// Entry filters of the address and serial-number fields, and the change
// handler through which the address edit sets the current device address.
#include "app/convert.h"
#include "app/form.h"
#include "app/form_impl.h"

namespace app {

void TForm1::KeyPress(TObject*, char& Key) {
  if (Key != kBackspace && !(Key >= '0' && Key <= '9')) Key = 0;
}

void TForm1::Hex_char_filter(TObject*, char& Key) {
  if (Key >= 'a' && Key <= 'f') Key = static_cast<char>(Key - 32);
  if (Key != kBackspace && !(Key >= '0' && Key <= '9') && !(Key >= 'A' && Key <= 'F')) Key = 0;
}

void TForm1::TDR_adrChange(TObject*) {
  const std::string& text = TDR_adr.Text();
  if (text.empty()) return;
  const std::int32_t value = StrToInt(text);
  // A negative number (pasted) has no place in the address byte either.
  if (value > 255 || value < 0) {
    impl_->ShowMessage(msg::kMax255);
    SetFocus(&TDR_adr);
    return;
  }
  impl_->link_.SetAddress(static_cast<std::uint8_t>(value));
}

void TForm1::max255Exit(TObject* Sender) {
  auto* edit = static_cast<TEdit*>(Sender);
  if (edit->Text().empty()) {
    edit->SetText("0");
    return;
  }
  if (StrToInt(edit->Text()) > 3000) {
    impl_->ShowMessage(msg::kMax3000);
    SetFocus(edit);
  }
}

}  // namespace app
