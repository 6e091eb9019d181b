/*
 * Maps the .desktop files of one folder to login items and back. Reading takes the Exec and hide
 * values from each file, undoes the escapes of the string value and then the quoting of its first
 * argument. Writing removes files that are no longer listed before it creates new ones, and quotes
 * the program path so that reading gives the same path again.
 */
#include "AutostartFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QTextStream>

namespace {

const QString kHideKey = QStringLiteral("X-Omvo-Hide");

// Undoes the escapes of a desktop entry's string value (\s \n \t \r \\).
QString unescapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        // A doubled backslash becomes a single one here; an unknown escape loses its backslash and
        // keeps the character.
        default:
            out += next;
            break;
        }
    }
    return out;
}

// Quotes a program path as the first argument of an Exec value.
QString execOfProgram(const QString &program)
{
    // Two layers are applied, and reading undoes them in reverse. For /opt/a$b the loop gives
    // /opt/a\$b and the last replacement /opt/a\\$b; unescapeValue() brings back the single
    // backslash and programOfExec() drops it.
    QString quoted;
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    // A percent sign starts a field code in an Exec value, so a literal one is doubled.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // The value itself escapes its backslashes once more.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

struct DesktopEntry
{
    QString exec;
    QString hide;
};

DesktopEntry parseDesktopFile(const QString &path)
{
    DesktopEntry entry;
    QFile file(path);
    // A file that cannot be opened gives an empty entry, which read() skips for want of a program.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entry;
    QTextStream in(&file);
    bool inMainGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Other groups, such as those of desktop actions, can have an Exec of their own that
            // must not replace the main one.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup || line.startsWith(QLatin1Char('#')))
            continue;
        // The line is split at the first equals sign, so any further ones stay in the value.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("Exec"))
            entry.exec = unescapeValue(value);
        else if (key == kHideKey)
            entry.hide = value;
    }
    return entry;
}

} // namespace

AutostartFolder::AutostartFolder()
    : mFolder(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
              QStringLiteral("/autostart"))
{
}

QString AutostartFolder::programOfExec(const QString &exec)
{
    QString program;
    qsizetype i = 0;
    if (exec.startsWith(QLatin1Char('"'))) {
        // A backslash makes the next character literal, so an escaped quote does not end the
        // argument. Whatever follows the closing quote is ignored.
        for (i = 1; i < exec.size() && exec.at(i) != QLatin1Char('"'); ++i) {
            if (exec.at(i) == QLatin1Char('\\') && i + 1 < exec.size())
                ++i;
            program += exec.at(i);
        }
    } else {
        program = exec.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    }
    return program.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

LoginItemList AutostartFolder::read() const
{
    LoginItemList items;
    const QDir dir(mFolder);
    const QStringList files =
        dir.entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &fileName : files) {
        const DesktopEntry entry = parseDesktopFile(dir.filePath(fileName));
        const QString program = programOfExec(entry.exec);
        if (program.isEmpty())
            continue;
        // Only the exact text "true" hides the program; a missing key or any other value means
        // shown.
        items.append({program, entry.hide == QLatin1String("true"), fileName});
    }
    return items;
}

bool AutostartFolder::write(const LoginItemList &items) const
{
    QSet<QString> kept;
    for (const LoginItem &item : items)
        kept.insert(item.fileName);

    bool ok = true;
    const QDir dir(mFolder);
    // The list comes from read(), so .desktop files without a program are never removed here.
    // Removing first also frees their names for the new entries below.
    for (const LoginItem &old : read()) {
        // The removal stands before "&& ok" so that it is still tried after an earlier one has
        // failed; the writes below follow the same order.
        if (!kept.contains(old.fileName))
            ok = QFile::remove(dir.filePath(old.fileName)) && ok;
    }
    for (const LoginItem &item : items) {
        if (item.fileName.isEmpty())
            ok = writeEntry(item) && ok;
    }
    return ok;
}

bool AutostartFolder::writeEntry(const LoginItem &item) const
{
    if (!QDir().mkpath(mFolder))
        return false;
    const QString base = QFileInfo(item.path).fileName();
    QString fileName = base + QStringLiteral(".desktop");
    // When tool.desktop exists, the next entry for a program called tool becomes tool-2.desktop,
    // then tool-3.desktop, so no existing file is overwritten.
    for (int n = 2; QFile::exists(QDir(mFolder).filePath(fileName)); ++n)
        fileName = QStringLiteral("%1-%2.desktop").arg(base).arg(n);

    // The text goes to a temporary file that takes the final name only on commit, so a failed
    // write leaves no half-written entry.
    QSaveFile file(QDir(mFolder).filePath(fileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=" << base << '\n'
        << "Exec=" << execOfProgram(item.path) << '\n'
        << kHideKey << '=' << (item.hide ? "true" : "false") << '\n';
    // The stream has a buffer of its own, which must reach the file before the commit.
    out.flush();
    return file.commit();
}
