// The atlas text: pages separated by blank lines. A page starts with its
// image's file name and "key: value" lines (size, format, filter, repeat);
// then each region is a name line followed by its indented "key: value"
// lines (rotate, xy, size, orig, offset, index).
#include "skeleton/SkAtlas.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Turns atlas text into pages and regions in two passes: the text is cut into trimmed lines that
// remember their indentation, then a loop walks them while tracking the current page, the current
// region and whether the page's header is still open. Field lines fill the current page or region,
// and a region is checked and given its texture coordinates once the next name or a blank line
// ends it. The first error stops the reading, and the half-built atlas is disposed through its own
// hooks. Atlases can also be put together by hand with the add functions, which skip all these
// checks.
struct Line {
    std::string_view text;
    bool indented = false;
};

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // The carriage return is dropped too, so text with Windows line endings reads the same and its
    // empty lines still count as blank.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Splits "key: v1, v2, ..." into the key and up to four values; false when
// the line has no colon.
bool SplitField(std::string_view line, std::string_view* key, std::vector<std::string_view>* values)
{
    size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return false;
    *key = Trim(line.substr(0, colon));
    values->clear();
    std::string_view rest = line.substr(colon + 1);
    while (true) {
        size_t comma = rest.find(',');
        // With no comma left, the substring runs to the end of the line. A value is pushed even
        // when nothing follows the colon, so callers may read v[0] without checking the size.
        // "size: 64, 32" gives "64" and "32".
        values->push_back(Trim(rest.substr(0, comma)));
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    return true;
}

bool ParseInt(std::string_view s, int* out)
{
    // strtol needs a terminated string, which a view into the text is not. An empty value has to
    // be refused first, since strtol would leave end on the terminator and it would pass as 0.
    std::string text(s);
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // The whole value must be a number, so "12px" fails. The range of a million either way also
    // keeps sums such as x plus width far from int overflow.
    if (errno != 0 || *end != '\0' || v < -1000000 || v > 1000000)
        return false;
    *out = static_cast<int>(v);
    return true;
}

bool ParseFilter(std::string_view s, SkAtlasFilter* out)
{
    static const struct {
        const char* name;
        SkAtlasFilter filter;
    } kFilters[] = {
        {"Nearest", SkAtlasFilter::Nearest},
        {"Linear", SkAtlasFilter::Linear},
        {"MipMap", SkAtlasFilter::MipMap},
        {"MipMapNearestNearest", SkAtlasFilter::MipMapNearestNearest},
        {"MipMapLinearNearest", SkAtlasFilter::MipMapLinearNearest},
        {"MipMapNearestLinear", SkAtlasFilter::MipMapNearestLinear},
        {"MipMapLinearLinear", SkAtlasFilter::MipMapLinearLinear},
    };
    for (const auto& f : kFilters) {
        if (s == f.name) {
            *out = f.filter;
            return true;
        }
    }
    return false;
}

// A page name becomes a file name under the skeleton's folder: it must stay
// there.
bool IsSafePageName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
        return false;
    // Two dots are refused anywhere in the name, so "a..b.png" fails as well.
    if (name.find("..") != std::string_view::npos)
        return false;
    // The text is read by length and may hold a null character, but the create hook gets the path
    // as a C string, which would stop there and no longer match the page's stored name.
    return name.find('\0') == std::string_view::npos;
}

struct AtlasReader {
    SkAtlas* atlas = nullptr;
    std::string error;
    // Counted from 1 and set by Read for each line before anything can fail on it.
    int lineNumber = 0;

    bool Fail(const std::string& what)
    {
        error = "atlas line " + std::to_string(lineNumber) + ": " + what;
        return false;
    }

