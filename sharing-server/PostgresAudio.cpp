/*
 * Stores audio as numbered chunks in the caller's transaction and copies them back to a file.
 * Nothing here commits, so appended rows last only if the caller commits, and callers must pass a
 * number from create to tie the chunks together.
 */
#include "PostgresAudio.h"

#include "FileIo.h"

#include <pqxx/pqxx>

#include <string>

namespace {

constexpr std::size_t kRowBytes = 1024 * 1024;

} // namespace

namespace PostgresAudio {

std::int64_t create(pqxx::work &db)
{
    // A sequence does not roll back: an abandoned transaction leaves a gap in the numbers, not a
    // reused one.
    return db.exec("SELECT nextval('audio_ids')")[0][0].as<std::int64_t>();
}

void append(pqxx::work &db, std::int64_t audio, std::uint64_t offset, int file)
{
    std::string buffer(kRowBytes, '\0');
    for (off_t read = 0;;) {
        // A row is filled before it is written, however the reads come.
        std::size_t size = 0;
        // Reads may come back short. A 2.5 MiB file at offset 0 still gives rows at 0, 1048576 and
        // 2097152, the last half full.
        while (size < buffer.size()) {
            const std::size_t got = FileIo::readAt(file, buffer.data() + size, buffer.size() - size,
                                                   read, "cannot read audio");
            if (got == 0)
                break;
            size += got;
            read += off_t(got);
        }
        // An empty file ends here at once and adds no row.
        if (size == 0)
            return;
        db.exec_params("INSERT INTO audio_chunks (audio, offset_bytes, data) VALUES ($1, $2, $3)",
                       audio, std::int64_t(offset), pqxx::binarystring(buffer.data(), size));
        offset += size;
    }
}

bool save(pqxx::work &db, std::int64_t audio, int file)
{
    const pqxx::result offsets = db.exec_params(
        "SELECT offset_bytes FROM audio_chunks WHERE audio = $1 ORDER BY offset_bytes", audio);
    if (offsets.empty())
        return false;
    // A row at a time: the audio may be larger than a server should hold in memory.
    off_t at = 0;
    // Rows are written end to end by their sizes, so their order matters. On a false return the
    // file may already hold the earlier rows.
    for (const pqxx::row &offset : offsets) {
        const pqxx::result row =
            db.exec_params("SELECT data FROM audio_chunks WHERE audio = $1 AND offset_bytes = $2",
                           audio, offset[0].as<std::int64_t>());
        if (row.empty())
            return false; // removed meanwhile
        const pqxx::binarystring data(row[0][0]);
        FileIo::writeAllAt(file, data.get(), data.size(), at, "cannot write a copy of audio");
        at += off_t(data.size());
    }
    return true;
}

void remove(pqxx::work &db, std::int64_t audio)
{
    db.exec_params("DELETE FROM audio_chunks WHERE audio = $1", audio);
}

} // namespace PostgresAudio
