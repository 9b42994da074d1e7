// The operating system's answers (see OSQueries.h).
#include "platform/OSQueries.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "ds/DsMap.h"
#include "host/HostGpuDevice.h"
#include "host/HostSystem.h"
#include "render/Display.h"
#include "vm/ScriptString.h"

namespace {

// The language codes the runtime answers, in the order of its table of
// language ids; a code not here is "--".
const char* const kLanguageCodes[] = {
    "af", "sq", "gsw", "am",  "ar",  "hy",  "as",  "az", "ba", "eu", "be", "bn",  "br",  "bg",  "ku", "chr", "ca",
    "zh", "co", "hr",  "cs",  "da",  "prs", "dv",  "nl", "en", "et", "fo", "fil", "fi",  "fr",  "fy", "gl",  "ka",
    "de", "el", "kl",  "gu",  "ha",  "haw", "he",  "hi", "hu", "is", "ig", "id",  "iu",  "ga",  "xh", "zu",  "it",
    "ja", "kn", "kk",  "kh",  "qut", "rw",  "kok", "ko", "ky", "lo", "lv", "lt",  "dsb", "lb",  "mk", "ms",  "ml",
    "mt", "mi", "arn", "mr",  "moh", "mn",  "ne",  "no", "oc", "or", "ps", "pl",  "pt",  "ff",  "pa", "quz", "ro",
    "rm", "ru", "sah", "smn", "sa",  "nso", "tn",  "si", "sk", "sl", "es", "sw",  "sv",  "syr", "tg", "tzm", "ta",
    "tt", "te", "th",  "bo",  "ti",  "tr",  "tk",  "uk", "ur", "ug", "uz", "vi",  "cy",  "wo",  "ii", "yo",
};

// Languages that share one language id with another code of the table: the
// first code of that id answers for them.
struct Alias {
    const char* locale;
    const char* code;
};
const Alias kAliases[] = {
    {"nb", "no"},   {"nn", "no"},  {"km", "kh"},  {"sr", "hr"}, {"bs", "hr"},
    {"hsb", "dsb"}, {"tl", "fil"}, {"ckb", "ku"}, {"iw", "he"}, {"in", "id"},
};

// The language part of a locale name: the letters before '_', '.' or '@'.
std::string LanguagePart(const std::string& locale)
{
    return locale.substr(0, locale.find_first_of("_.@"));
}

}  // namespace

const char* OS_GetLanguage()
{
    const std::string language = LanguagePart(HostSystem_LocaleName());
    for (const Alias& alias : kAliases) {
        if (language == alias.locale)
            return alias.code;
    }
    for (const char* code : kLanguageCodes) {
        if (language == code)
            return code;
    }
    return "--";
}

char* OS_GetRegion()
{
    const std::string locale = HostSystem_LocaleName();
    const size_t start = locale.find('_');
    std::string region;
    if (start != std::string::npos) {
        const size_t end = locale.find_first_of(".@", start);
        region = locale.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    }
    // A country code has at most 10 characters.
    if (region.size() > 10)
        region.clear();
    return VM_StrDup(region.c_str());
}

double OS_GetVersion()
{
    const std::string release = HostSystem_Release();
    int major = 0;
    int minor = 0;
    if (sscanf(release.c_str(), "%d.%d", &major, &minor) != 2 || major < 0 || minor < 0 || minor > 65535)
        return -1.0;
    return static_cast<double>(major) * 65536.0 + minor;
}

char* OS_GetMachineId()
{
    const std::string id = HostSystem_MachineId();
    return VM_StrDup(id.empty() ? "NOT SUPPORTED" : id.c_str());
}

bool OS_IsNetworkConnected()
{
    return HostSystem_NetworkUp();
}

int32_t OS_GetInfo()
{
    // OpenGL names the renderer and its version but none of the adapter's
    // numbers: those are 0.
    const char* adapter = GR_D3D_Device != nullptr ? HostGpu_GetAdapterDescription(GR_D3D_Device) : "";
    return DsMap_CreateWithEntries(
        8, "video_adapter_description", 0.0, adapter, "video_adapter_vendorid", 0.0, static_cast<const char*>(nullptr),
        "video_adapter_deviceid", 0.0, static_cast<const char*>(nullptr), "video_adapter_subsysid", 0.0,
        static_cast<const char*>(nullptr), "video_adapter_revision", 0.0, static_cast<const char*>(nullptr),
        "video_adapter_dedicatedvideomemory", 0.0, static_cast<const char*>(nullptr),
        "video_adapter_dedicatedsystemmemory", 0.0, static_cast<const char*>(nullptr),
        "video_adapter_sharedsystemmemory", 0.0, static_cast<const char*>(nullptr));
}
