/*
 * Creates, opens, lists, moves and removes entries by name against a directory descriptor held
 * open, so replacing the folder's path afterwards does not redirect the work. Names given by
 * callers pass entryName() before they reach a system call. Subfolders come from folder() and
 * existingFolder() as further DataFolders with descriptors of their own. NewFile writes under a
 * random name first; keepAs() or linkAs() then puts the content under its real one.
 */
#include "DataFolder.h"

#include "RandomHex.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Every name is one entry of its folder: never a path, never "." or "..".
std::string entryName(std::string_view name)
{
    // The explicit length 2 makes the search cover the NUL as well as the slash. A NUL inside a
    // name would end it early at c_str(), so that "a\0b" would act on "a".
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
        throw std::invalid_argument("not a name of the data folder: " + std::string(name));
    return std::string(name);
}

// Why an entry that should be a folder cannot be opened as one: a link, or no folder at all.
const char *notFolder(int folder, const std::string &name)
{
    struct stat status = {};
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return nullptr;
    if (S_ISLNK(status.st_mode))
        return "a symbolic link";
    return S_ISDIR(status.st_mode) ? nullptr : "no folder";
}

void logRefused(const fs::path &path, const char *what)
{
    std::fprintf(stderr, "kwibbel-server: %s is %s; refused, as the data folder's own files are\n",
                 path.c_str(), what);
}

struct DirCloser
{
    void operator()(DIR *dir) const { ::closedir(dir); }
};

} // namespace

DataFolder::DataFolder(const fs::path &path) : mPath(path)
{
    fs::create_directories(path);
    mFolder = UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!mFolder)
        throw std::system_error(errno, std::generic_category(), "cannot open " + path.string());
}

DataFolder::DataFolder(UniqueFd folder, fs::path path)
    : mFolder(std::move(folder)), mPath(std::move(path))
{
}

fs::path DataFolder::pathOf(std::string_view name) const
{
    return mPath / name;
}

