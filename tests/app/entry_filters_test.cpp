/*
 * Types keys into the address edits and a serial-number field, or sets their text whole, and
 * checks what gets in, which address the link then holds and what is reported. A fresh fixture in
 * each test starts the link at address 254. Text set whole passes by the key filter, which is how
 * 1x and -5 get into an edit.
 */
#include <gtest/gtest.h>

#include "support/form_fixture.h"

namespace {

using testing_support::FormFixture;

void Type(app::TTextControl& control, const std::string& keys) {
  for (char c : keys) control.TypeKey(c);
}

TEST(EntryFilters, AddressEditsTakeDigitsAndBackspaceOnly) {
  FormFixture f;
  for (app::TEdit* edit : {&f.form->TDR_adr, &f.form->Modbus_adr}) {
    const std::string before = edit->Text();
    Type(*edit, "a-x");
    EXPECT_EQ(edit->Text(), before);
  }
  f.form->TDR_adr.SetText("");
  Type(f.form->TDR_adr, "12\b");
  EXPECT_EQ(f.form->TDR_adr.Text(), "1");
  Type(f.form->TDR_adr, "2345");  // three characters at most
  EXPECT_EQ(f.form->TDR_adr.Text(), "123");
}

TEST(EntryFilters, SerialNumberFieldsTakeHexAndRaiseLowerCase) {
  FormFixture f;
  auto& field = *f.form->dl_1wch[0];
  field.SetText("");
  // The c is raised to C, both g and G are dropped, 1 stays, and the byte 0xE9, negative where
  // char is signed, is dropped too.
  Type(field, "cgG1\xE9");
  EXPECT_EQ(field.Text(), "C1");
  Type(field, "\b");
  EXPECT_EQ(field.Text(), "C");
}

TEST(AddressChange, TypingSetsTheAddressAtEveryStep) {
  FormFixture f;
  auto& edit = f.form->TDR_adr;
  edit.SetText("");
  EXPECT_EQ(f.form->Link().Address(), 254);  // cleared: kept
  std::vector<int> seen;
  for (char c : std::string("300")) {
    edit.TypeKey(c);
    seen.push_back(f.form->Link().Address());
  }
  // The third key makes the text 300, above 255, so the link stays at 30 while the edit keeps what
  // was typed.
  EXPECT_EQ(seen, (std::vector<int>{3, 30, 30}));
  EXPECT_EQ(f.services.Messages(),
            std::vector<std::string>{"przekroczona wartość maksymalna 255."});
  EXPECT_EQ(f.form->ActiveControl(), &edit);
  EXPECT_EQ(edit.Text(), "300");
}

TEST(AddressChange, ModbusEditRereadsTheAddressEdit) {
  FormFixture f;
  f.form->TDR_adr.SetText("17");
  f.form->Modbus_adr.SetText("");
  // Sets the link apart from both edits: 17 can then only come from TDR_adr being read again, not
  // from the 7 typed below.
  f.form->Link().SetAddress(5);
  f.form->Modbus_adr.TypeKey('7');
  EXPECT_EQ(f.form->Link().Address(), 17);
}

TEST(AddressChange, PastedTextThatIsNoNumberOrNegative) {
  FormFixture f;
  f.form->TDR_adr.SetText("1x");
  EXPECT_EQ(f.services.Errors(), std::vector<std::string>{"'1x' is not a valid integer value"});
  EXPECT_EQ(f.form->Link().Address(), 254);
  f.services.Clear();
  f.form->TDR_adr.SetText("-5");
  EXPECT_EQ(f.services.Messages(),
            std::vector<std::string>{"przekroczona wartość maksymalna 255."});
  EXPECT_EQ(f.form->Link().Address(), 254);
}

TEST(LeavingAnAddressEdit, EmptyBecomesZeroAndAbove3000IsReported) {
  FormFixture f;
  auto& tdr = f.form->TDR_adr;
  tdr.SetText("");
  // Clearing the text left the link at 254; it is the 0 written on leaving that moves it to
  // address 0.
  tdr.OnExit(&tdr);
  EXPECT_EQ(tdr.Text(), "0");
  EXPECT_EQ(f.form->Link().Address(), 0);
  auto& modbus = f.form->Modbus_adr;
  modbus.SetText("");
  modbus.OnExit(&modbus);
  EXPECT_EQ(modbus.Text(), "0");
  modbus.SetText("4000");
  f.services.Clear();
  modbus.OnExit(&modbus);
  EXPECT_EQ(f.services.Messages(),
            std::vector<std::string>{"przekroczona wartość maksymalna 3000."});
  EXPECT_EQ(f.form->ActiveControl(), &modbus);
}

}  // namespace
