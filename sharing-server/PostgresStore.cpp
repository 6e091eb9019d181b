/*
 * Keeps accounts, recordings, takes and sessions in PostgreSQL: work of several statements goes
 * through mPool.transact, a single statement through mPool.statement. An upload is read from the
 * incoming folder and written as audio chunks in the same transaction as its row; openAudio copies
 * the audio back to a local file when this server has none. A transaction may run up to three
 * times, so results are started afresh inside it, and local files are removed or renamed only
 * after the commit. The constructor brings the schema up to date before other queries run, and
 * advisory locks order what several servers might do at once.
 */
#include "PostgresStore.h"

#include "PostgresAudio.h"
#include "RandomHex.h"
#include "TakeRules.h"
#include "UtcTime.h"

#include <pqxx/pqxx>

#include <fcntl.h>

#include <stdexcept>
#include <string_view>

namespace fs = std::filesystem;

namespace {

// The advisory locks of the store, by the pair (space, key) that names each.
constexpr int kStoreLocks = 0x6B776962; // the store's own: its schema and its housekeeping
// Second halves of the pair under kStoreLocks. They must differ, or a server busy with
// housekeeping would hold up another that is starting.
constexpr int kSchemaLock = 1;
constexpr int kExpiryLock = 2;
// A space of its own, so that the hash of a guid can never meet one of the two locks above. Two
// guids with the same hash share a lock, which only makes their parts wait for each other.
constexpr int kTakeLocks = 0x6B776963; // one for each take, by the hash of its guid

// Each step of the schema, numbered by the version it makes.
constexpr const char *kSchemaSteps[] = {
    R"(
CREATE TABLE users (
    id integer PRIMARY KEY, name text UNIQUE NOT NULL, hash text NOT NULL,
    display_name text NOT NULL DEFAULT '');
CREATE SEQUENCE audio_ids;
CREATE TABLE audio_chunks (
    audio bigint NOT NULL, offset_bytes bigint NOT NULL, data bytea NOT NULL,
    PRIMARY KEY (audio, offset_bytes));
-- MP3 does not compress: not worth trying for each row.
ALTER TABLE audio_chunks ALTER COLUMN data SET STORAGE EXTERNAL;
CREATE TABLE recordings (
    id bigserial PRIMARY KEY, code integer NOT NULL, user_id integer NOT NULL,
    duration bigint NOT NULL, title text NOT NULL DEFAULT '', created bigint NOT NULL,
    audio bigint NOT NULL);
CREATE INDEX recordings_by_user ON recordings (user_id, id);
CREATE TABLE takes (
    guid text PRIMARY KEY, user_id integer NOT NULL, next_num integer NOT NULL,
    bytes bigint NOT NULL, updated bigint NOT NULL, recording_id bigint NOT NULL DEFAULT 0,
    audio bigint NOT NULL);
CREATE INDEX takes_by_update ON takes (updated);
CREATE TABLE take_parts (
    guid text NOT NULL, num integer NOT NULL, digest text NOT NULL, PRIMARY KEY (guid, num));
CREATE TABLE sessions (
    token_hash text PRIMARY KEY, user_id integer NOT NULL, csrf text NOT NULL,
    last_used bigint NOT NULL);
CREATE INDEX sessions_by_use ON sessions (last_used);
CREATE TABLE login_failures (
    key text PRIMARY KEY, failures integer NOT NULL, last bigint NOT NULL);
)",
    // The keys that the servers of the database share, such as that of the login form.
    R"(
CREATE TABLE server_keys (name text PRIMARY KEY, key bytea NOT NULL);
)",
    // When links stop working. Once the expiry has removed a recording's audio, its audio is 0.
    R"(
ALTER TABLE recordings ADD COLUMN expires bigint NOT NULL DEFAULT 0;
CREATE INDEX recordings_by_expiry ON recordings (expires) WHERE expires > 0 AND audio <> 0;
)",
};

// The recordings (r) with their owners (u) and the columns that recordingFrom reads, in its
// order; a WHERE clause follows.
constexpr std::string_view kSelectRecordings =
    "SELECT r.id, r.code, r.user_id, r.duration, r.title, r.created, "
    "COALESCE(NULLIF(u.display_name, ''), u.name, ''), r.expires "
    "FROM recordings r LEFT JOIN users u ON u.id = r.user_id ";

