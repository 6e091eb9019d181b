#pragma once

#include "UniqueFd.h"

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A folder of the server's data folder, held open: its files are found relative to it and
// never through a symbolic link, so that a link put in place of a file, or a folder swapped for
// one while the server runs, leads nowhere outside. Names are single path components; a link
// met where a file or folder should be is logged with its path and refused.
class DataFolder
{
public:
    // The data folder itself, made when missing. The path to it may lead through links
    // (systemd's StateDirectory= is one, with DynamicUser=); what is inside may not.
    explicit DataFolder(const std::filesystem::path &path);

    // The folder of that name in this one, made when missing; throws when it is a link or no
    // folder, as the server must not run with its files elsewhere.
    DataFolder folder(std::string_view name) const;
    // The same without making it: nothing when it is missing or refused.
    std::optional<DataFolder> existingFolder(std::string_view name) const;

    // The path it was opened by, and that of an entry, for messages and for SQLite.
    const std::filesystem::path &path() const { return mPath; }
    std::filesystem::path pathOf(std::string_view name) const;

    enum class Entry
    {
        Missing,
        File,
        // A link, or anything else that is no plain file.
        Refused
    };
    // What the name is, not following a link.
    Entry entry(std::string_view name) const;

    // A plain file opened for reading, or for writing without making it; invalid when it is
    // missing or refused (then logged).
    UniqueFd openFile(std::string_view name) const;
    UniqueFd openForWriting(std::string_view name) const;
    // Moves a file of this folder into folder to under a new name, in place of what had it.
    bool rename(std::string_view from, const DataFolder &to, std::string_view toName) const;
    // Removes the entry (a link itself, never what it leads to); true when it is gone.
    bool remove(std::string_view name) const;
    // The names of the entries.
    std::vector<std::string> names() const;

    // A file under a new random name in a folder, written through its descriptor; removed when
    // it goes unless it was kept under another name.
    class NewFile
    {
    public:
        // Throws when it cannot be made. mode as for open(2), which the umask cuts.
        explicit NewFile(const DataFolder &folder, mode_t mode = 0666);
        ~NewFile();
        NewFile(const NewFile &) = delete;
        NewFile &operator=(const NewFile &) = delete;

        const std::string &name() const { return mName; }
        // Open for reading and writing until closed.
        int descriptor() const { return mFile.get(); }
        // Writes all of it; false when the disk took less.
        bool write(const char *data, std::size_t size);
        // Closes it; false when a write failed after all.
        bool close() { return mFile.close(); }
        // Moves it to name in folder (in place of what had it), where it stays.
        bool keepAs(const DataFolder &folder, std::string_view name);
        // Gives it the name in folder too, unless something has that name already; it stays
        // there under that name.
        bool linkAs(const DataFolder &folder, std::string_view name);

    private:
        const DataFolder &mFolder;
        std::string mName;
        UniqueFd mFile;
        bool mKept = false;
    };

private:
    DataFolder(UniqueFd folder, std::filesystem::path path);
    // A plain file opened with flags, or invalid (refusals logged).
    UniqueFd openPlain(std::string_view name, int flags) const;

    UniqueFd mFolder;
    std::filesystem::path mPath;
};
