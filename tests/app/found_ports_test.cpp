// The port menu beyond com1 to com8: the ports found on the machine and
// "Other...", each opening its device as the com items do.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/port_tree_form.h"

namespace {

using testing_support::PortTreeForm;

std::vector<std::string> MenuNames(const app::TForm1& form) {
  std::vector<std::string> names;
  for (const app::TMenuItem* item : form.ComPort1.Children) names.push_back(item->Name());
  return names;
}

std::string Checked(const app::TForm1& form) {
  std::string checked;
  for (const app::TMenuItem* item : form.ComPort1.Children)
    if (item->Checked) checked += (checked.empty() ? "" : ",") + item->Name();
  return checked;
}

TEST(FoundPorts, ComeAfterCom8AndBeforeOther) {
  PortTreeForm p;
  p.form->FindPorts();
  p.form->Create();
  EXPECT_EQ(MenuNames(*p.form),
            (std::vector<std::string>{"com11", "com21", "com31", "com41", "com51", "com61", "com71",
                                      "com81", "port_ttyUSB0", "port_ttyS0", "OtherPort1"}));
  const app::TMenuItem& adapter = *p.form->FoundPorts().at(0).item;
  EXPECT_EQ(adapter.Caption,
            (p.tree.Dev() / "ttyUSB0").string() + "  FTDI FT232R USB UART (A50285BI)");
  EXPECT_EQ(adapter.Hint, p.adapter);
  EXPECT_EQ(p.form->OtherPort1.Caption, "Other...");
  // The com items keep their captions and tags; scripts find the new items
  // by name, while the window as described keeps its controls.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(p.form->com[i]->Caption, "com" + std::to_string(i + 1));
    EXPECT_EQ(p.form->com[i]->Tag, i + 1);
  }
  for (const char* name : {"port_ttyUSB0", "port_ttyS0", "OtherPort1"}) {
    EXPECT_NE(p.form->Find(name), nullptr) << name;
    const auto& controls = p.form->Controls();
    EXPECT_EQ(std::count(controls.begin(), controls.end(), p.form->Find(name)), 0) << name;
  }
  EXPECT_EQ(Checked(*p.form), "com51");
}

TEST(FoundPorts, AChoiceOpensItsDeviceAsTheComItemsDo) {
  struct Case {
    const char* item;
    const char* typed;  // the answer of "Other...", "" for none
    bool opens;
    const char* message;  // a part of the one box shown, "" for none
  };
  const std::vector<Case> cases{
      {"port_ttyUSB0", "", true, ""},
      {"port_ttyS0", "", false, "/dev/ttyS0: no device"},
      {"OtherPort1", "ADAPTER", true, ""},
      {"OtherPort1", "/dev/ttyNone", false, "Port /dev/ttyNone: no device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " " + c.typed);
    PortTreeForm p;
    p.form->FindPorts();
    p.form->Create();
    p.services.Clear();
    const std::string typed = c.typed == std::string("ADAPTER") ? p.adapter : c.typed;
    if (!typed.empty()) p.services.typed.push_back(typed);
    const int opens_before = p.port->OpenCount();
    static_cast<app::TMenuItem*>(p.form->Find(c.item))->Click();
    if (*c.message == '\0') {
      EXPECT_TRUE(p.services.Messages().empty());
    } else {
      ASSERT_EQ(p.services.Messages().size(), 1u);
      EXPECT_NE(p.services.Messages()[0].find(c.message), std::string::npos)
          << p.services.Messages()[0];
    }
    EXPECT_EQ(Checked(*p.form), c.item);  // the mark moves, opened or not
    EXPECT_EQ(p.form->Link().IsOpen(), c.opens);
    if (c.opens) {
      EXPECT_EQ(p.port->OpenCount(), opens_before + 1);
      EXPECT_EQ(p.port->Timeouts(), (port::ReadTimeouts{200, 1, 200}));
    }
    ASSERT_TRUE(p.form->LastPortChoice().has_value());
    EXPECT_EQ(p.form->LastPortChoice()->item, c.item);
    EXPECT_EQ(p.form->LastPortChoice()->device, p.form->PortDevice());
  }
}

TEST(FoundPorts, OtherCancelledChangesNothing) {
  PortTreeForm p;
  p.form->FindPorts();
  p.form->Create();
  p.form->FoundPorts().at(0).item->Click();
  p.services.Clear();
  for (const std::optional<std::string>& answer :
       {std::optional<std::string>{}, std::optional<std::string>{""}}) {
    p.services.typed.push_back(answer);
    p.form->OtherPort1.Click();
  }
  EXPECT_EQ(p.services.events.size(), 2u);
  EXPECT_EQ(p.services.events[0].kind, "ask");
  EXPECT_EQ(p.services.events[0].text, "/dev/");  // where typing starts
  EXPECT_EQ(Checked(*p.form), "port_ttyUSB0");
  EXPECT_TRUE(p.form->Link().IsOpen());
}

TEST(FoundPorts, ASecondLookKeepsTheItemsAndAGonePortKeepsItsMark) {
  PortTreeForm p;
  p.form->FindPorts();
  p.form->Create();
  p.form->FoundPorts().at(0).item->Click();
  const unsigned long generation = p.form->FoundPortsGeneration();
  p.form->FindPorts();
  EXPECT_EQ(p.form->FoundPortsGeneration(), generation);

  // The adapter is pulled out: its item goes, "Other..." keeps the port in use.
  std::filesystem::remove(p.adapter);
  std::filesystem::remove(p.tree.Dev() / "ttyUSB0");
  p.form->FindPorts();
  EXPECT_NE(p.form->FoundPortsGeneration(), generation);
  EXPECT_EQ(p.form->Find("port_ttyUSB0"), nullptr);
  EXPECT_EQ(Checked(*p.form), "OtherPort1");
  EXPECT_EQ(p.form->PortItemDevice(p.form->OtherPort1), p.adapter);
}

TEST(FoundPorts, StartUpOpensTheRememberedPort) {
  struct Case {
    const char* item;
    std::string device;
    const char* checked;
    std::string opened;
  };
  for (const Case& c : {
           // A com item opens what its name stands for now.
           Case{"com31", "/dev/elsewhere", "com31", "/dev/ttyS2"},
           // A found port is known by its by-id link, whatever its item's name.
           Case{"port_ttyUSB7", "ADAPTER", "port_ttyUSB0", "ADAPTER"},
           // A port not found now is kept by "Other...".
           Case{"port_ttyUSB1", "/dev/serial/by-id/usb-Gone-if00-port0", "OtherPort1",
                "/dev/serial/by-id/usb-Gone-if00-port0"},
           Case{"OtherPort1", "/dev/ttyV0", "OtherPort1", "/dev/ttyV0"},
       }) {
    SCOPED_TRACE(c.item);
    PortTreeForm p;
    const auto device = [&](const std::string& d) { return d == "ADAPTER" ? p.adapter : d; };
    p.form->FindPorts();
    p.form->StartWithPort(c.item, device(c.device));
    p.form->Create();
    EXPECT_EQ(Checked(*p.form), c.checked);
    EXPECT_EQ(p.form->PortDevice(), device(c.opened));
    EXPECT_EQ(p.form->Link().IsOpen(), device(c.opened) == p.adapter);
    // Start-up is no choice of the operator's.
    EXPECT_FALSE(p.form->LastPortChoice().has_value());
  }
}

}  // namespace