// The clause becomes part of the SQL text as it is, so callers pass fixed text with placeholders
// such as $1 and hand the values over as parameters.
std::string selectRecordings(std::string_view where)
{
    return std::string(kSelectRecordings) + std::string(where);
}

// Reads the columns by position, so a change to kSelectRecordings has to be made here too, at the
// same index.
KwibbelRecording recordingFrom(const pqxx::row &row)
{
    KwibbelRecording recording;
    recording.id = row[0].as<std::int64_t>();
    recording.code = row[1].as<std::int32_t>();
    recording.userId = row[2].as<std::int32_t>();
    // The column is a bigint because PostgreSQL has no unsigned integers: a duration of
    // 3,000,000,000 fits in std::uint32_t but not in an integer column. It is read at that width
    // and then narrowed.
    recording.duration = std::uint32_t(row[3].as<std::int64_t>());
    recording.title = row[4].as<std::string>();
    recording.created = row[5].as<std::int64_t>();
    // The display name, or the account name when that is empty. The LEFT JOIN keeps a recording
    // whose user has no row, and its sender is then an empty string.
    recording.sender = row[6].as<std::string>();
    recording.expires = row[7].as<std::int64_t>();
    return recording;
}

// Removes a take with its parts, and its audio unless a recording has it now.
void dropTakes(pqxx::work &db, const pqxx::result &dropped)
{
    // Each row has to be guid, audio, recording_id in that order, as both callers ask for in their
    // RETURNING. The rows of takes are already deleted by then; this clears what belonged to them.
    for (const pqxx::row &take : dropped) {
        db.exec_params("DELETE FROM take_parts WHERE guid = $1", take[0].as<std::string>());
        // A recording_id of 0 marks a take that was never finished, so nothing else refers to its
        // audio. In a finished take the recording has the same audio number, and removing it here
        // would leave the recording silent.
        if (take[2].as<std::int64_t>() == 0)
            PostgresAudio::remove(db, take[1].as<std::int64_t>());
    }
}

// Whether this server does the housekeeping now: another that does it at the same time holds
// the lock until its transaction ends, and its work is then done.
bool housekeepingIsOurs(pqxx::work &db)
{
    // The try variant answers false at once instead of waiting. All housekeeping methods use this
    // one lock, so they also exclude each other: while one server removes idle sessions, another
    // that wants to remove expired audio skips its turn. A commit or rollback releases the lock.
    return db
        .exec_params("SELECT pg_try_advisory_xact_lock($1, $2)", kStoreLocks, kExpiryLock)[0][0]
        .as<bool>();
}

} // namespace

// mLoginFailures keeps a reference to mPool, so mPool has to stay declared before it in the class:
// members are built in that order and destroyed in reverse.
PostgresStore::PostgresStore(const fs::path &dataDir, const std::string &url, Limits limits)
    // One connection for each thread that may use the store at once: the workers, the
    // housekeeping and the waveforms.
    : KwibbelStore(dataDir, limits), mUrl(url), mPool(url, 12), mLoginFailures(mPool)
{
    // Has to come before the key is stored below, as the server_keys table is made by the second
    // schema step.
    upgrade(mPool);
    // Made by the first server to start; every server of the database takes the same, so that
    // a login form from one is taken by another.
    const std::string made = newFormKey();
    useFormKey(mPool.transact([&](pqxx::work &db) {
        // When two servers insert at once, the second waits for the first to commit and then
        // inserts nothing. The SELECT after it therefore finds the first server's key, and both
        // use that one.
        db.exec_params("INSERT INTO server_keys (name, key) VALUES ('login_form', $1) "
                       "ON CONFLICT (name) DO NOTHING",
                       pqxx::binarystring(made.data(), made.size()));
        const pqxx::binarystring kept(
            db.exec("SELECT key FROM server_keys WHERE name = 'login_form'")[0][0]);
        return kept.str();
    }));
}

PostgresStore::~PostgresStore() = default;

// Needs no data folder or store: it opens a pool of one connection, which is closed again on
// return.
void PostgresStore::prepare(const std::string &url)
{
    PostgresPool pool(url, 1);
    upgrade(pool);
}

