/*
 * Swaps new versions of files into a folder through temporaries, makes and unmakes folders, and
 * clears temporaries left by writers that are gone. The main path checks all the names, writes a
 * temporary per file, flushes and closes them, renames them in order, removes obsolete names and
 * flushes the folder. The single-file call is a thin wrapper that splits its path and runs the
 * same sequence. The temporary's name carries the process id and a counter shared by all threads;
 * the cleanup later reads that id back, so the two must agree on the pattern.
 */
#include "files/replace_files.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes every byte; 0 or the errno of the write that failed.
int writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write may take only part of the bytes, so the loop goes on from done. A result of zero
        // is turned into EIO, since it sets no errno and retrying could loop for ever.
        if (n <= 0)
            return n < 0 ? errno : EIO;
        done += std::size_t(n);
    }
    return 0;
}

// Creates a new temporary file beside the final name; -1 with errno on failure.
int createTemporary(const std::string& folder, const std::string& name, std::string& temporary)
{
    static std::atomic<unsigned> counter{0}; // writers on several threads
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = pathInFolder(folder, "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(++counter) + ".tmp");
        // O_EXCL makes the open fail on a name that exists, so another writer's file is never
        // opened; EEXIST alone leads to another try with the next counter.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

std::string pathInFolder(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + '/' + name;
}

std::optional<FileError> makeFolders(const std::string& folder, std::vector<std::string>& made)
{
    // The caller's list may already hold folders from earlier calls; only those added after this
    // point are undone on failure.
    const std::size_t madeBefore = made.size();
    const auto fail = [&](int error) {
        removeMadeFolders({made.begin() + long(madeBefore), made.end()});
        made.resize(madeBefore);
        return FileError{FileError::Operation::CreateFolder, folder, error};
    };
    if (folder.empty())
        return fail(ENOENT);
    // The search starts at 1 so that a leading slash does not give an empty prefix: "/a/b" tries
    // "/a", then "/a/b", where end is npos and substr takes the whole.
    for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string prefix = folder.substr(0, end);
        if (::mkdir(prefix.c_str(), 0777) == 0)
            made.push_back(prefix);
        else if (errno != EEXIST)
            return fail(errno);
        if (end == std::string::npos)
            break;
    }
    // EEXIST says only that the name is taken, perhaps by a file. stat follows links, so a link to
    // a folder is accepted.
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return fail(errno);
    if (!S_ISDIR(st.st_mode))
        return fail(ENOTDIR);
    return std::nullopt;
}

void removeMadeFolders(const std::vector<std::string>& made)
{
    for (auto folder = made.rbegin(); folder != made.rend(); ++folder)
        ::rmdir(folder->c_str());
}

std::optional<FileError> replaceFilesInFolder(const std::string& folder, const std::vector<OutputFile>& files,
                                 const std::vector<std::string>& obsolete)
{
    // A rename over a device, a FIFO or a socket would replace the node itself: refuse before
    // anything is written.
    const auto replaceable = [&](const std::string& name, FileError::Operation operation) -> std::optional<FileError> {
        const std::string path = pathInFolder(folder, name);
        struct stat st {};
        // A name that lstat cannot find passes, as a new file has nothing to replace.
        if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))
            return std::nullopt;
        if (S_ISDIR(st.st_mode))
            return FileError{operation, path, EISDIR};
        return FileError{operation, path, 0, "Not a regular file"};
    };
    for (const OutputFile& file : files)
        if (std::optional<FileError> problem = replaceable(file.name, FileError::Operation::Write))
            return problem;
    for (const std::string& name : obsolete)
        if (std::optional<FileError> problem = replaceable(name, FileError::Operation::Remove))
            return problem;

    struct Temporary {
        std::string path;
        // Set to -1 once closed, so that giveUp does not close a descriptor number that another
        // thread may have been given since.
        int fd;
    };
    std::vector<Temporary> written;
    const auto giveUp = [&](const std::string& final, int error) {
        for (const Temporary& temporary : written) {
            if (temporary.fd >= 0)
                ::close(temporary.fd);
            ::unlink(temporary.path.c_str());
        }
        return FileError{FileError::Operation::Write, final, error};
    };
    // Every file's bytes go to the kernel before any is flushed to the disk, so that the file
    // system can flush them together instead of once per file.
    for (const OutputFile& file : files) {
        std::string path;
        const int fd = createTemporary(folder, file.name, path);
        if (fd < 0) {
            // Saved first, because building the path for the report could change errno.
            const int error = errno;
            return giveUp(pathInFolder(folder, file.name), error);
        }
        // Listed before its bytes are written, so that giveUp also removes a half-written
        // temporary.
        written.push_back({path, fd});
        if (const int error = writeAll(fd, file.bytes); error != 0)
            return giveUp(pathInFolder(folder, file.name), error);
    }
    // Writeback of every file starts at once (a hint whose failures fsync reports), so that the
    // flushes below wait for disk writes already under way rather than one file's after another's.
    for (const Temporary& temporary : written)
        ::sync_file_range(temporary.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    for (std::size_t i = 0; i < files.size(); ++i) {
        // written[i] belongs to files[i], as both are in the same order. An fsync error is kept
        // over a later one from close.
        int error = ::fsync(written[i].fd) == 0 ? 0 : errno;
        if (::close(written[i].fd) != 0 && error == 0)
            error = errno;
        written[i].fd = -1;
        if (error != 0)
            return giveUp(pathInFolder(folder, files[i].name), error);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (::rename(written[i].path.c_str(), pathInFolder(folder, files[i].name).c_str()) != 0) {
            const int error = errno;
            // If the third of four renames fails, i is 2: the first two entries are dropped and
            // giveUp unlinks the remaining two temporaries.
            written.erase(written.begin(), written.begin() + long(i)); // those are in place already
            return giveUp(pathInFolder(folder, files[i].name), error);
        }
    }
    // Runs after the renames, so a name in both lists would be written and then removed. One that
    // is already missing counts as removed.
    for (const std::string& name : obsolete) {
        const std::string path = pathInFolder(folder, name);
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            return FileError{FileError::Operation::Remove, path, errno};
    }
    // The renames and removals are the folder's own change: flushed too, they outlast a crash.
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int error = dir < 0 || ::fsync(dir) != 0 ? errno : 0;
    if (dir >= 0)
        ::close(dir);
    if (error == EINVAL || error == EROFS) // a folder that cannot be flushed (some file systems): nothing to wait for
        error = 0;
    // The new files are already in place here, so this error does not mean that the folder is
    // unchanged.
    if (error != 0)
        return FileError{FileError::Operation::Write, folder, error};
    return std::nullopt;
}

