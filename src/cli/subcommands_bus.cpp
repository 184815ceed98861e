#include "cli/subcommands.h"

namespace cli {

void AddBusSubcommands(SubcommandTable&) {}

}  // namespace cli