    bool PageField(SkAtlasPage* page, std::string_view key, const std::vector<std::string_view>& v)
    {
        if (key == "size") {
            // The numbers are stored before their sign is checked; a refused value does not
            // outlive the call, because a failed read disposes the whole atlas. Without a size
            // line both stay 0, meaning not yet known.
            if (v.size() != 2 || !ParseInt(v[0], &page->width) || !ParseInt(v[1], &page->height) || page->width < 0 ||
                page->height < 0)
                return Fail("bad page size");
        } else if (key == "format") {
            page->format = std::string(v[0]);
        } else if (key == "filter") {
            if (v.size() != 2 || !ParseFilter(v[0], &page->minFilter) || !ParseFilter(v[1], &page->magFilter))
                return Fail("bad page filter");
        } else if (key == "repeat") {
            if (v.size() != 1)
                return Fail("bad page repeat");
            // An axis that is not named keeps its clamping default, so "none" is accepted and
            // changes nothing.
            if (v[0] == "x" || v[0] == "xy")
                page->uWrap = SkAtlasWrap::Repeat;
            if (v[0] == "y" || v[0] == "xy")
                page->vWrap = SkAtlasWrap::Repeat;
            if (v[0] != "x" && v[0] != "y" && v[0] != "xy" && v[0] != "none")
                return Fail("bad page repeat");
        } else {
            return Fail("unknown page field '" + std::string(key) + "'");
        }
        return true;
    }

    bool Pair(const std::vector<std::string_view>& v, int* a, int* b)
    {
        return v.size() == 2 && ParseInt(v[0], a) && ParseInt(v[1], b);
    }

    bool RegionField(SkAtlasRegion* region, std::string_view key, const std::vector<std::string_view>& v)
    {
        bool ok = true;
        if (key == "rotate") {
            // Only unturned and quarter-turned regions are accepted; any other angle, such as 180,
            // fails the read.
            if (v.size() != 1)
                ok = false;
            else if (v[0] == "true" || v[0] == "90")
                region->rotate = true;
            else if (v[0] == "false" || v[0] == "0")
                region->rotate = false;
            else
                ok = false;
        } else if (key == "xy") {
            ok = Pair(v, &region->x, &region->y) && region->x >= 0 && region->y >= 0;
        } else if (key == "size") {
            ok = Pair(v, &region->width, &region->height) && region->width >= 0 && region->height >= 0;
        } else if (key == "orig") {
            ok = Pair(v, &region->originalWidth, &region->originalHeight) && region->originalWidth >= 0 &&
                 region->originalHeight >= 0;
        } else if (key == "offset") {
            ok = Pair(v, &region->offsetX, &region->offsetY) && region->offsetX >= 0 && region->offsetY >= 0;
        } else if (key == "index") {
            ok = v.size() == 1 && ParseInt(v[0], &region->index) && region->index >= -1;
        } else {
            return Fail("unknown region field '" + std::string(key) + "'");
        }
        return ok ? true : Fail("bad region " + std::string(key));
    }

    // Texture coordinates once the page's size is known, and the checks that
    // the region lies within the page and its trim within its original.
    bool FinishRegion(SkAtlasRegion* region)
    {
        const SkAtlasPage* page = region->page;
        // Width and height describe the region as drawn, so a turned one swaps them in the page:
        // 30 x 50 with rotate set covers 50 x 30 pixels there.
        int packedW = region->rotate ? region->height : region->width;
        int packedH = region->rotate ? region->width : region->height;
        // A page whose size neither the header nor the create hook supplied skips the bounds
        // check, and its regions keep texture coordinates of 0.
        if (page->width > 0 && page->height > 0) {
            if (region->x + packedW > page->width || region->y + packedH > page->height)
                return Fail("region '" + region->name + "' lies outside its page");
            region->u = float(region->x) / float(page->width);
            region->v = float(region->y) / float(page->height);
            // For a packed width of 50 at x 10 in a page 100 wide, u is 0.1 and u2 is 0.6.
            region->u2 = float(region->x + packedW) / float(page->width);
            region->v2 = float(region->y + packedH) / float(page->height);
        }
        // Without an orig line the region counts as untrimmed. This must come before the check
        // below, which would otherwise refuse every region that has a size; it also means a
        // nonzero offset needs an orig line.
        if (region->originalWidth == 0 && region->originalHeight == 0) {
            region->originalWidth = region->width;
            region->originalHeight = region->height;
        }
        if (region->offsetX + region->width > region->originalWidth ||
            region->offsetY + region->height > region->originalHeight)
            return Fail("region '" + region->name + "' is larger than its original size");
        return true;
    }

