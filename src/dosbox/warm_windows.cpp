// SPDX-License-Identifier: MIT
// No DOSBox is kept on Windows yet: every build runs cold, as with --cold,
// and --stop has nothing to end.
#include "dosbox/warm.h"

WarmOutcome RunWarm(const WarmSettings &, const RunPlan &, LogReader &, DosRunResult &, std::string &,
                    std::string &why)
{
	why = "no DOSBox is kept on Windows";
	return WarmOutcome::Cold;
}

bool StopKeepers(const std::string &, std::string &)
{
	return true;
}

int KeeperMain(const std::vector<std::string> &)
{
	return 125;
}
