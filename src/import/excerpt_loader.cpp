// ImportedFile through the import module, loaded on first use: installed beside the program
// (../lib/qelm/modules/ from its folder), or where the build made it.
#include "import/excerpt.h"
#include "import/overview.h"

#include <dlfcn.h>
#include <limits.h>
#include <string>
#include <unistd.h>

namespace {

// Either all five pointers are set and missing is empty, or all are null and missing gives the
// reason. A caller therefore needs to test only the pointer it is about to use.
struct Entries {
    void* (*open)(const char*, int, std::string*) = nullptr;
    void (*read)(void*, int64_t, ImportResult*) = nullptr;
    void (*close)(void*) = nullptr;
    void (*summarise)(const OverviewRequest*, const OverviewMade*, const std::atomic<bool>*, OverviewOutcome*) = nullptr;
    void (*versions)(std::string*) = nullptr;
    std::string missing; // why there are none
};

std::string installedModule()
{
    char exe[PATH_MAX];
    // readlink adds no terminating zero, so the string below is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0)
        return {};
    const std::string program(exe, std::size_t(length));
    // For a program at /opt/q/bin/prog this gives /opt/q/bin/../lib/qelm/modules/qelm-import.so.
    return program.substr(0, program.find_last_of('/')) + "/../lib/qelm/modules/qelm-import.so";
}

// The module's entry points, or why they cannot be had.
Entries loadModule()
{
    Entries entries;
    // The installed copy comes first. A path that is empty or unreadable is passed over, but the
    // first readable one settles the outcome: if it fails to load, the other is not tried.
    for (const std::string& path : {installedModule(), std::string(QELM_IMPORT_MODULE_BUILT)}) {
        if (path.empty() || ::access(path.c_str(), R_OK) != 0)
            continue;
        // RTLD_NOW resolves the module's functions here, so a missing one fails the load instead
        // of a later call; RTLD_LOCAL keeps its symbols out of later libraries' lookups.
        if (void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            entries.open = reinterpret_cast<void* (*)(const char*, int, std::string*)>(::dlsym(module, "qelmOpenImport"));
            entries.read = reinterpret_cast<void (*)(void*, int64_t, ImportResult*)>(::dlsym(module, "qelmReadExcerpt"));
            entries.close = reinterpret_cast<void (*)(void*)>(::dlsym(module, "qelmCloseImport"));
            entries.summarise = reinterpret_cast<decltype(entries.summarise)>(::dlsym(module, "qelmSummarise"));
            entries.versions = reinterpret_cast<decltype(entries.versions)>(::dlsym(module, "qelmLibraryVersions"));
            if (entries.open && entries.read && entries.close && entries.summarise && entries.versions)
                return entries;
        }
        // Drops pointers already found, so a module lacking one entry point counts as having none.
        entries = {};
        entries.missing = std::string("the import module cannot be loaded: ") + ::dlerror();
        return entries;
    }
    entries.missing = "the import module (qelm-import.so) is not installed";
    return entries;
}

const Entries& module()
{
    // Initialised once, even when threads race to the first call. A failure is kept too: a module
    // installed later is not seen until the program restarts.
    static const Entries entries = loadModule();
    return entries;
}

} // namespace

ImportedFile::Opened ImportedFile::open(const std::string& path, int channel)
{
    if (!module().open)
        return {nullptr, module().missing};
    std::string reason;
    void* handle = module().open(path.c_str(), channel, &reason);
    if (!handle)
        return {nullptr, reason};
    // The constructor is private, so make_unique could not call it.
    return {std::unique_ptr<ImportedFile>(new ImportedFile(handle)), {}};
}

// Needs no checks: open() constructs an object only once the module is loaded and the handle is
// not null.
ImportedFile::~ImportedFile() { module().close(handle_); }

ImportResult ImportedFile::excerpt(int64_t start)
{
    ImportResult result;
    module().read(handle_, start, &result);
    return result;
}

ImportResult importExcerpt(const std::string& path, int64_t start)
{
    ImportedFile::Opened opened = ImportedFile::open(path);
    if (!opened.file)
        return {std::nullopt, opened.reason};
    // The result is complete before opened goes out of scope and closes the file.
    return opened.file->excerpt(start);
}

OverviewOutcome summariseFile(const OverviewRequest& request, const OverviewMade& made, const std::atomic<bool>& cancelled)
{
    if (!module().summarise) {
        OverviewOutcome missing;
        missing.reason = module().missing;
        return missing;
    }
    OverviewOutcome outcome;
    module().summarise(&request, &made, &cancelled, &outcome);
    return outcome;
}

// Loads the module if nothing has yet.
std::string importLibraryVersions()
{
    if (!module().versions)
        return module().missing;
    std::string versions;
    module().versions(&versions);
    return versions;
}