DataFolder DataFolder::folder(std::string_view name) const
{
    const std::string entry = entryName(name);
    // An existing entry is no error yet: the open below decides what it is. With a plain file of
    // that name, mkdirat gives EEXIST, openat fails, and notFolder() supplies "no folder" for the
    // exception.
    if (::mkdirat(mFolder.get(), entry.c_str(), 0777) != 0 && errno != EEXIST)
        throw std::system_error(errno, std::generic_category(),
                                "cannot make " + pathOf(name).string());
    UniqueFd folder(
        ::openat(mFolder.get(), entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder)
        return DataFolder(std::move(folder), pathOf(name));
    // Saved first, because the fstatat in notFolder() can overwrite errno before the last throw
    // reports it.
    const int error = errno;
    if (const char *refused = notFolder(mFolder.get(), entry))
        throw std::runtime_error(pathOf(name).string() + " is " + refused +
                                 "; the data folder's own folders must be folders in it, so "
                                 "that no file of the server is read, written or removed "
                                 "elsewhere");
    throw std::system_error(error, std::generic_category(), "cannot open " + pathOf(name).string());
}

std::optional<DataFolder> DataFolder::existingFolder(std::string_view name) const
{
    const std::string entry = entryName(name);
    UniqueFd folder(
        ::openat(mFolder.get(), entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder)
        return DataFolder(std::move(folder), pathOf(name));
    if (const char *refused = notFolder(mFolder.get(), entry))
        logRefused(pathOf(name), refused);
    return std::nullopt;
}

DataFolder::Entry DataFolder::entry(std::string_view name) const
{
    struct stat status = {};
    if (::fstatat(mFolder.get(), entryName(name).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return Entry::Missing;
    return S_ISREG(status.st_mode) ? Entry::File : Entry::Refused;
}

UniqueFd DataFolder::openPlain(std::string_view name, int flags) const
{
    // Not blocking: a FIFO in place of a file must not hold the server up while it is found out.
    UniqueFd file(::openat(mFolder.get(), entryName(name).c_str(),
                           flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file) {
        // With O_NOFOLLOW a link as the last component makes openat fail with ELOOP; a missing
        // file comes back invalid without a log line.
        if (errno == ELOOP)
            logRefused(pathOf(name), "a symbolic link");
        return {};
    }
    struct stat status = {};
    if (::fstat(file.get(), &status) != 0)
        return {};
    // Checked on the open descriptor, not by name, so the file tested is the one returned even if
    // the name is replaced meanwhile.
    if (!S_ISREG(status.st_mode)) {
        logRefused(pathOf(name), "no plain file");
        return {};
    }
    ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    return file;
}

UniqueFd DataFolder::openFile(std::string_view name) const
{
    return openPlain(name, O_RDONLY);
}

UniqueFd DataFolder::openForWriting(std::string_view name) const
{
    return openPlain(name, O_WRONLY);
}

// Both folders must be on one file system, as renameat does not copy; across two it fails and the
// result is false.
bool DataFolder::rename(std::string_view from, const DataFolder &to, std::string_view toName) const
{
    // renameat moves a link itself and replaces a link at the target: it follows none.
    return ::renameat(mFolder.get(), entryName(from).c_str(), to.mFolder.get(),
                      entryName(toName).c_str()) == 0;
}

bool DataFolder::remove(std::string_view name) const
{
    // A name already gone counts as success. Without AT_REMOVEDIR a folder is not removed and
    // gives false.
    return ::unlinkat(mFolder.get(), entryName(name).c_str(), 0) == 0 || errno == ENOENT;
}

std::vector<std::string> DataFolder::names() const
{
    // A descriptor of its own, whose reading position no other listing shares.
    UniqueFd listed(::openat(mFolder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listed)
        throw std::system_error(errno, std::generic_category(), "cannot list " + mPath.string());
    // fdopendir takes over the descriptor only on success: until then listed still closes it,
    // afterwards DirCloser does, hence the release below.
    const std::unique_ptr<DIR, DirCloser> dir(::fdopendir(listed.get()));
    if (!dir)
        throw std::system_error(errno, std::generic_category(), "cannot list " + mPath.string());
    // The listing owns the descriptor now.
    (void)listed.release();
    std::vector<std::string> names;
    while (const dirent *entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    return names;
}

// mName is declared before mFile and so is ready when the open uses it. O_EXCL makes a taken name
// fail instead of opening what is there. Only a reference to folder is kept, so it must outlive
// this object.
DataFolder::NewFile::NewFile(const DataFolder &folder, mode_t mode)
    : mFolder(folder), mName(randomHex(16)),
      mFile(::openat(folder.mFolder.get(), mName.c_str(),
                     O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode))
{
    if (!mFile)
        throw std::system_error(errno, std::generic_category(),
                                "cannot make a file in " + folder.mPath.string());
}

DataFolder::NewFile::~NewFile()
{
    if (!mKept)
        mFolder.remove(mName);
}

bool DataFolder::NewFile::write(const char *data, std::size_t size)
{
    while (size > 0) {
        // One call may take only part: of 10 bytes with 4 written, data moves on by 4 and 6
        // remain.
        const ssize_t written = ::write(mFile.get(), data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= std::size_t(written);
    }
    return true;
}

bool DataFolder::NewFile::keepAs(const DataFolder &folder, std::string_view name)
{
    // After a successful move the random name no longer exists, and mKept stops the destructor
    // from removing it. After a failure the file still goes with this object.
    mKept = mFolder.rename(mName, folder, name);
    return mKept;
}

// Adds a second hard link. mKept stays unset, so the destructor removes only the random name and
// the content lives on under the new one. Once keepAs() has succeeded the random name is gone and
// this fails.
bool DataFolder::NewFile::linkAs(const DataFolder &folder, std::string_view name)
{
    return ::linkat(mFolder.mFolder.get(), mName.c_str(), folder.mFolder.get(),
                    entryName(name).c_str(), 0) == 0;
}
