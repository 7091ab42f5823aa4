// Changes to the end of a disk file, for handles and streams alike.
#pragma once

#include <qel/host.h>

// The handle is at the end of the file. A failure leaves it behind the last whole block that was written.
HostError append_zeros(HostHandle handle, size_t count);

// Removes a final Ctrl-Z, which anything written behind it would turn into data, and says whether there was
// one. Leaves the handle at the start.
HostError cut_final_ctrl_z(HostHandle handle, bool& cut);
