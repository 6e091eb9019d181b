#include "SqliteStore.h"

#include "FileIo.h"
#include "RandomHex.h"
#include "SqliteStatement.h"
#include "SqliteTransaction.h"
#include "TakeRules.h"
#include "UtcTime.h"

#include <sodium.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Write-ahead logging with normal syncing: a part upload must not wait for several disk
// flushes, and a crash loses at most the last transactions, never the database.
constexpr const char *kSettings = R"(
PRAGMA journal_mode = WAL;
PRAGMA synchronous = NORMAL;
)";

// The tables as the first versions made them; the first step of the schema brings them, and
// the columns added since, up to date.
constexpr const char *kFirstTables = R"(
CREATE TABLE IF NOT EXISTS users (
    id INTEGER PRIMARY KEY, name TEXT UNIQUE NOT NULL, hash TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS recordings (
    id INTEGER PRIMARY KEY AUTOINCREMENT, code INTEGER NOT NULL, user_id INTEGER NOT NULL,
    duration INTEGER NOT NULL, title TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS takes (
    guid TEXT PRIMARY KEY, user_id INTEGER NOT NULL, next_num INTEGER NOT NULL,
    bytes INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS take_parts (
    guid TEXT NOT NULL, num INTEGER NOT NULL, digest TEXT NOT NULL, PRIMARY KEY (guid, num));
)";

// The logins to the account pages, kept across restarts; a token only as its hash.
constexpr const char *kSessionTable = R"(
CREATE TABLE sessions (
    token_hash TEXT PRIMARY KEY, user_id INTEGER NOT NULL, csrf TEXT NOT NULL,
    last_used INTEGER NOT NULL);
)";

// Adds a column that a store of an older version lacks; true when it was missing.
bool addColumn(sqlite3 *db, std::string_view table, std::string_view column,
               std::string_view definition)
{
    if (SqliteStatement(db, "SELECT 1 FROM pragma_table_info(?) WHERE name = ?")
            .bind(1, table)
            .bind(2, column)
            .step())
        return false;
    const std::string sql =
        "ALTER TABLE " + std::string(table) + " ADD COLUMN " + std::string(definition);
    SqliteStatement(db, sql.c_str()).run();
    return true;
}

// The recordings (r) with their owners (u) and the columns that recordingFrom reads, in its
// order; a WHERE clause follows.
constexpr std::string_view kSelectRecordings =
    "SELECT r.id, r.code, r.user_id, r.duration, r.title, r.created, "
    "COALESCE(NULLIF(u.display_name, ''), u.name, ''), r.expires "
    "FROM recordings r LEFT JOIN users u ON u.id = r.user_id ";

// When links stop working; "expired" once the expiry has removed the audio.
constexpr const char *kExpiryColumns = R"(
ALTER TABLE recordings ADD COLUMN expires INTEGER NOT NULL DEFAULT 0;
ALTER TABLE recordings ADD COLUMN expired INTEGER NOT NULL DEFAULT 0;
)";

KwibbelRecording recordingFrom(const SqliteStatement &row)
{
    KwibbelRecording recording;
    recording.id = row.integer(0);
    recording.code = std::int32_t(row.integer(1));
    recording.userId = std::int32_t(row.integer(2));
    recording.duration = std::uint32_t(row.integer(3));
    recording.title = row.text(4);
    recording.created = row.integer(5);
    recording.sender = row.text(6);
    recording.expires = row.integer(7);
    return recording;
}

// Writes all of the file from into the file to from its byte at on.
void appendFile(int from, int to, std::uint64_t at, const fs::path &toPath)
{
    char buffer[64 * 1024];
    for (off_t read = 0;;) {
        const std::size_t got =
            FileIo::readAt(from, buffer, sizeof buffer, read, "cannot read an upload");
        if (got == 0)
            return;
        FileIo::writeAllAt(to, buffer, got, off_t(at) + read, "cannot write " + toPath.string());
        read += off_t(got);
    }
}