// The stored version is the number of steps already applied, so it is also the index of the next
// one. With three steps, a database at version 1 runs those at index 1 and 2 and ends at 3. Steps
// that databases already have must stay as they are, and new ones go at the end. PostgreSQL rolls
// back schema changes too, so a step that fails leaves the database at its earlier version.
void PostgresStore::upgrade(PostgresPool &pool)
{
    // Servers that start at once wait for each other here, so that each step runs once.
    pool.transact([](pqxx::work &db) {
        // Taken before the table is made, since CREATE TABLE IF NOT EXISTS can itself fail when
        // two sessions run it at the same moment. Held until the commit.
        db.exec_params("SELECT pg_advisory_xact_lock($1, $2)", kStoreLocks, kSchemaLock);
        db.exec("CREATE TABLE IF NOT EXISTS kwibbel_schema (version integer NOT NULL)");
        const pqxx::result row = db.exec("SELECT version FROM kwibbel_schema");
        // A new table has no row yet. It gets its single one here, because the UPDATE at the end
        // changes a row but does not add one.
        if (row.empty())
            db.exec("INSERT INTO kwibbel_schema (version) VALUES (0)");
        const std::size_t version = row.empty() ? 0 : row[0][0].as<std::size_t>();
        // A version equal to the number of steps is up to date; a higher one has steps unknown
        // here. The exception is not one that the pool tries again, so it leaves at once and the
        // transaction is rolled back.
        if (version > std::size(kSchemaSteps))
            throw std::runtime_error("the database is of a newer kwibbel-server (schema " +
                                     std::to_string(version) + ")");
        for (std::size_t next = version; next < std::size(kSchemaSteps); ++next)
            db.exec(kSchemaSteps[next]);
        db.exec_params("UPDATE kwibbel_schema SET version = $1", std::size(kSchemaSteps));
        // The pool keeps the result of the work in a variable before it commits, so a lambda with
        // nothing to tell still has to return a value.
        return 0;
    });
}

// Ids are drawn at random rather than counted up, and drawn again until one is free.
std::int32_t PostgresStore::insertUser(const std::string &name, const std::string &hash)
{
    return mPool.transact([&](pqxx::work &db) {
        // Gives a readable error in the usual case. If another server adds the same name after
        // this check, the UNIQUE constraint on name still makes the INSERT throw, since ON
        // CONFLICT covers only the id.
        if (!db.exec_params("SELECT 1 FROM users WHERE name = $1", name).empty())
            throw std::runtime_error("the account " + name + " exists already");
        for (;;) {
            const std::int32_t id = randomPositive();
            const pqxx::result added =
                db.exec_params("INSERT INTO users (id, name, hash) VALUES ($1, $2, $3) "
                               "ON CONFLICT (id) DO NOTHING",
                               id, name, hash);
            // No affected row means that the id was taken. ON CONFLICT turns that into a count; an
            // error would have aborted the whole transaction and left no way to try another id.
            if (added.affected_rows() == 1)
                return id;
        }
    });
}

std::optional<KwibbelStore::StoredLogin> PostgresStore::storedLogin(const std::string &name)
{
    return mPool.statement([&](pqxx::transaction_base &db) -> std::optional<StoredLogin> {
        const pqxx::result row = db.exec_params("SELECT id, hash FROM users WHERE name = $1", name);
        if (row.empty())
            return std::nullopt;
        return StoredLogin{row[0][0].as<std::int32_t>(), row[0][1].as<std::string>()};
    });
}

bool PostgresStore::userExists(std::int32_t userId)
{
    return mPool.statement([&](pqxx::transaction_base &db) {
        return !db.exec_params("SELECT 1 FROM users WHERE id = $1", userId).empty();
    });
}

// An unknown user gives an empty string, not an error.
std::string PostgresStore::userName(std::int32_t userId)
{
    return mPool.statement([&](pqxx::transaction_base &db) {
        const pqxx::result row = db.exec_params("SELECT name FROM users WHERE id = $1", userId);
        return row.empty() ? std::string() : row[0][0].as<std::string>();
    });
}

// NULLIF turns an empty display name into NULL, and COALESCE then falls back on the account name:
// '' with the name 'studio' gives 'studio'. An unknown user gives an empty string.
std::string PostgresStore::shownName(std::int32_t userId)
{
    return mPool.statement([&](pqxx::transaction_base &db) {
        const pqxx::result row = db.exec_params(
            "SELECT COALESCE(NULLIF(display_name, ''), name) FROM users WHERE id = $1", userId);
        return row.empty() ? std::string() : row[0][0].as<std::string>();
    });
}

