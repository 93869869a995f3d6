// host_paths: DOS paths on host directories.
//
//   host look-ups ... the POSIX calls behind HostLookup
//   names ........... compared without regard to case, found in a directory
//   drives .......... roots and current directories from the settings and the host's directory
//   DOS paths ....... taken apart, then walked on the host
#include "pc/host_paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>

namespace pc {

namespace {

int host_stat(const char* path, struct stat* info) { return ::stat(path, info); }

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The path as DOS takes it: up to its first 0 byte (ASCIIZ names).
std::string_view asciiz(std::string_view path)
{
    std::size_t nul = path.find('\0');
    return nul == std::string_view::npos ? path : path.substr(0, nul);
}

// Components of `path` below `root`, when it lies there.
bool components_under(const std::string& root, const std::string& path, std::vector<std::string>& parts)
{
    std::string rest;
    if (root == "/") {
        rest = path;
    } else if (path == root) {
        rest.clear();
    } else if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/') {
        rest = path.substr(root.size());
    } else {
        return false;
    }
    parts.clear();
    std::size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && rest[i] == '/') ++i;
        std::size_t start = i;
        while (i < rest.size() && rest[i] != '/') ++i;
        if (i > start) parts.push_back(rest.substr(start, i - start));
    }
    return true;
}

// Each drive whose root holds host_cwd starts there; the closest such root is the default.
void place_current_directories(const std::string& host_cwd, DriveTable& table)
{
    std::size_t best = 0;
    bool matched = false;
    for (int i = 0; i < DRIVE_COUNT; ++i) {
        const std::string& root = table.roots[static_cast<std::size_t>(i)];
        if (root.empty()) continue;
        std::vector<std::string> parts;
        if (!components_under(root, host_cwd, parts)) continue;
        table.cwd[static_cast<std::size_t>(i)] = parts;
        std::size_t depth = root == "/" ? 0 : root.size();
        if (!matched || depth > best) {
            best = depth;
            table.default_drive = i;
            matched = true;
        }
    }
}

// Appends the components of `rest` to `parts`, applying `.` and `..` (the root's parent is
// the root).
void add_components(std::string_view rest, std::vector<std::string>& parts)
{
    std::size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && is_separator(rest[i])) ++i;
        std::size_t start = i;
        while (i < rest.size() && !is_separator(rest[i])) ++i;
        std::string_view part = rest.substr(start, i - start);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.emplace_back(part);
    }
}

// The path ends with a name: neither a separator nor `.` or `..`.
bool ends_with_name(std::string_view rest)
{
    if (rest.empty() || is_separator(rest.back())) return false;
    std::size_t cut = rest.find_last_of("\\/");
    std::string_view last = cut == std::string_view::npos ? rest : rest.substr(cut + 1);
    return last != "." && last != "..";
}

}  // namespace

// ---- Host look-ups ----------------------------------------------------------------

HostLookup posix_lookup() { return {host_stat, list_dir_names}; }

int list_dir_names(const char* path, std::string* names)
{
    DIR* dir = opendir(path);
    if (!dir) return -1;
    names->clear();
    while (dirent* entry = readdir(dir)) {
        std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        names->append(name);
        names->push_back('\0');
    }
    closedir(dir);
    return 0;
}

// ---- Names ------------------------------------------------------------------------

bool same_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string host_join(const std::string& dir, const std::string& name)
{
    if (dir.empty() || dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

std::vector<std::string> list_host_dir(const HostLookup& host, const std::string& dir, bool& ok)
{
    std::string packed;
    std::vector<std::string> names;
    ok = host.list_dir(dir.c_str(), &packed) == 0;
    if (!ok) return names;
    std::size_t start = 0;
    for (std::size_t i = 0; i < packed.size(); ++i) {
        if (packed[i] != '\0') continue;
        names.push_back(packed.substr(start, i - start));
        start = i + 1;
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string find_host_name(const HostLookup& host, const std::string& dir, const std::string& name, struct stat& info)
{
    if (host.stat(host_join(dir, name).c_str(), &info) == 0) return name;
    bool ok = false;
    for (const std::string& candidate : list_host_dir(host, dir, ok)) {
        if (same_ignoring_case(candidate, name) && host.stat(host_join(dir, candidate).c_str(), &info) == 0)
            return candidate;
    }
    return {};
}

// ---- Drives -----------------------------------------------------------------------

bool DriveTable::exists(int drive) const
{
    return drive >= 0 && drive < DRIVE_COUNT && !roots[static_cast<std::size_t>(drive)].empty();
}

std::string absolute_host(const std::string& path)
{
    char buffer[PATH_MAX];
    if (realpath(path.c_str(), buffer)) return buffer;
    if (!path.empty() && path.front() == '/') return path;
    if (getcwd(buffer, sizeof buffer)) return host_join(buffer, path);
    return path;
}

DriveTable make_drive_table(const DriveSettings& settings, const std::string& host_cwd)
{
    DriveTable table;
    // The start directory is most often a drive's own (the node's N:): its links are then
    // resolved once, not once for each.
    std::string cwd;
    for (std::size_t i = 0; i < settings.size(); ++i) {
        if (settings[i].empty()) continue;
        std::string& root = table.roots[i];
        root = absolute_host(settings[i]);
        if (cwd.empty() && settings[i] == host_cwd) cwd = root;
        while (root.size() > 1 && root.back() == '/') root.pop_back();
    }
    if (table.roots[DRIVE_C].empty()) table.roots[DRIVE_C].assign(1, '/');
    if (!host_cwd.empty()) place_current_directories(cwd.empty() ? absolute_host(host_cwd) : cwd, table);
    return table;
}

// ---- DOS paths --------------------------------------------------------------------

bool parse_dos_path(const DriveTable& drives, std::string_view path, DosPath& out)
{
    path = asciiz(path);
    out = DosPath{};
    out.drive = drives.default_drive;
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
        out.drive = std::toupper(static_cast<unsigned char>(path[0])) - 'A';
        out.drive_named = true;
        path.remove_prefix(2);
        out.bare_drive = path.empty();
    }
    if (!drives.exists(out.drive)) return false;
    if (path.empty() || !is_separator(path.front())) out.parts = drives.cwd[static_cast<std::size_t>(out.drive)];
    add_components(path, out.parts);
    out.ends_with_name = ends_with_name(path);
    return true;
}

HostWalk walk_host_path(const HostLookup& host, const std::string& root, const std::vector<std::string>& parts)
{
    HostWalk walk;
    walk.host = root;
    struct stat info {};
    if (parts.empty()) {
        walk.reached_last = true;
        walk.exists = host.stat(root.c_str(), &info) == 0;
        walk.directory = walk.exists && S_ISDIR(info.st_mode);
        return walk;
    }
    bool missing = false;     // a component was not found: the rest are names as given
    bool under_file = false;  // the component before is a file: nothing lies below it
    for (std::size_t i = 0; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        bool looked = !missing && !under_file;
        if (last) walk.reached_last = looked;
        std::string name = looked ? find_host_name(host, walk.host, parts[i], info) : std::string();
        if (name.empty()) {
            if (!missing && !last) walk.missing_dir = host_join(walk.host, parts[i]);
            missing = true;
            walk.host = host_join(walk.host, parts[i]);
            continue;
        }
        walk.host = host_join(walk.host, name);
        walk.found.push_back(name);
        if (last) {
            walk.exists = true;
            walk.directory = S_ISDIR(info.st_mode);
        } else {
            under_file = !S_ISDIR(info.st_mode);
        }
    }
    return walk;
}

}  // namespace pc
