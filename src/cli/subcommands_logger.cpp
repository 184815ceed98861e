#include "cli/subcommands.h"

namespace cli {

void AddLoggerSubcommands(SubcommandTable&) {}

}  // namespace cli
