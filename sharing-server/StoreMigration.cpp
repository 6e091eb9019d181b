/*
 * Copies accounts, recordings, logins and takes out of the SQLite store into one PostgresImport,
 * counting the rows as they are handed over. migrateStore() runs the copies in a fixed order,
 * accounts before the rows that carry a user id and recordings before the takes that may name one.
 * It then compares its own counts with those the import reports, and only a match reaches
 * commit().
 */
#include "StoreMigration.h"

#include "SqliteStatement.h"
#include "SqliteStore.h"

#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// The size of a file, 0 when it is missing.
std::int64_t sizeOf(const fs::path &file)
{
    // With the error code, file_size() does not throw. Any failure gives 0, not just a missing
    // file, so the copy goes on and that file adds nothing to the byte count.
    std::error_code missing;
    const auto size = fs::file_size(file, missing);
    return missing ? 0 : std::int64_t(size);
}

void copyUsers(sqlite3 *db, PostgresImport &to, PostgresImport::Counts &copied)
{
    for (SqliteStatement row(db, "SELECT id, name, hash, display_name FROM users"); row.step();
         ++copied.users)
        to.user(std::int32_t(row.integer(0)), row.text(1), row.text(2), row.text(3));
}

void copyRecordings(SqliteStore &from, PostgresImport &to, PostgresImport::Counts &copied)
{
    for (const KwibbelRecording &recording : from.allRecordings()) {
        const fs::path audio = from.audioPath(recording.id);
        to.recording(recording, audio);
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
        // Prepared anew for each take and read in order of part number, so take.digests runs from
        // the first part to the last. copied.parts keeps growing over all takes.
        SqliteStatement part(from.database(),
                             "SELECT num, digest FROM take_parts WHERE guid = ? ORDER BY num");
        for (part.bind(1, take.guid); part.step(); ++copied.parts)
            take.digests.emplace_back(std::int32_t(part.integer(0)), part.text(1));
        // A finished take's audio is its recording's, counted there.
        const fs::path audio = from.takePath(take.guid);
        to.take(take, audio);
        if (take.recordingId == 0)
            copied.audioBytes += sizeOf(audio);
    }
}

std::int64_t nextRecordingId(sqlite3 *db)
{
    // AUTOINCREMENT never gives an id twice, also not that of a removed recording.
    SqliteStatement row(db, "SELECT seq FROM sqlite_sequence WHERE name = 'recordings'");
    // With seq at 7 the next id is 8, even when recording 7 has been removed. SQLite adds the row
    // at the table's first insert, so a store that never had a recording starts at 1.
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
    // Throwing here leaves before to.commit() is called; the message gives both sets of counts.
    if (!(held == copied))
        throw std::runtime_error("the copy does not hold what the data folder does; nothing was "
                                 "copied. The data folder has " +
                                 describeCounts(copied) + ", the database would have " +
                                 describeCounts(held));
    // The next id goes along with the commit because the copied rows alone do not show it: the
    // highest ids may belong to removed recordings.
    to.commit(nextRecordingId(from.database()));
    return held;
}
