// SPDX-License-Identifier: MIT
// On Windows no write ends the program by a signal: a pipe whose reader has
// gone and a full disk come back from WriteFile as errors (ERROR_NO_DATA,
// ERROR_DISK_FULL), so there is nothing to change.
#include "shown/write_failures.h"

void LetWritesFail() {}
