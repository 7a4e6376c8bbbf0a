#pragma once
// The command handlers. Each takes the arguments after its command word and the JSON flag, prints
// its result through `output`, and throws a KestError (CLIError or a service's error) on failure.
#include "LensmereCLI/LensmereCLI.h"

namespace LensmereCommands {

void runInfo(const QStringList& arguments, bool json, const LensmereCLI::Output& output);

// A path as typed on the command line, as the absolute path the services take.
QString absolutePath(const QString& typed);

}  // namespace LensmereCommands
