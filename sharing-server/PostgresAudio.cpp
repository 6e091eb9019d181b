/*
 * Cuts audio files into database rows keyed by audio number and offset, and joins them again in
 * offset order. It all runs in the caller's transaction, so when a function throws, the rows
 * written so far go only if the caller lets that transaction roll back.
 */
#include "PostgresAudio.h"

#include <pqxx/pqxx>

#include <fstream>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kRowBytes = 1024 * 1024;

} // namespace

namespace PostgresAudio {

std::int64_t create(pqxx::work &db)
{
    // A sequence does not take numbers back on a rollback, so there may be gaps between them.
    return db.exec("SELECT nextval('audio_ids')")[0][0].as<std::int64_t>();
}

void append(pqxx::work &db, std::int64_t audio, std::uint64_t offset, const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::string buffer(kRowBytes, '\0');
    // The last read is usually short and fails, yet still has bytes to store. A file of 2.5 MiB
    // gives two full rows and one of half a mebibyte.
    while (in.read(buffer.data(), std::streamsize(buffer.size())) || in.gcount() > 0) {
        const auto size = std::size_t(in.gcount());
        db.exec_params("INSERT INTO audio_chunks (audio, offset_bytes, data) VALUES ($1, $2, $3)",
                       audio, std::int64_t(offset), pqxx::binarystring(buffer.data(), size));
        offset += size;
    }
    // A file that could not be opened also ends here, as it never reached its end; an empty file
    // passes and adds no row.
    if (in.bad() || !in.eof())
        throw std::runtime_error("cannot read " + file.string());
}

bool save(pqxx::work &db, std::int64_t audio, const fs::path &file)
{
    const pqxx::result offsets = db.exec_params(
        "SELECT offset_bytes FROM audio_chunks WHERE audio = $1 ORDER BY offset_bytes", audio);
    if (offsets.empty())
        return false;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // A row at a time: the audio may be larger than a server should hold in memory.
    for (const pqxx::row &offset : offsets) {
        const pqxx::result row =
            db.exec_params("SELECT data FROM audio_chunks WHERE audio = $1 AND offset_bytes = $2",
                           audio, offset[0].as<std::int64_t>());
        if (row.empty())
            return false; // removed meanwhile
        const pqxx::binarystring data(row[0][0]);
        out.write(data.get(), std::streamsize(data.size()));
    }
    // Closing flushes the stream, so that a late write error shows in the check below.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
    return true;
}

void remove(pqxx::work &db, std::int64_t audio)
{
    db.exec_params("DELETE FROM audio_chunks WHERE audio = $1", audio);
}

} // namespace PostgresAudio