// The changes to the files of a store that go with one transaction of its tables: undone, the
// last first, unless kept after the transaction is committed. A part that the disk had no room
// for must not stay in its take.
class FileChanges
{
public:
    FileChanges() = default;
    FileChanges(const FileChanges &) = delete;
    FileChanges &operator=(const FileChanges &) = delete;
    ~FileChanges()
    {
        for (auto undo = mUndos.rbegin(); undo != mUndos.rend(); ++undo)
            (*undo)();
    }

    void rename(const DataFolder &from, const std::string &fromName, const DataFolder &to,
                const std::string &toName)
    {
        if (!from.rename(fromName, to, toName))
            throw std::system_error(errno, std::generic_category(),
                                    "cannot move " + from.pathOf(fromName).string() + " to " +
                                        to.pathOf(toName).string());
        mUndos.push_back([&from, fromName, &to, toName] { to.rename(toName, from, fromName); });
    }
    // Appends from to the file to, which must be size bytes long: what a crash left beyond
    // them is cut off first.
    void append(int from, const std::shared_ptr<UniqueFd> &to, std::uint64_t size,
                const fs::path &toPath)
    {
        mUndos.push_back([to, size] { (void)::ftruncate(to->get(), off_t(size)); });
        if (::ftruncate(to->get(), off_t(size)) != 0)
            throw std::system_error(errno, std::generic_category(),
                                    "cannot write " + toPath.string());
        appendFile(from, to->get(), size, toPath);
    }
    void keep() { mUndos.clear(); }

private:
    std::vector<std::function<void()>> mUndos;
};

} // namespace

SqliteStore::SqliteStore(const fs::path &dataDir, Limits limits)
    // The database by the folder's real path, which leads through no link: SQLite then refuses
    // a link in place of the database or of its journal.
    : KwibbelStore(dataDir, limits), mParts(dataFolder().folder("parts")),
      mDb(databasePath(fs::canonical(dataDir)))
{
    sqlite3_busy_timeout(mDb, 10000);
    execute(kSettings);
    upgrade();
    useFormKey(formKey());
}

std::string SqliteStore::formKey() const
{
    // Made at the first start, readable by the server's user alone; a start at the same time
    // that made one first has it kept.
    constexpr const char *kKeyFile = "form.key";
    if (dataFolder().entry(kKeyFile) == DataFolder::Entry::Missing) {
        const std::string key = newFormKey();
        DataFolder::NewFile made(incomingFolder(), 0600);
        if (!made.write(key.data(), key.size()) || ::fsync(made.descriptor()) != 0 || !made.close())
            throw std::runtime_error("cannot write " + dataFolder().pathOf(kKeyFile).string());
        made.linkAs(dataFolder(), kKeyFile);
    }
    const UniqueFd file = dataFolder().openFile(kKeyFile);
    if (!file)
        throw std::runtime_error("cannot read " + dataFolder().pathOf(kKeyFile).string());
    std::string key(2 * crypto_auth_KEYBYTES, '\0');
    const ssize_t got = ::pread(file.get(), key.data(), key.size(), 0);
    key.resize(got > 0 ? std::size_t(got) : 0);
    return key;
}

