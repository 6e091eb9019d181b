#pragma once

class NetworkBackend;

// Loads the network plugin (omvo_network, in the libraries' folder found from the program's own
// folder) at the first call, from any thread, and keeps it for the process's life.
namespace NetworkPlugin {

// The plugin's network; nullptr when it cannot be loaded (the reason is logged once).
NetworkBackend *backend();

} // namespace NetworkPlugin
