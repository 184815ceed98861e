// The plot subcommand of a build without Qt: it says what it lacks.
#include "cli/subcommands.h"

namespace cli {

void AddPlotSubcommands(SubcommandTable& table) {
  table["plot"] = {"plot FILE --png OUT", "draw a measurement file's charts into a PNG (Qt build)",
                   [](Session& session, const std::vector<std::string>&) {
                     session.err << "datalogger-cli plot: plotting needs the Qt build\n";
                     return 1;
                   },
                   false};
}

}  // namespace cli
