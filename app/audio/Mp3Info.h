#pragma once

// The playing time of an MP3 file in whole seconds (truncated), 0 when the file cannot be read
// or holds no decodable audio. Safe to call from several threads at once.
unsigned int GetMp3FileDuration(const char *path);
