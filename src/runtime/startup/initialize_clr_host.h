// The start-up call of the module: starts the host, binds the exchange and
// object services and hands the managed side every callback.
#pragma once

// 0, or -1 with a Python TypeError set.
int initialize_clr_host(const char* assembly, bool debug, const char* suffix);

// Raises the Python RuntimeError of a refusal in a forked child; the reporter every
// copy of the runtime hands to fork_guard before it uses the host.
void raise_forked_child_refusal();
