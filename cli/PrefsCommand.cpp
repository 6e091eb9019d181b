/*
 * Lists, reads and changes the settings, with the kind of each key deciding how its value is shown
 * and parsed. Ordinary settings are handled at once through OmvoPrefs. The password goes through
 * PasswordStore, whose keyring may answer late, so listing, reading it and setting it pass through
 * Cli::afterKeyring() and may finish in a continuation. Only the state of the password is printed,
 * not its text.
 */
#include "CliCommand.h"
#include "KeyringWait.h"
#include "OmvoPrefs.h"
#include "PasswordStore.h"

#include <QTextStream>

#include <cstdio>

namespace {

// Shown for the password while the keyring has not answered.
const QString kNoAnswer = QStringLiteral("<no answer from the keyring>");

// Once the keyring has had its chance to answer (Cli::afterKeyring).
QString passwordText()
{
    const PasswordStore &store = PasswordStore::shared();
    // Checked before the state, which may still change while a request is pending.
    if (store.isBusy())
        return kNoAnswer;
    switch (store.state()) {
    case PasswordStore::State::InKeyring:
        return QStringLiteral("<in keyring>");
    case PasswordStore::State::SessionOnly:
        return QStringLiteral("<not in keyring>");
    case PasswordStore::State::NotSet:
        break;
    }
    return QStringLiteral("<not set>");
}

// The text of a setting as list and get print it. Booleans appear as numbers, dates in UTC, and an
// array only as its number of records, with a missing one shown as "<0 records>".
QString valueText(const QString &key, OmvoPrefs::Kind kind)
{
    switch (kind) {
    case OmvoPrefs::Kind::Integer:
    case OmvoPrefs::Kind::Boolean:
        return QString::number(OmvoPrefs::getIntForKey(key));
    case OmvoPrefs::Kind::String:
        return OmvoPrefs::getTextForKey(key);
    case OmvoPrefs::Kind::Date:
        return OmvoPrefs::getDateForKey(key).toDateTime().toUTC().toString(Qt::ISODate);
    case OmvoPrefs::Kind::Data:
        return passwordText();
    case OmvoPrefs::Kind::Array:
        return QStringLiteral("<%1 records>")
            .arg(OmvoPrefs::getArrayForKey(key).value_or(QStringList()).size());
    }
    // Reached only if kind is none of the enumerators. The switch has no default, so compilers
    // that check enum switches can point out a kind added later.
    return QString();
}

// The value printed; a password the keyring did not give fails the command after it.
int print(const QString &line, const QString &value)
{
    Cli::print(line);
    // The placeholder doubles as the failure signal, so valueText() must return exactly kNoAnswer
    // for an unanswered keyring.
    return value == kNoAnswer ? Cli::fail(Cli::keyringSilentText()) : 0;
}

int list()
{
    int status = 0;
    for (const OmvoPrefs::KeyInfo &info : OmvoPrefs::keys()) {
        const QString key = QLatin1String(info.key);
        const QString value = valueText(key, info.kind);
        // Statuses are 0 or 1, so the OR remembers a failure while the remaining settings are
        // still printed.
        status |= print(key + QLatin1Char('\t') + value, value);
    }
    return status;
}

int get(const QString &key)
{
    const auto kind = OmvoPrefs::kindOf(key);
    if (!kind)
        return Cli::fail(QStringLiteral("unknown setting '%1'").arg(key));
    const QString value = valueText(key, *kind);
    // The value stands alone on its line, whereas list() puts the key and a tab before it.
    return print(value, value);
}

int setPassword(const QString &value)
{
    // On the command line a password would show in every process listing.
    if (value != QLatin1String("-"))
        return Cli::fail(
            QStringLiteral("give the password on standard input: prefs set Password -"));
    QTextStream in(stdin);
    // Takes one line without its line break. The store is given the password before afterKeyring()
    // is called, so the wait covers this request as well.
    PasswordStore::shared().setPassword(in.readLine());
    return Cli::afterKeyring([](bool answered) {
        if (!answered)
            return Cli::fail(Cli::keyringSilentText() +
                             QStringLiteral("; the password was not stored"));
        // An answer alone is not success: SessionOnly means the keyring does not hold the
        // password, so the command has to fail.
        if (PasswordStore::shared().state() == PasswordStore::State::SessionOnly)
            return Cli::fail(
                QStringLiteral("the keyring is not reachable; the password was not stored"));
        return 0;
    });
}

// Parses the value according to the key's kind and stores nothing when it does not parse. The
// password leaves through setPassword() and its own checks, so it does not reach the sync at the
// end.
int set(const QString &key, const QString &value)
{
    const auto kind = OmvoPrefs::kindOf(key);
    if (!kind)
        return Cli::fail(QStringLiteral("unknown setting '%1'").arg(key));
    switch (*kind) {
    case OmvoPrefs::Kind::Integer:
    case OmvoPrefs::Kind::Boolean: {
        bool ok = false;
        // The whole text must be a decimal integer: "1.5", "true" and an empty value are refused,
        // for booleans too.
        const int number = value.toInt(&ok);
        if (!ok)
            return Cli::fail(QStringLiteral("'%1' takes a whole number, not '%2'").arg(key, value));
        // The OmvoPrefs setters take the value first and the key second, the reverse of set().
        OmvoPrefs::setInt(number, key);
        break;
    }
    case OmvoPrefs::Kind::String:
        OmvoPrefs::setString(value, key);
        break;
    case OmvoPrefs::Kind::Date: {
        // A time without an offset is read as local time, though get shows it in UTC.
        const QDateTime date = QDateTime::fromString(value, Qt::ISODate);
        if (!date.isValid())
            return Cli::fail(
                QStringLiteral("'%1' takes an ISO 8601 date, not '%2'").arg(key, value));
        OmvoPrefs::setDate(date, key);
        break;
    }
    case OmvoPrefs::Kind::Data:
        return setPassword(value);
    case OmvoPrefs::Kind::Array:
        return Cli::fail(QStringLiteral("'%1' is kept by the program itself").arg(key));
    }
    QSettings &settings = OmvoPrefs::prefs();
    // QSettings setters report no error and may delay the write. Syncing forces it now, so that
    // status() can tell whether the file was written.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return Cli::fail(QStringLiteral("could not write %1").arg(settings.fileName()));
    return 0;
}

} // namespace

int prefsCommand(const QStringList &args)
{
    // value() yields an empty string when there are no arguments, where at() would be out of
    // range; the command then ends at the usage line.
    const QString action = args.value(0);
    // The password's line says what the keyring holds: it is asked first.
    if (action == QLatin1String("list") && args.size() == 1)
        return Cli::afterKeyring([](bool) { return list(); });
    if (action == QLatin1String("get") && args.size() == 2) {
        // A copy for the lambda below, which may run after this function has returned and args is
        // gone.
        const QString key = args.at(1);
        // An unknown key has no kind and so compares unequal; it goes on to get(), which reports
        // it without waiting for the keyring.
        if (OmvoPrefs::kindOf(key) == OmvoPrefs::Kind::Data)
            return Cli::afterKeyring([key](bool) { return get(key); });
        return get(key);
    }
    if (action == QLatin1String("set") && args.size() == 3)
        return set(args.at(1), args.at(2));
    return Cli::fail(QStringLiteral("usage: prefs list | get KEY | set KEY VALUE"));
}