// An empty name makes shownName fall back on the account name again. An unknown user changes no
// row and is not reported.
void PostgresStore::setShownName(std::int32_t userId, const std::string &name)
{
    mPool.statement([&](pqxx::transaction_base &db) {
        db.exec_params("UPDATE users SET display_name = $1 WHERE id = $2", name, userId);
        return 0;
    });
}

// Title and expiry are left to the column defaults, '' and 0. The sender is not filled in here,
// unlike in a recording that recordingFrom reads.
KwibbelRecording PostgresStore::insertRecording(pqxx::work &db, std::int32_t userId,
                                                std::uint32_t duration, std::int64_t audio)
{
    KwibbelRecording recording;
    recording.code = randomPositive();
    recording.userId = userId;
    recording.duration = duration;
    recording.created = UtcTime::now();
    // The id comes from the table's sequence, which does not go back on a rollback, so ids may
    // have gaps.
    recording.id =
        db.exec_params("INSERT INTO recordings (code, user_id, duration, created, audio) "
                       "VALUES ($1, $2, $3, $4, $5) RETURNING id",
                       recording.code, userId, std::int64_t(duration), recording.created,
                       audio)[0][0]
            .as<std::int64_t>();
    return recording;
}

KwibbelRecording PostgresStore::addRecording(std::int32_t userId, std::uint32_t duration,
                                             const std::string &incoming)
{
    // Opened before the transaction, so that an upload that cannot be read fails before the
    // database is touched.
    const UniqueFd upload = openUpload(incoming);
    const KwibbelRecording recording = mPool.transact([&](pqxx::work &db) {
        const std::int64_t audio = PostgresAudio::create(db);
        PostgresAudio::append(db, audio, 0, upload.get());
        return insertRecording(db, userId, duration, audio);
    });
    // This server has the audio already.
    incomingFolder().rename(incoming, audioFolder(), audioName(recording.id));
    return recording;
}

UniqueFd PostgresStore::openUpload(const std::string &incoming) const
{
    UniqueFd upload = incomingFolder().openFile(incoming);
    if (!upload)
        throw std::runtime_error("cannot read " + incomingFolder().pathOf(incoming).string());
    return upload;
}

// A wrong code gives the same empty result as an unknown id. Expired recordings are found too; the
// caller has to look at the expires field.
std::optional<KwibbelRecording> PostgresStore::findRecording(std::int64_t id, std::int64_t code)
{
    return mPool.statement([&](pqxx::transaction_base &db) -> std::optional<KwibbelRecording> {
        const pqxx::result row =
            db.exec_params(selectRecordings("WHERE r.id = $1 AND r.code = $2"), id, code);
        if (row.empty())
            return std::nullopt;
        return recordingFrom(row[0]);
    });
}

bool PostgresStore::removeRecording(std::int64_t id, std::int64_t code)
{
    const bool removed = mPool.transact([&](pqxx::work &db) {
        // Deleting and reading the audio number in one statement lets only one of two simultaneous
        // removals get the row; the other finds nothing and returns false.
        const pqxx::result row = db.exec_params(
            "DELETE FROM recordings WHERE id = $1 AND code = $2 RETURNING audio", id, code);
        if (row.empty())
            return false;
        PostgresAudio::remove(db, row[0][0].as<std::int64_t>());
        return true;
    });
    // Other servers may keep their copies: they serve no recording the database does not have.
    if (removed) {
        // Done after the commit: had the transaction failed, the recording would still exist and
        // could keep its files.
        audioFolder().remove(audioName(id));
        removeWaveform(id);
    }
    return removed;
}

// Someone else's recording gives false, just like one that does not exist. PostgreSQL counts the
// rows that matched, so setting the same title again still gives true.
bool PostgresStore::setTitle(std::int32_t userId, std::int64_t id, const std::string &title)
{
    return mPool.statement([&](pqxx::transaction_base &db) {
        return db.exec_params("UPDATE recordings SET title = $1 WHERE id = $2 AND user_id = $3",
                              title, id, userId)
                   .affected_rows() > 0;
    });
}