    bool Read(std::string_view text, const char* folder)
    {
        std::vector<Line> lines;
        while (!text.empty()) {
            size_t nl = text.find('\n');
            std::string_view raw = text.substr(0, nl);
            // Indentation is taken from the raw line, since trimming removes it.
            lines.push_back({Trim(raw), !raw.empty() && (raw[0] == ' ' || raw[0] == '\t')});
            if (nl == std::string_view::npos)
                break;
            text.remove_prefix(nl + 1);
        }
        SkAtlasPage* page = nullptr;
        SkAtlasRegion* region = nullptr;
        bool pageOpen = false;  // page header lines still expected
        std::string_view key;
        std::vector<std::string_view> values;
        // Runs one step past the last line and treats that step as blank, so the last region and
        // page are closed even when the text does not end in an empty line.
        for (size_t i = 0; i <= lines.size(); i++) {
            lineNumber = int(i) + 1;
            bool blank = i == lines.size() || lines[i].text.empty();
            // A page's header is over at its first region or its end: its
            // texture is made then, so its regions see its size.
            if (page && pageOpen &&
                (blank || (!lines[i].indented && lines[i].text.find(':') == std::string_view::npos))) {
                pageOpen = false;
                // Runs before the line is handled further, so the hook may fill in the page's
                // width and height in time for the first region's check.
                if (atlas->hooks.create)
                    atlas->hooks.create(page, (std::string(folder ? folder : "") + page->name).c_str());
            }
            if (blank) {
                // An error found here carries the number of the line that ended the region, not
                // that of its name.
                if (region && !FinishRegion(region))
                    return false;
                // With both cleared, the next line that is not blank must name a page, and extra
                // blank lines do nothing.
                region = nullptr;
                page = nullptr;
                continue;
            }
            std::string_view line = lines[i].text;
            if (!page) {
                if (!IsSafePageName(line))
                    return Fail("page name '" + std::string(line) + "' is not a plain file name");
                page = SkAtlas_AddPage(atlas, line);
                pageOpen = true;
                continue;
            }
            bool field = SplitField(line, &key, &values);
            if (pageOpen) {
                if (!PageField(page, key, values))
                    return false;
                continue;
            }
            // After the header, only an indented line with a colon is a field. Anything else
            // starts a new region, so an unindented "size: 4, 4" here would become a region's
            // name.
            if (field && lines[i].indented) {
                if (!region)
                    return Fail("region field outside a region");
                if (!RegionField(region, key, values))
                    return false;
                continue;
            }
            if (region && !FinishRegion(region))
                return false;
            region = SkAtlas_AddRegion(atlas, page, line);
        }
        return true;
    }
};

}  // namespace

SkAtlas* SkAtlas_Create(const char* text, size_t length, const char* folder, std::string* error, SkPageHooks hooks)
{
    SkAtlas* atlas = SkAtlas_CreateEmpty(hooks);
    AtlasReader reader;
    reader.atlas = atlas;
    // Text of length 0 is not an error: it gives an atlas without pages. Only a null pointer is
    // refused.
    if (!text || !reader.Read(std::string_view(text, length), folder)) {
        if (error)
            *error = text ? reader.error : "no atlas text";
        SkAtlas_Dispose(atlas);
        return nullptr;
    }
    return atlas;
}

SkAtlas* SkAtlas_CreateEmpty(SkPageHooks hooks)
{
    SkAtlas* atlas = new SkAtlas();
    atlas->hooks = hooks;
    return atlas;
}

SkAtlasPage* SkAtlas_AddPage(SkAtlas* atlas, std::string_view name)
{
    // Each page has its own allocation, so the pointer returned here and those held by regions
    // stay valid while the vector grows.
    atlas->pages.push_back(std::make_unique<SkAtlasPage>());
    atlas->pages.back()->name = std::string(name);
    return atlas->pages.back().get();
}

SkAtlasRegion* SkAtlas_AddRegion(SkAtlas* atlas, SkAtlasPage* page, std::string_view name)
{
    atlas->regions.push_back(std::make_unique<SkAtlasRegion>());
    SkAtlasRegion* region = atlas->regions.back().get();
    region->name = std::string(name);
    region->page = page;
    return region;
}

SkAtlasRegion* SkAtlas_FindRegion(const SkAtlas* atlas, std::string_view name)
{
    for (const auto& region : atlas->regions)
        if (region->name == name)
            return region.get();
    return nullptr;
}

void SkAtlas_Dispose(SkAtlas* atlas)
{
    if (!atlas)
        return;
    // The hook sees each page before it is freed. It is also called for pages the create hook
    // never got, such as one added by hand or one whose header failed, so it must cope with a
    // texture of -1.
    if (atlas->hooks.dispose)
        for (const auto& page : atlas->pages)
            atlas->hooks.dispose(page.get());
    delete atlas;
}
