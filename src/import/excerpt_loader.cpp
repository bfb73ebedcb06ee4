// importExcerpt() through the import module, loaded on first use: installed beside the program
// (../lib/qelm/ from its folder), or where the build made it.
#include "import/excerpt.h"

#include <dlfcn.h>
#include <limits.h>
#include <string>
#include <unistd.h>

namespace {

using Entry = void (*)(const char*, int64_t, ImportResult*);

std::string installedModule()
{
    char exe[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0)
        return {};
    const std::string program(exe, std::size_t(length));
    return program.substr(0, program.find_last_of('/')) + "/../lib/qelm/qelm-import.so";
}

// The entry point, or null with the loader's reason.
Entry loadModule(std::string& reason)
{
    for (const std::string& path : {installedModule(), std::string(QELM_IMPORT_MODULE_BUILT)}) {
        if (path.empty() || ::access(path.c_str(), R_OK) != 0)
            continue;
        if (void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            if (auto entry = reinterpret_cast<Entry>(::dlsym(module, "qelmImportExcerpt")))
                return entry;
        }
        reason = std::string("the import module cannot be loaded: ") + ::dlerror();
        return nullptr;
    }
    reason = "the import module (qelm-import.so) is not installed";
    return nullptr;
}

} // namespace

ImportResult importExcerpt(const std::string& path, int64_t start)
{
    static std::string missing;
    static const Entry entry = loadModule(missing);
    ImportResult result;
    if (!entry)
        result.reason = missing;
    else
        entry(path.c_str(), start, &result);
    return result;
}
