/*
 * Copies the contents of a SQLite data folder, rows and audio files, into a PostgreSQL database
 * through one PostgresImport. migrateStore hands over accounts, recordings, logins and takes in
 * turn, and each step adds to the same tally what it passed on. That tally must equal the import's
 * own counts before commit, the last call, is reached; an exception on the way skips it. Most rows
 * are read through database(), which bypasses the store's mutex, so the store must stay idle
 * throughout.
 */
#include "StoreMigration.h"

#include "SqliteStatement.h"
#include "SqliteStore.h"

#include <sys/stat.h>

#include <stdexcept>

namespace {

// The file of that name to copy, open; invalid when it is missing. A link or anything else in
// its place stops the copy: it must neither take in what is elsewhere nor leave out silently
// what the folder holds.
UniqueFd copiedFile(const DataFolder &folder, const std::string &name)
{
    const std::string path = folder.pathOf(name).string();
    switch (folder.entry(name)) {
    case DataFolder::Entry::Missing:
        // No error: a recording whose audio has expired keeps its row but not its file. The
        // callers then pass -1 as the descriptor and count 0 bytes.
        return {};
    case DataFolder::Entry::Refused:
        throw std::runtime_error(path + " is a symbolic link or no plain file; nothing was "
                                        "copied. Put the file itself there, or remove it");
    case DataFolder::Entry::File:
        break;
    }
    // A file was there a moment ago, so failing to open it must not pass for the missing case
    // above, which would copy the row without its audio.
    UniqueFd file = folder.openFile(name);
    if (!file)
        throw std::runtime_error("cannot read " + path + "; nothing was copied");
    return file;
}

// The size of an open file, 0 for none.
std::int64_t sizeOf(const UniqueFd &file)
{
    struct stat status = {};
    return file && ::fstat(file.get(), &status) == 0 ? std::int64_t(status.st_size) : 0;
}

void copyUsers(sqlite3 *db, PostgresImport &to, PostgresImport::Counts &copied)
{
    // The count goes up after the body, so a row is counted only once user() has returned for it.
    for (SqliteStatement row(db, "SELECT id, name, hash, display_name FROM users"); row.step();
         ++copied.users)
        to.user(std::int32_t(row.integer(0)), row.text(1), row.text(2), row.text(3));
}

void copyRecordings(SqliteStore &from, PostgresImport &to, PostgresImport::Counts &copied)
{
    for (const KwibbelRecording &recording : from.allRecordings()) {
        const UniqueFd audio =
            copiedFile(from.audioFolder(), KwibbelStore::audioName(recording.id));
        // The descriptor still belongs to audio, which closes it at the end of each round.
        to.recording(recording, audio ? audio.get() : -1);
        copied.audioBytes += sizeOf(audio);
        ++copied.recordings;
    }
}

void copySessions(sqlite3 *db, PostgresImport &to, PostgresImport::Counts &copied)
{
    for (SqliteStatement row(db, "SELECT token_hash, user_id, csrf, last_used FROM sessions");
         row.step(); ++copied.sessions)
        to.session(row.text(0), std::int32_t(row.integer(1)), row.text(2), row.integer(3));
}

void copyTakes(SqliteStore &from, PostgresImport &to, PostgresImport::Counts &copied)
{
    SqliteStatement row(from.database(), "SELECT guid, user_id, next_num, bytes, updated, "
                                         "recording_id FROM takes");
    for (; row.step(); ++copied.takes) {
        PostgresImport::Take take{row.text(0),
                                  std::int32_t(row.integer(1)),
                                  row.integer(2),
                                  row.integer(3),
                                  row.integer(4),
                                  row.integer(5),
                                  {}};
        // Its guid names its file: one the server would not have taken names none.
        if (!KwibbelStore::isGuid(take.guid))
            throw std::runtime_error("the take \"" + take.guid +
                                     "\" of the data folder has no guid that the server gives "
                                     "takes; nothing was copied");
        // Runs while the outer query is still being stepped; SQLite allows several open statements
        // on one connection.
        SqliteStatement part(from.database(),
                             "SELECT num, digest FROM take_parts WHERE guid = ? ORDER BY num");
        for (part.bind(1, take.guid); part.step(); ++copied.parts)
            take.digests.emplace_back(std::int32_t(part.integer(0)), part.text(1));
        // A finished take's audio is its recording's, counted there.
        const UniqueFd audio = copiedFile(from.partsFolder(), SqliteStore::takeName(take.guid));
        to.take(take, audio ? audio.get() : -1);
        // An unfinished take with parts of 1000 and 500 bytes adds 1500. One with recordingId 7
        // adds nothing: addPart moved its file to the audio folder, where copyRecordings has
        // counted it.
        if (take.recordingId == 0)
            copied.audioBytes += sizeOf(audio);
    }
}

std::int64_t nextRecordingId(sqlite3 *db)
{
    // AUTOINCREMENT never gives an id twice, also not that of a removed recording.
    SqliteStatement row(db, "SELECT seq FROM sqlite_sequence WHERE name = 'recordings'");
    // If 41 was the last id given and that recording is gone, seq is still 41 and the result 42,
    // where the highest remaining row would give an id already used. Without a row no recording
    // was ever inserted, so ids start at 1.
    return row.step() ? row.integer(0) + 1 : 1;
}

} // namespace

std::string describeCounts(const PostgresImport::Counts &counts)
{
    return std::to_string(counts.users) + " accounts, " + std::to_string(counts.recordings) +
           " recordings, " + std::to_string(counts.sessions) + " logins, " +
           std::to_string(counts.takes) + " takes with " + std::to_string(counts.parts) +
           " parts, " + std::to_string(counts.audioBytes) + " bytes of audio";
}

PostgresImport::Counts migrateStore(SqliteStore &from, const std::string &url)
{
    PostgresImport to(url);
    PostgresImport::Counts copied;
    copyUsers(from.database(), to, copied);
    copyRecordings(from, to, copied);
    copySessions(from.database(), to, copied);
    copyTakes(from, to, copied);
    const PostgresImport::Counts held = to.counts();
    if (!(held == copied))
        throw std::runtime_error("the copy does not hold what the data folder does; nothing was "
                                 "copied. The data folder has " +
                                 describeCounts(copied) + ", the database would have " +
                                 describeCounts(held));
    to.commit(nextRecordingId(from.database()));
    return held;
}