std::optional<FileError> replaceFileAtPath(const std::string& path, const std::string& bytes)
{
    const std::size_t slash = path.find_last_of('/');
    // The slash stays with the folder, so "/x" gives "/" and "x" rather than an empty folder.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty())
        return FileError{FileError::Operation::Write, path, EISDIR};
    if (std::optional<FileError> problem = replaceFilesInFolder(folder, {{name, bytes}}, {})) {
        problem->path = path;
        return problem;
    }
    return std::nullopt;
}

bool isStaleTemporary(const std::string& name, int64_t changedSeconds)
{
    constexpr char kEnding[] = ".tmp";
    const std::size_t length = sizeof kEnding - 1;
    if (name.size() <= length + 1 || name[0] != '.' || name.compare(name.size() - length, length, kEnding) != 0)
        return false;
    // Fields are found from the end, since the file's own name may hold dots: in
    // ".a.txt.123.7.tmp" the dot before 7 is found first, then the one before 123, and strtol
    // stops at the next dot.
    const std::size_t counter = name.rfind('.', name.size() - length - 1);
    const std::size_t pid = counter == std::string::npos || counter == 0 ? std::string::npos : name.rfind('.', counter - 1);
    if (pid == std::string::npos || ::time(nullptr) - changedSeconds > 3600)
        return true;
    const long writer = std::strtol(name.c_str() + pid + 1, nullptr, 10);
    // Signal 0 delivers nothing and only tests whether the process exists; EPERM means that it
    // does, so only ESRCH counts as gone. Zero and negative ids are caught first because kill
    // would take them as process groups.
    return writer <= 0 || (::kill(pid_t(writer), 0) != 0 && errno == ESRCH);
}

void removeStaleTemporaries(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string path = pathInFolder(folder, entry->d_name);
        struct stat status {};
        // lstat keeps a symbolic link from being judged by its target. A failed unlink is ignored
        // and the file stays for a later call.
        if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && isStaleTemporary(entry->d_name, int64_t(status.st_mtim.tv_sec)))
            ::unlink(path.c_str());
    }
    ::closedir(dir);
}
