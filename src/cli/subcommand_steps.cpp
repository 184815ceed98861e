#include "cli/subcommand_steps.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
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

bool ApplyAddress(Session& session, const std::string& address) {
  if (address.empty()) return true;
  if (!IsAddress(address)) {
    session.err << "datalogger-cli: --address takes a device address from 0 to 255\n";
    return false;
  }
  session.form.Link().SetAddress(static_cast<std::uint8_t>(std::stoi(address)));
  return true;
}

void Tell(Session& session, devlink::Outcome outcome) {
  const devlink::TDeviceLink& link = session.form.Link();
  if (const std::string box = app::BoxOf(outcome, link.Address(), session.form.PortName());
      !box.empty())
    session.services.ShowMessage(box);
}

probe::TProbeRead ReadProbeTold(Session& session) {
  devlink::TDeviceLink& link = session.form.Link();
  probe::TProbeRead read = probe::ReadProbeImage(link);
  if (const std::string box =
          app::ProbeRecordBox(read.Status, link.Address(), session.form.PortName());
      !box.empty())
    session.services.ShowMessage(box);
  return read;
}

std::string ChosenPath(const std::string& file) {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::absolute(file, error);
  return error ? file : path.string();
}

bool Sent(Session& session, std::size_t expected) {
  if (session.form.Link().BytesWritten() == expected) return true;
  session.err << "datalogger-cli: the request could not be written to the port\n";
  return false;
}

int Usage(std::ostream& err, const std::string& usage) {
  err << "usage: datalogger-cli [--port PORT] " << usage << '\n';
  return kUsage;
}

int Usage(Session& session, const std::string& usage) { return Usage(session.err, usage); }

Word AddressOption() {
  return {"--address", "N",
          "the device to address, 0 to 255 (else the current one, 254 at start-up)"};
}

namespace {

bool IsOption(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

const Word* FindOption(const Subcommand& command, const std::string& word) {
  for (const Word& option : command.options)
    if (option.name == word) return &option;
  return nullptr;
}

// The choices of a word named "read|set"; none for a value ("FILE").
std::vector<std::string> Choices(const Word& word) {
  std::vector<std::string> choices;
  if (word.name.empty() || !std::islower(static_cast<unsigned char>(word.name[0]))) return choices;
  std::size_t start = 0;
  for (std::size_t bar; (bar = word.name.find('|', start)) != std::string::npos; start = bar + 1)
    choices.push_back(word.name.substr(start, bar - start));
  choices.push_back(word.name.substr(start));
  return choices;
}

std::string Column(std::string left, const std::string& help) {
  left = "  " + left;
  left.resize(std::max<std::size_t>(left.size() + 2, 24), ' ');
  return left + help + '\n';
}

}  // namespace

std::string CommandsHelp(std::vector<HelpRow> rows) {
  // The texts start in one column; a usage too wide for it stands on its
  // own line. Continued texts take the same column.
  constexpr std::size_t kTextColumn = 30;
  const std::string indent(kTextColumn, ' ');
  std::sort(rows.begin(), rows.end(),
            [](const HelpRow& a, const HelpRow& b) { return a.usage < b.usage; });
  std::string list = "Commands:\n";
  for (const HelpRow& row : rows) {
    std::string left = "  " + row.usage;
    if (left.size() + 2 > kTextColumn)
      left += "\n" + indent;
    else
      left.resize(kTextColumn, ' ');
    std::string text;
    std::size_t start = 0;
    for (std::size_t end; start <= row.summary.size(); start = end + 1) {
      end = std::min(row.summary.find('\n', start), row.summary.size());
      std::string line = row.summary.substr(start, end - start);
      line.erase(0, line.find_first_not_of(' '));
      text += (text.empty() ? "" : indent) + line + '\n';
    }
    list += left + text;
  }
  return list;
}

bool AsksForHelp(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(),
                     [](const std::string& word) { return word == "--help" || word == "-h"; });
}

std::string SubcommandHelp(const std::string& name, const Subcommand& command) {
  std::string text =
      "usage: datalogger-cli [--port PORT] " + command.usage + "\n" + command.summary + "\n";
  if (!command.words.empty()) text += "\nArguments:\n";
  for (const Word& word : command.words)
    text += Column(word.optional ? "[" + word.name + "]" : word.name, word.help);
  text += "\nOptions:\n";
  for (const Word& option : command.options)
    text += Column(option.name + (option.value.empty() ? "" : " " + option.value), option.help);
  if (command.OpensPort())
    text += Column("--port PORT", "before " + name +
                                      ": the port to open in place of com5, a name (com5, "
                                      "COM3) or a device path");
  text += Column("-h, --help", "print this help");
  return text;
}

std::optional<std::string> WordsError(const Subcommand& command,
                                      const std::vector<std::string>& args) {
  std::vector<std::string> words;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (!IsOption(args[i])) {
      words.push_back(args[i]);
      continue;
    }
    const Word* option = FindOption(command, args[i]);
    if (option == nullptr) return "unknown option '" + args[i] + "'";
    if (option->value.empty()) continue;
    if (i + 1 >= args.size()) return option->name + " needs a value (" + option->value + ")";
    const std::string& value = args[++i];
    if (option->name == "--address" && !IsAddress(value))
      return "--address takes a device address from 0 to 255, not '" + value + "'";
  }
  for (std::size_t k = 0; k < command.words.size(); ++k) {
    const Word& word = command.words[k];
    if (k >= words.size()) {
      if (!word.optional) return "missing argument " + word.name;
      continue;
    }
    const auto choices = Choices(word);
    if (!choices.empty() && std::find(choices.begin(), choices.end(), words[k]) == choices.end())
      return "unexpected argument '" + words[k] + "' (" + word.name + ")";
  }
  if (words.size() > command.words.size())
    return "unexpected argument '" + words[command.words.size()] + "'";
  return std::nullopt;
}

}  // namespace cli