// Newest first, as ids grow. The recordings_by_user index holds user and id together and serves
// both the filter and the order.
std::vector<KwibbelRecording> PostgresStore::recordingsOf(std::int32_t userId)
{
    return mPool.statement([&](pqxx::transaction_base &db) {
        std::vector<KwibbelRecording> recordings;
        for (const pqxx::row &row :
             db.exec_params(selectRecordings("WHERE r.user_id = $1 ORDER BY r.id DESC"), userId))
            recordings.push_back(recordingFrom(row));
        return recordings;
    });
}

// Adds the audio of the user's recordings to the bytes of unfinished takes. A finished take is
// left out because its audio is already counted through its recording: recordings of 3,000,000
// bytes and an open take of 500,000 give 3,500,000, and the sum stays the same if the take becomes
// a recording without further bytes.
std::uint64_t PostgresStore::storedBytes(std::int32_t userId)
{
    return mPool.statement([&](pqxx::transaction_base &db) {
        // octet_length reads the size of a stored value without fetching it.
        return db
            .exec_params1("SELECT (SELECT COALESCE(SUM(octet_length(c.data)), 0) FROM recordings r "
                          "JOIN audio_chunks c ON c.audio = r.audio WHERE r.user_id = $1) + "
                          "(SELECT COALESCE(SUM(bytes), 0) FROM takes "
                          "WHERE user_id = $1 AND recording_id = 0)",
                          userId)[0]
            .as<std::uint64_t>();
    });
}

// An expiry of 0 means never; otherwise it is compared with UtcTime::now(). Moving it later does
// not bring back audio that removeExpiredAudio has already taken away.
bool PostgresStore::setExpiry(std::int32_t userId, std::int64_t id, std::int64_t expires)
{
    return mPool.statement([&](pqxx::transaction_base &db) {
        return db.exec_params("UPDATE recordings SET expires = $1 WHERE id = $2 AND user_id = $3",
                              expires, id, userId)
                   .affected_rows() > 0;
    });
}

// Keeps the row of an expired recording and removes only its audio. The result is 0 as well when
// another server is doing the housekeeping.
int PostgresStore::removeExpiredAudio()
{
    const std::vector<std::int64_t> expired = mPool.transact([&](pqxx::work &db) {
        std::vector<std::int64_t> ids;
        if (!housekeepingIsOurs(db))
            return ids;
        // The first part picks up the old audio number before the UPDATE sets it to 0, as the
        // chunks still have to be found by it. A recording that expires at 1000 is taken when the
        // time is 1000 or later. FOR UPDATE waits for a setExpiry under way and checks the row
        // again, so a recording extended meanwhile stays. With its audio at 0, a row is not picked
        // again by the next run.
        const pqxx::result rows =
            db.exec_params("WITH gone AS (SELECT id, audio FROM recordings "
                           "WHERE expires > 0 AND expires <= $1 AND audio <> 0 FOR UPDATE) "
                           "UPDATE recordings r SET audio = 0 FROM gone WHERE r.id = gone.id "
                           "RETURNING r.id, gone.audio",
                           UtcTime::now());
        for (const pqxx::row &row : rows) {
            PostgresAudio::remove(db, row[1].as<std::int64_t>());
            ids.push_back(row[0].as<std::int64_t>());
        }
        return ids;
    });
    // This server's copies; the others serve no audio of an expired recording.
    for (const std::int64_t id : expired) {
        audioFolder().remove(audioName(id));
        removeWaveform(id);
    }
    return int(expired.size());
}

// Asks by id alone: neither the code nor the expiry is checked here. The result is empty when the
// recording has no audio to fetch.
UniqueFd PostgresStore::openAudio(std::int64_t id)
{
    // This server's copy; a link or other file in its place is refused, not replaced.
    const std::string name = audioName(id);
    if (audioFolder().entry(name) != DataFolder::Entry::Missing)
        return audioFolder().openFile(name);
    // Fetched into a file of its own and moved in whole, as other threads may want it too.
    DataFolder::NewFile copy(incomingFolder());
    if (!fetchAudio(id, copy.descriptor()))
        return {};
    copy.keepAs(audioFolder(), name);
    // The copy object still holds its own descriptor, so the caller gets a duplicate that does not
    // depend on it. CLOEXEC keeps it from passing to programs the server starts.
    return UniqueFd(::fcntl(copy.descriptor(), F_DUPFD_CLOEXEC, 0));
}

