#pragma once

#include "host/CommandLine.h"

namespace orvane::host
{

// Runs one parsed command; returns the process exit status. Message thread.
int runCommand (const Options& options);

} // namespace orvane::host
