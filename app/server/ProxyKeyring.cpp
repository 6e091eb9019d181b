// libsecret comes first: GIO names a field "signals", which Qt defines as a macro.
#include <libsecret/secret.h>

#include "ProxyKeyring.h"

#include <memory>

namespace {

// Any item with a "server" attribute matches, whichever schema stored it.
const SecretSchema kNetworkPassword = {
    "org.gnome.keyring.NetworkPassword",
    SECRET_SCHEMA_DONT_MATCH_NAME,
    {{"server", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr};

// The deleters here let unique_ptr release GLib and libsecret objects on each return path of find.
// unique_ptr skips its deleter for null, so none of them checks for it.
struct HashTableUnref
{
    void operator()(GHashTable *table) const { g_hash_table_unref(table); }
};
struct ItemListFree
{
    // Drops the reference held on each item as well as freeing the list nodes.
    void operator()(GList *list) const { g_list_free_full(list, g_object_unref); }
};
struct SecretValueUnref
{
    void operator()(SecretValue *value) const { secret_value_unref(value); }
};
struct ErrorFree
{
    void operator()(GError *error) const { g_error_free(error); }
};

} // namespace

namespace ProxyKeyring {

bool find(const QString &host, QString &account, QString &password)
{
    // Must outlive query: the table has no destroy functions and stores only the pointer to these
    // bytes.
    const QByteArray server = host.toUtf8();
    std::unique_ptr<GHashTable, HashTableUnref> query(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(query.get(), const_cast<char *>("server"),
                        const_cast<char *>(server.constData()));

    GError *rawError = nullptr;
    // Blocks until the service answers. Without SECRET_SEARCH_ALL at most one item comes back, and
    // without SECRET_SEARCH_UNLOCK a locked one stays locked, so its secret is not loaded.
    std::unique_ptr<GList, ItemListFree> items(secret_service_search_sync(
        nullptr, &kNetworkPassword, query.get(), SECRET_SEARCH_LOAD_SECRETS, nullptr, &rawError));
    std::unique_ptr<GError, ErrorFree> error(rawError);
    // An empty GList is null, so "no match" ends here like a failed search, with account and
    // password untouched.
    if (error || !items)
        return false;

    auto *item = static_cast<SecretItem *>(items->data);
    std::unique_ptr<SecretValue, SecretValueUnref> secret(secret_item_get_secret(item));
    if (!secret)
        return false;
    std::unique_ptr<GHashTable, HashTableUnref> attributes(secret_item_get_attributes(item));
    // Without a "user" attribute the lookup gives null, which fromUtf8 turns into a null QString;
    // find still succeeds.
    account =
        QString::fromUtf8(static_cast<const char *>(g_hash_table_lookup(attributes.get(), "user")));
    password = QString::fromUtf8(secret_value_get_text(secret.get()));
    return true;
}

} // namespace ProxyKeyring