bool PostgresStore::fetchAudio(std::int64_t id, int to)
{
    return mPool.transact([&](pqxx::work &db) {
        const pqxx::result recording =
            db.exec_params("SELECT audio FROM recordings WHERE id = $1", id);
        if (recording.empty())
            return false;
        return PostgresAudio::save(db, recording[0][0].as<std::int64_t>(), to);
    });
}

// Returns nothing when the part is accepted and an error text when it is refused. The finished
// recording is set only for the last part of a take, whether new or sent again. No local audio
// file is made here, as the upload may be just a piece; openAudio fetches the whole when it is
// wanted.
std::optional<std::string> PostgresStore::addPart(const Part &part, const std::string &incoming,
                                                  std::optional<KwibbelRecording> &finished)
{
    const UniqueFd upload = openUpload(incoming);
    // Size and digest do not change between attempts, so they are worked out once, before the lock
    // is taken, and other parts of the take need not wait for the hashing.
    PartVerdict::Facts facts;
    facts.size = fileSize(upload.get());
    facts.digest = fileDigest(upload.get());
    return mPool.transact([&](pqxx::work &db) -> std::optional<std::string> {
        // An attempt that was rolled back may have set this to a recording that no longer exists.
        finished.reset();
        facts.now = UtcTime::now();
        // The parts of a take wait for each other, on whichever servers they came; the lock
        // also covers the first part, whose take has no row yet.
        db.exec_params("SELECT pg_advisory_xact_lock($1, hashtext($2))", kTakeLocks, part.guid);
        const pqxx::result take =
            db.exec_params("SELECT user_id, next_num, bytes, updated, recording_id, audio "
                           "FROM takes WHERE guid = $1 FOR UPDATE",
                           part.guid);
        // The facts outlive an attempt, so a take seen by an earlier one has to be cleared when
        // its row is gone now.
        facts.take.reset();
        if (!take.empty())
            facts.take = TakeState{take[0][0].as<std::int32_t>(), take[0][1].as<std::int64_t>(),
                                   take[0][2].as<std::uint64_t>(), take[0][3].as<std::int64_t>(),
                                   take[0][4].as<std::int64_t>()};
        // Only a first part asks whether its account exists.
        facts.userKnown = part.num == 0 &&
                          !db.exec_params("SELECT 1 FROM users WHERE id = $1", part.userId).empty();
        // Queries only when the rules ask for a digest. It refers to this attempt's transaction
        // and so is set again in each attempt.
        facts.storedDigest = [&](std::int32_t num) -> std::optional<std::string> {
            const pqxx::result sent = db.exec_params(
                "SELECT digest FROM take_parts WHERE guid = $1 AND num = $2", part.guid, num);
            if (sent.empty())
                return std::nullopt;
            return sent[0][0].as<std::string>();
        };
        const PartVerdict verdict = PartVerdict::of(part, facts, limits());
        // Returning commits the transaction, but up to here it has only read and locked.
        if (verdict.kind == PartVerdict::Kind::Refused)
            return verdict.error;
        // The part is in already, so nothing is appended or counted twice. A recordingId other
        // than 0 means the take was finished, and the sender gets its recording again, unless it
        // has been removed since.
        if (verdict.kind == PartVerdict::Kind::Repeated) {
            if (verdict.recordingId != 0) {
                const pqxx::result row =
                    db.exec_params(selectRecordings("WHERE r.id = $1"), verdict.recordingId);
                if (row.empty())
                    return "Error: Recording not found.";
                finished = recordingFrom(row[0]);
            }
            return std::nullopt;
        }
        // The old take has to go with its parts before the new part is stored: both tables are
        // keyed by guid, and an old part 0 would collide with the new one.
        if (verdict.dropExpired)
            dropTakes(db, db.exec_params("DELETE FROM takes WHERE guid = $1 "
                                         "RETURNING guid, audio, recording_id",
                                         part.guid));
        // Only a first part starts new audio. A later one reads the take's row, so the verdict
        // must never accept a later part when there is no take.
        const std::int64_t audio =
            part.num == 0 ? PostgresAudio::create(db) : take[0][5].as<std::int64_t>();
        // The bytes so far are where this part begins. With 400,000 before it and a size of
        // 250,000, it goes in at 400,000 and the take's row then counts 650,000.
        PostgresAudio::append(db, audio, verdict.bytesBefore, upload.get());
        db.exec_params("INSERT INTO take_parts (guid, num, digest) VALUES ($1, $2, $3)", part.guid,
                       part.num, facts.digest);
        // A take stays known after its last part until it expires, so that its last part can
        // be answered again.
        std::optional<KwibbelRecording> recording;
        // In the same transaction as the take's update below, so a recording and the take that
        // points to it appear together or not at all.
        if (part.last)
            recording = insertRecording(db, part.userId, part.duration, audio);
        // The first part adds the row and later ones update it. User and audio are not in the
        // update list, as they stay what the first part made them. The new time in updated also
        // puts off the take's removal.
        db.exec_params("INSERT INTO takes "
                       "(guid, user_id, next_num, bytes, updated, recording_id, audio) "
                       "VALUES ($1, $2, $3, $4, $5, $6, $7) "
                       "ON CONFLICT (guid) DO UPDATE SET next_num = EXCLUDED.next_num, "
                       "bytes = EXCLUDED.bytes, updated = EXCLUDED.updated, "
                       "recording_id = EXCLUDED.recording_id",
                       part.guid, part.userId, part.num + 1,
                       std::int64_t(verdict.bytesBefore + facts.size), facts.now,
                       recording ? recording->id : 0, audio);
        finished = recording;
        return std::nullopt;
    });
}

