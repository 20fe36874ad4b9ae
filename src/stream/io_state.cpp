// SPDX-License-Identifier: MIT
// Storage for the run's I/O state; all start at zero.
#include "stream/io_state.h"

std::uint16_t PendingIoError;
volatile std::sig_atomic_t BreakRequested;
volatile std::sig_atomic_t IoStop;