void SqliteStore::execute(const char *sql)
{
    if (sqlite3_exec(mDb, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(mDb));
}

SqliteStore::~SqliteStore() = default;

fs::path SqliteStore::databasePath(const fs::path &dataDir)
{
    return dataDir / "kwibbel.sqlite";
}

void SqliteStore::upgrade()
{
    // Each step of the schema, numbered by the version it makes; a store runs those above its
    // own, each in a transaction with the new number, so that a step is never half done.
    const std::function<void()> steps[] = {
        [this] { upgradeFirstTables(); },
        [this] { execute(kSessionTable); },
        [this] { execute(kExpiryColumns); },
    };
    SqliteStatement versionRow(mDb, "PRAGMA user_version");
    versionRow.step();
    const auto version = std::size_t(versionRow.integer(0));
    if (version > std::size(steps))
        throw std::runtime_error("the database in " + dataDir().string() +
                                 " is of a newer kwibbel-server (schema " +
                                 std::to_string(version) + ")");
    for (std::size_t next = version; next < std::size(steps); ++next) {
        SqliteTransaction transaction(mDb);
        steps[next]();
        execute(("PRAGMA user_version = " + std::to_string(next + 1)).c_str());
        transaction.commit();
    }
}

void SqliteStore::upgradeFirstTables()
{
    execute(kFirstTables);
    // From before takes expired: its takes count from now.
    if (addColumn(mDb, "takes", "updated", "updated INTEGER NOT NULL DEFAULT 0"))
        SqliteStatement(mDb, "UPDATE takes SET updated = ?").bind(1, UtcTime::now()).run();
    // From before a take was kept after its last part.
    addColumn(mDb, "takes", "recording_id", "recording_id INTEGER NOT NULL DEFAULT 0");
    addColumn(mDb, "users", "display_name", "display_name TEXT NOT NULL DEFAULT ''");
    // From before the pages told when a recording was made: its audio file knows.
    if (!addColumn(mDb, "recordings", "created", "created INTEGER NOT NULL DEFAULT 0"))
        return;
    std::vector<std::int64_t> ids;
    for (SqliteStatement rows(mDb, "SELECT id FROM recordings"); rows.step();)
        ids.push_back(rows.integer(0));
    for (const std::int64_t id : ids) {
        const UniqueFd audio = audioFolder().openFile(audioName(id));
        struct stat status = {};
        const bool written = audio && ::fstat(audio.get(), &status) == 0;
        SqliteStatement(mDb, "UPDATE recordings SET created = ? WHERE id = ?")
            .bind(1, written ? UtcTime::milliseconds(status.st_mtim) : UtcTime::now())
            .bind(2, id)
            .run();
    }
}

std::int32_t SqliteStore::insertUser(const std::string &name, const std::string &hash)
{
    std::lock_guard lock(mMutex);
    if (SqliteStatement(mDb, "SELECT 1 FROM users WHERE name = ?").bind(1, name).step())
        throw std::runtime_error("the account " + name + " exists already");
    std::int32_t id = randomPositive();
    while (userKnown(id))
        id = randomPositive();
    SqliteStatement(mDb, "INSERT INTO users (id, name, hash) VALUES (?, ?, ?)")
        .bind(1, id)
        .bind(2, name)
        .bind(3, hash)
        .run();
    return id;
}

std::optional<KwibbelStore::StoredLogin> SqliteStore::storedLogin(const std::string &name)
{
    std::lock_guard lock(mMutex);
    SqliteStatement row(mDb, "SELECT id, hash FROM users WHERE name = ?");
    if (!row.bind(1, name).step())
        return std::nullopt;
    return StoredLogin{std::int32_t(row.integer(0)), row.text(1)};
}

bool SqliteStore::userExists(std::int32_t userId)
{
    std::lock_guard lock(mMutex);
    return userKnown(userId);
}

bool SqliteStore::userKnown(std::int32_t userId)
{
    return SqliteStatement(mDb, "SELECT 1 FROM users WHERE id = ?").bind(1, userId).step();
}

std::string SqliteStore::userName(std::int32_t userId)
{
    std::lock_guard lock(mMutex);
    SqliteStatement row(mDb, "SELECT name FROM users WHERE id = ?");
    return row.bind(1, userId).step() ? row.text(0) : std::string();
}

std::string SqliteStore::shownName(std::int32_t userId)
{
    std::lock_guard lock(mMutex);
    SqliteStatement row(mDb,
                        "SELECT COALESCE(NULLIF(display_name, ''), name) FROM users WHERE id = ?");
    return row.bind(1, userId).step() ? row.text(0) : std::string();
}

void SqliteStore::setShownName(std::int32_t userId, const std::string &name)
{
    std::lock_guard lock(mMutex);
    SqliteStatement(mDb, "UPDATE users SET display_name = ? WHERE id = ?")
        .bind(1, name)
        .bind(2, userId)
        .run();
}

KwibbelRecording SqliteStore::addRecording(std::int32_t userId, std::uint32_t duration,
                                           const std::string &incoming)
{
    std::lock_guard lock(mMutex);
    SqliteTransaction transaction(mDb);
    FileChanges files;
    KwibbelRecording recording = insertRecording(userId, duration);
    files.rename(incomingFolder(), incoming, audioFolder(), audioName(recording.id));
    transaction.commit();
    files.keep();
    return recording;
}

KwibbelRecording SqliteStore::insertRecording(std::int32_t userId, std::uint32_t duration)
{
    KwibbelRecording recording;
    recording.code = randomPositive();
    recording.userId = userId;
    recording.duration = duration;
    recording.created = UtcTime::now();
    SqliteStatement(mDb,
                    "INSERT INTO recordings (code, user_id, duration, created) VALUES (?, ?, ?, ?)")
        .bind(1, recording.code)
        .bind(2, userId)
        .bind(3, std::int64_t(duration))
        .bind(4, recording.created)
        .run();
    recording.id = sqlite3_last_insert_rowid(mDb);
    return recording;
}

std::optional<KwibbelRecording> SqliteStore::findRecording(std::int64_t id, std::int64_t code)
{
    std::lock_guard lock(mMutex);
    SqliteStatement row(mDb,
                        (std::string(kSelectRecordings) + "WHERE r.id = ? AND r.code = ?").c_str());
    if (!row.bind(1, id).bind(2, code).step())
        return std::nullopt;
    return recordingFrom(row);
}

bool SqliteStore::removeRecording(std::int64_t id, std::int64_t code)
{
    std::lock_guard lock(mMutex);
    SqliteStatement(mDb, "DELETE FROM recordings WHERE id = ? AND code = ?")
        .bind(1, id)
        .bind(2, code)
        .run();
    if (sqlite3_changes(mDb) == 0)
        return false;
    audioFolder().remove(audioName(id));
    removeWaveform(id);
    return true;
}

bool SqliteStore::setTitle(std::int32_t userId, std::int64_t id, const std::string &title)
{
    std::lock_guard lock(mMutex);
    SqliteStatement(mDb, "UPDATE recordings SET title = ? WHERE id = ? AND user_id = ?")
        .bind(1, title)
        .bind(2, id)
        .bind(3, userId)
        .run();
    return sqlite3_changes(mDb) > 0;
}

std::vector<KwibbelRecording> SqliteStore::recordingsOf(std::int32_t userId)
{
    std::lock_guard lock(mMutex);
    SqliteStatement rows(
        mDb, (std::string(kSelectRecordings) + "WHERE r.user_id = ? ORDER BY r.id DESC").c_str());
    rows.bind(1, userId);
    std::vector<KwibbelRecording> recordings;
    while (rows.step())
        recordings.push_back(recordingFrom(rows));
    return recordings;
}

std::uint64_t SqliteStore::storedBytes(std::int32_t userId)
{
    std::lock_guard lock(mMutex);
    // A take kept after its last part is its recording's by now.
    SqliteStatement takes(
        mDb, "SELECT COALESCE(SUM(bytes), 0) FROM takes WHERE user_id = ? AND recording_id = 0");
    takes.bind(1, userId).step();
    auto bytes = std::uint64_t(takes.integer(0));
    // The recordings' sizes are their files'.
    SqliteStatement rows(mDb, "SELECT id FROM recordings WHERE user_id = ?");
    rows.bind(1, userId);
    while (rows.step()) {
        const UniqueFd audio = audioFolder().openFile(audioName(rows.integer(0)));
        struct stat status = {};
        if (audio && ::fstat(audio.get(), &status) == 0)
            bytes += std::uint64_t(status.st_size);
    }
    return bytes;
}

bool SqliteStore::setExpiry(std::int32_t userId, std::int64_t id, std::int64_t expires)
{
    std::lock_guard lock(mMutex);
    SqliteStatement(mDb, "UPDATE recordings SET expires = ? WHERE id = ? AND user_id = ?")
        .bind(1, expires)
        .bind(2, id)
        .bind(3, userId)
        .run();
    return sqlite3_changes(mDb) > 0;
}

int SqliteStore::removeExpiredAudio()
{
    std::lock_guard lock(mMutex);
    SqliteStatement rows(
        mDb, "SELECT id FROM recordings WHERE expires > 0 AND expires <= ? AND expired = 0");
    rows.bind(1, UtcTime::now());
    std::vector<std::int64_t> expired;
    while (rows.step())
        expired.push_back(rows.integer(0));
    for (const std::int64_t id : expired) {
        SqliteStatement(mDb, "UPDATE recordings SET expired = 1 WHERE id = ?").bind(1, id).run();
        audioFolder().remove(audioName(id));
        removeWaveform(id);
    }
    return int(expired.size());
}

std::vector<KwibbelRecording> SqliteStore::allRecordings()
{
    std::lock_guard lock(mMutex);
    SqliteStatement rows(mDb, (std::string(kSelectRecordings) + "ORDER BY r.id").c_str());
    std::vector<KwibbelRecording> recordings;
    while (rows.step())
        recordings.push_back(recordingFrom(rows));
    return recordings;
}

UniqueFd SqliteStore::openAudio(std::int64_t id)
{
    return audioFolder().openFile(audioName(id));
}

std::string SqliteStore::takeName(const std::string &guid)
{
    if (!isGuid(guid))
        throw std::invalid_argument("not a take's guid: " + guid);
    return guid + ".part";
}

std::optional<std::string> SqliteStore::addPart(const Part &part, const std::string &incoming,
                                                std::optional<KwibbelRecording> &finished)
{
    const std::string takeFile = takeName(part.guid);
    const UniqueFd upload = incomingFolder().openFile(incoming);
    if (!upload)
        throw std::runtime_error("cannot read " + incomingFolder().pathOf(incoming).string());
    PartVerdict::Facts facts;
    facts.size = fileSize(upload.get());
    facts.digest = fileDigest(upload.get());
    facts.now = UtcTime::now();
    std::lock_guard lock(mMutex);
    SqliteTransaction transaction(mDb);
    SqliteStatement take(mDb, "SELECT user_id, next_num, bytes, updated, recording_id FROM takes "
                              "WHERE guid = ?");
    if (take.bind(1, part.guid).step())
        facts.take = TakeState{std::int32_t(take.integer(0)), take.integer(1),
                               std::uint64_t(take.integer(2)), take.integer(3), take.integer(4)};
    // Only a first part asks whether its account exists.
    facts.userKnown = part.num == 0 && userKnown(part.userId);
    facts.storedDigest = [&](std::int32_t num) -> std::optional<std::string> {
        SqliteStatement sent(mDb, "SELECT digest FROM take_parts WHERE guid = ? AND num = ?");
        if (!sent.bind(1, part.guid).bind(2, num).step())
            return std::nullopt;
        return sent.text(0);
    };
    const PartVerdict verdict = PartVerdict::of(part, facts, limits());
    if (verdict.kind == PartVerdict::Kind::Refused)
        return verdict.error;
    if (verdict.kind == PartVerdict::Kind::Repeated) {
        if (verdict.recordingId != 0) {
            SqliteStatement row(mDb, (std::string(kSelectRecordings) + "WHERE r.id = ?").c_str());
            if (!row.bind(1, verdict.recordingId).step())
                return "Error: Recording not found.";
            finished = recordingFrom(row);
        }
        return std::nullopt;
    }
    if (verdict.dropExpired)
        dropTake(part.guid);

    FileChanges files;
    if (part.num == 0) {
        files.rename(incomingFolder(), incoming, mParts, takeFile);
    } else {
        auto audio = std::make_shared<UniqueFd>(mParts.openForWriting(takeFile));
        if (!*audio)
            throw std::runtime_error("cannot write " + mParts.pathOf(takeFile).string());
        files.append(upload.get(), audio, verdict.bytesBefore, mParts.pathOf(takeFile));
    }
    SqliteStatement(mDb, "INSERT INTO take_parts (guid, num, digest) VALUES (?, ?, ?)")
        .bind(1, part.guid)
        .bind(2, part.num)
        .bind(3, facts.digest)
        .run();

    // A take stays known after its last part until it expires, so that its last part can be
    // answered again.
    std::optional<KwibbelRecording> recording;
    if (part.last) {
        recording = insertRecording(part.userId, part.duration);
        files.rename(mParts, takeFile, audioFolder(), audioName(recording->id));
    }
    SqliteStatement(mDb, "INSERT OR REPLACE INTO takes "
                         "(guid, user_id, next_num, bytes, updated, recording_id) "
                         "VALUES (?, ?, ?, ?, ?, ?)")
        .bind(1, part.guid)
        .bind(2, part.userId)
        .bind(3, part.num + 1)
        .bind(4, std::int64_t(verdict.bytesBefore + facts.size))
        .bind(5, facts.now)
        .bind(6, recording ? recording->id : 0)
        .run();
    transaction.commit();
    files.keep();
    finished = recording;
    return std::nullopt;
}

KwibbelSession SqliteStore::addSession(std::int32_t userId)
{
    KwibbelSession session{randomHex(32), userId, randomHex(32)};
    std::lock_guard lock(mMutex);
    SqliteStatement(mDb, "INSERT INTO sessions (token_hash, user_id, csrf, last_used) "
                         "VALUES (?, ?, ?, ?)")
        .bind(1, tokenHash(session.token))
        .bind(2, userId)
        .bind(3, session.csrf)
        .bind(4, UtcTime::now())
        .run();
    return session;
}

std::optional<KwibbelSession> SqliteStore::findSession(const std::string &token,
                                                       std::chrono::milliseconds expiry)
{
    const std::string hash = tokenHash(token);
    const std::int64_t now = UtcTime::now();
    std::lock_guard lock(mMutex);
    SqliteStatement row(mDb, "SELECT user_id, csrf FROM sessions "
                             "WHERE token_hash = ? AND last_used >= ?");
    if (!row.bind(1, hash).bind(2, now - expiry.count()).step())
        return std::nullopt;
    KwibbelSession session{token, std::int32_t(row.integer(0)), row.text(1)};
    // Not a write for every page: a use is noted once its last note is a minute old (a quarter
    // of the expiry when that is shorter), so a login may end that much early.
    const std::int64_t grace = sessionGrace(expiry);
    SqliteStatement(mDb, "UPDATE sessions SET last_used = ? WHERE token_hash = ? AND last_used < ?")
        .bind(1, now)
        .bind(2, hash)
        .bind(3, now - grace)
        .run();
    return session;
}

void SqliteStore::removeSession(const std::string &token)
{
    std::lock_guard lock(mMutex);
    SqliteStatement(mDb, "DELETE FROM sessions WHERE token_hash = ?")
        .bind(1, tokenHash(token))
        .run();
}

int SqliteStore::removeIdleSessions(std::chrono::milliseconds expiry)
{
    std::lock_guard lock(mMutex);
    SqliteStatement(mDb, "DELETE FROM sessions WHERE last_used < ?")
        .bind(1, UtcTime::now() - expiry.count())
        .run();
    return sqlite3_changes(mDb);
}

int SqliteStore::removeAbandonedTakes()
{
    std::lock_guard lock(mMutex);
    SqliteStatement rows(mDb, "SELECT guid FROM takes WHERE updated < ?");
    rows.bind(1, UtcTime::now() - limits().takeExpiry.count());
    std::vector<std::string> abandoned;
    while (rows.step())
        abandoned.push_back(rows.text(0));
    for (const std::string &guid : abandoned)
        dropTake(guid);
    return int(abandoned.size());
}

void SqliteStore::dropTake(const std::string &guid)
{
    SqliteStatement(mDb, "DELETE FROM takes WHERE guid = ?").bind(1, guid).run();
    SqliteStatement(mDb, "DELETE FROM take_parts WHERE guid = ?").bind(1, guid).run();
    // A guid that the server did not check (a database put together elsewhere) names no file.
    if (isGuid(guid))
        mParts.remove(takeName(guid));
    else
        std::fprintf(stderr, "kwibbel-server: the take \"%s\" is no take's guid; no file removed\n",
                     guid.c_str());
}
