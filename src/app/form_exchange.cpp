#include "app/form.h"
#include "app/form_impl.h"
#include "app/outcome_text.h"
#include "link/command_table.h"
#include "link/timed_read.h"

namespace app {

devlink::TCommandFrame TForm1::Impl::Frame(std::string_view letters,
                                           std::string_view payload) const {
  const std::uint8_t address = letters == "B" ? devlink::kBroadcastAddress : link_.Address();
  return devlink::TCommandFrame(address, letters, payload);
}

void TForm1::Impl::ShowSent(std::uint32_t sent) {
  form_.Status.Panels[0] = "Send Bytes:" + std::to_string(sent);
}

void TForm1::Impl::ShowReceived(std::uint32_t received) {
  form_.Status.Panels[1] = "Read Bytes:" + std::to_string(received);
}

void TForm1::Impl::ShowCounts(const devlink::TExchangeCounts& counts) {
  ShowSent(counts.Sent);
  ShowReceived(counts.Received);
}

void TForm1::Impl::PlainSend(std::span<const std::uint8_t> bytes) { ShowSent(link_.Send(bytes)); }

std::uint32_t TForm1::Impl::ReadReply(std::span<std::uint8_t> into) {
  const std::uint32_t received = link_.Read(into);
  ShowReceived(received);
  return received;
}

void TForm1::Impl::ShowOutcome(devlink::Outcome outcome) {
  if (const std::string box = BoxOf(outcome, link_.Address(), port_name_); !box.empty())
    ShowMessage(box);
}

void TForm1::Impl::StartDeferredRead(std::uint32_t expected, unsigned delay_ms) {
  deferred_.ExpectedLength = expected;
  form_.Timer3.SetInterval(delay_ms);
  form_.Timer3.SetEnabled(true);
}

}  // namespace app
