#include "cli/subcommand_steps.h"

#include <ostream>

namespace cli {

Arguments ParseArguments(const std::vector<std::string>& args,
                         std::initializer_list<std::string_view> switches) {
  Arguments parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--address" && i + 1 < args.size()) {
      parsed.address = args[++i];
    } else if (args[i].rfind("--", 0) == 0) {
      bool known = false;
      for (std::string_view s : switches) known = known || args[i] == s;
      if (known) {
        parsed.switches.insert(args[i]);
      } else {
        parsed.ok = false;
      }
    } else {
      parsed.words.push_back(args[i]);
    }
  }
  return parsed;
}

bool IsAddress(const std::string& text) {
  if (text.empty() || text.size() > 3) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return std::stoi(text) <= 255;
}

Step::Step(Session& session)
    : session_(session),
      messages_(session.services.messages().size()),
      errors_(session.services.errors().size()) {}

bool Step::ShowedABox() const {
  return session_.services.messages().size() != messages_ ||
         session_.services.errors().size() != errors_;
}

std::optional<std::string> Step::LastMessage() const {
  const auto& messages = session_.services.messages();
  if (messages.size() == messages_) return std::nullopt;
  return messages.back();
}

bool ApplyAddress(Session& session, const std::string& address) {
  if (address.empty()) return true;
  if (!IsAddress(address)) {
    session.err << "datalogger-cli: --address takes a device address from 0 to 255\n";
    return false;
  }
  Step step(session);
  session.form.TDR_adr.SetText(address);
  session.loop.Track();
  return !step.ShowedABox();
}

bool Sent(Session& session, std::size_t expected) {
  if (session.form.Link().BytesWritten() == expected) return true;
  session.err << "datalogger-cli: the request could not be written to the port\n";
  return false;
}

int Usage(Session& session, const std::string& usage) {
  session.err << "usage: datalogger-cli [--port DEVICE] " << usage << '\n';
  return kUsage;
}

}  // namespace cli
