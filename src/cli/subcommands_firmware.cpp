#include "cli/subcommands.h"

namespace cli {

void AddFirmwareSubcommands(SubcommandTable&) {}

}  // namespace cli
