#pragma once

class CodecBackend;

// Loads the codecs plugin (omvo_codecs, in the libraries' folder found from the program's own
// folder) at the first call, from any thread, and keeps it for the process's life.
namespace CodecsPlugin {

// The plugin's codecs; nullptr when they cannot be loaded (the reason is logged once).
CodecBackend *backend();

} // namespace CodecsPlugin
