#pragma once

#include <pqxx/transaction>

#include <cstdint>

// Audio in a PostgreSQL database: rows of at most a mebibyte, each at its offset in the audio
// that its number names, so that a take grows a part at a time and no statement carries more
// than a row.
namespace PostgresAudio {

// The number of a new, empty audio.
std::int64_t create(pqxx::work &db);
// Adds the bytes of the open file, from its start, to the audio, starting at offset.
void append(pqxx::work &db, std::int64_t audio, std::uint64_t offset, int file);
// Writes the audio to the open file, from its start; false when it has no bytes (removed, or
// never written).
bool save(pqxx::work &db, std::int64_t audio, int file);
void remove(pqxx::work &db, std::int64_t audio);

} // namespace PostgresAudio
