/*
 * Copies accounts, recordings, sessions and takes into a database through one transaction that the
 * constructor opens and commit ends. A take looks up its recording's audio number, so recordings
 * must be added before the takes that belong to them. Counts are read inside the same transaction,
 * before commit, and destroying the object without a commit discards the rows.
 */
#include "PostgresImport.h"

#include "PostgresAudio.h"

#include <pqxx/pqxx>

#include <stdexcept>

PostgresImport::PostgresImport(const std::string &url)
    : mConnection(std::make_unique<pqxx::connection>(url)),
      mWork(std::make_unique<pqxx::work>(*mConnection))
{
    const auto held = mWork
                          ->exec("SELECT (SELECT count(*) FROM users) + "
                                 "(SELECT count(*) FROM recordings)")[0][0]
                          .as<std::int64_t>();
    if (held > 0)
        throw std::runtime_error("the database has accounts or recordings already");
}

// Members are destroyed in reverse order, so the transaction ends before the connection it runs
// on.
PostgresImport::~PostgresImport() = default;

void PostgresImport::user(std::int32_t id, const std::string &name, const std::string &hash,
                          const std::string &shownName)
{
    mWork->exec_params("INSERT INTO users (id, name, hash, display_name) VALUES ($1, $2, $3, $4)",
                       id, name, hash, shownName);
}

void PostgresImport::recording(const KwibbelRecording &recording, int audioFile)
{
    // A number is drawn even without a file. It then has no chunks, and PostgresAudio::save
    // returns false for it.
    const std::int64_t audio = PostgresAudio::create(*mWork);
    if (audioFile >= 0)
        PostgresAudio::append(*mWork, audio, 0, audioFile);
    mWork->exec_params(
        "INSERT INTO recordings (id, code, user_id, duration, title, created, audio, expires) "
        "VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
        recording.id, recording.code, recording.userId, std::int64_t(recording.duration),
        recording.title, recording.created, audio, recording.expires);
}

void PostgresImport::session(const std::string &tokenHash, std::int32_t userId,
                             const std::string &csrf, std::int64_t lastUsed)
{
    mWork->exec_params("INSERT INTO sessions (token_hash, user_id, csrf, last_used) "
                       "VALUES ($1, $2, $3, $4)",
                       tokenHash, userId, csrf, lastUsed);
}

void PostgresImport::take(const Take &take, int audioFile)
{
    std::int64_t audio = 0;
    const pqxx::result recording =
        mWork->exec_params("SELECT audio FROM recordings WHERE id = $1", take.recordingId);
    // A finished take refers to the audio number already stored with its recording, so the bytes
    // are not copied twice.
    if (!recording.empty()) {
        audio = recording[0][0].as<std::int64_t>();
    } else {
        audio = PostgresAudio::create(*mWork);
        // Recording id 0 marks a take still in progress, whose bytes so far are copied. A take
        // naming a recording that is not in the database gets an empty audio, and its file is
        // ignored.
        if (take.recordingId == 0 && audioFile >= 0)
            PostgresAudio::append(*mWork, audio, 0, audioFile);
    }
    mWork->exec_params("INSERT INTO takes "
                       "(guid, user_id, next_num, bytes, updated, recording_id, audio) "
                       "VALUES ($1, $2, $3, $4, $5, $6, $7)",
                       take.guid, take.userId, take.nextNum, take.bytes, take.updated,
                       take.recordingId, audio);
    for (const auto &[num, digest] : take.digests)
        mWork->exec_params("INSERT INTO take_parts (guid, num, digest) VALUES ($1, $2, $3)",
                           take.guid, num, digest);
}

PostgresImport::Counts PostgresImport::counts()
{
    // The sum over no chunks is null, which COALESCE turns into 0 so that it can be read as a
    // number.
    const pqxx::row row =
        mWork->exec("SELECT (SELECT count(*) FROM users), (SELECT count(*) FROM recordings), "
                    "(SELECT count(*) FROM sessions), (SELECT count(*) FROM takes), "
                    "(SELECT count(*) FROM take_parts), "
                    "(SELECT COALESCE(sum(length(data)), 0) FROM audio_chunks)")[0];
    return {row[0].as<std::int64_t>(), row[1].as<std::int64_t>(), row[2].as<std::int64_t>(),
            row[3].as<std::int64_t>(), row[4].as<std::int64_t>(), row[5].as<std::int64_t>()};
}

void PostgresImport::commit(std::int64_t nextRecordingId)
{
    // The false argument makes the next id drawn exactly the value set. With nextRecordingId 5 and
    // a highest copied id of 9, GREATEST(5, 10) gives 10, so a new recording cannot collide with a
    // copied one.
    mWork->exec_params("SELECT setval('recordings_id_seq', "
                       "GREATEST($1, (SELECT COALESCE(max(id), 0) + 1 FROM recordings)), false)",
                       nextRecordingId);
    mWork->commit();
}
