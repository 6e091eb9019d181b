#pragma once

#include "PostgresImport.h"

class SqliteStore;

// Copies a server's data folder (SQLite, audio files) into an empty PostgreSQL database of the
// store's schema, audio and takes in progress included. Committed only when the database then
// holds as many accounts, recordings, logins, takes, parts and bytes of audio as the folder;
// otherwise it throws and the database stays empty. The counts copied.
PostgresImport::Counts migrateStore(SqliteStore &from, const std::string &url);

// "2 accounts, 5 recordings, ...": the counts for people.
std::string describeCounts(const PostgresImport::Counts &counts);
