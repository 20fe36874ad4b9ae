// SPDX-License-Identifier: MIT
// SIGPIPE and SIGXFSZ would end the program at the write; ignored, they turn
// into the errors EPIPE and EFBIG of that write.
#include "shown/write_failures.h"

#include <csignal>

void LetWritesFail()
{
	std::signal(SIGPIPE, SIG_IGN);
	std::signal(SIGXFSZ, SIG_IGN);
}