// The database gets only a hash of the token, so the token itself can be handed out only here.
// Each random value is 32 bytes, written as 64 hex digits.
KwibbelSession PostgresStore::addSession(std::int32_t userId)
{
    KwibbelSession session{randomHex(32), userId, randomHex(32)};
    mPool.statement([&](pqxx::transaction_base &db) {
        db.exec_params("INSERT INTO sessions (token_hash, user_id, csrf, last_used) "
                       "VALUES ($1, $2, $3, $4)",
                       tokenHash(session.token), userId, session.csrf, UtcTime::now());
        return 0;
    });
    return session;
}

std::optional<KwibbelSession> PostgresStore::findSession(const std::string &token,
                                                         std::chrono::milliseconds expiry)
{
    const std::string hash = tokenHash(token);
    const std::int64_t now = UtcTime::now();
    return mPool.statement([&](pqxx::transaction_base &db) -> std::optional<KwibbelSession> {
        // Not a write for every page: see sessionGrace().
        const pqxx::result row = db.exec_params(
            "WITH found AS (SELECT user_id, csrf FROM sessions "
            "               WHERE token_hash = $1 AND last_used >= $2), "
            "     used AS (UPDATE sessions SET last_used = $3 "
            "              WHERE token_hash = $1 AND last_used >= $2 AND last_used < $4) "
            "SELECT user_id, csrf FROM found",
            hash, now - expiry.count(), now, now - sessionGrace(expiry));
        if (row.empty())
            return std::nullopt;
        return KwibbelSession{token, row[0][0].as<std::int32_t>(), row[0][1].as<std::string>()};
    });
}

// A token without a session deletes nothing and is no error.
void PostgresStore::removeSession(const std::string &token)
{
    mPool.statement([&](pqxx::transaction_base &db) {
        db.exec_params("DELETE FROM sessions WHERE token_hash = $1", tokenHash(token));
        return 0;
    });
}

// The exact complement of the test in findSession, which accepts a last use at or after the same
// limit. Given the same expiry, a session that can still be found is never removed.
int PostgresStore::removeIdleSessions(std::chrono::milliseconds expiry)
{
    return mPool.transact([&](pqxx::work &db) {
        if (!housekeepingIsOurs(db))
            return 0;
        return int(db.exec_params("DELETE FROM sessions WHERE last_used < $1",
                                  UtcTime::now() - expiry.count())
                       .affected_rows());
    });
}

int PostgresStore::removeAbandonedTakes()
{
    return mPool.transact([&](pqxx::work &db) {
        if (!housekeepingIsOurs(db))
            return 0;
        // A part that comes meanwhile holds its take's row: the take is checked again once the
        // part is in, and stays when the part brought it up to date.
        const pqxx::result dropped = db.exec_params("DELETE FROM takes WHERE updated < $1 "
                                                    "RETURNING guid, audio, recording_id",
                                                    UtcTime::now() - limits().takeExpiry.count());
        // Finished takes are among these too: their parts go, but the audio stays with the
        // recording. They also count in the result.
        dropTakes(db, dropped);
        return int(dropped.size());
    });
}
