#include "cli/subcommands.h"

namespace cli {

void AddFlashSubcommands(SubcommandTable&) {}

}  // namespace cli
