// host_paths: how a DOS path finds its file on the host, as functions of the path, the drives
// and what the host answers, with no state of the machine. The machine's file services
// (disk.h) resolve every path through them, and quizzel-door, which starts the door, maps the
// door's DOS paths with them, so that both find the same file by the same rules.
//
//   host look-ups ... HostLookup: stat and a directory listing, replaceable by the caller
//   names ........... a component found without regard to case, an exact match winning
//   drives .......... DriveTable: each letter's host directory and current directory
//   DOS paths ....... parse_dos_path (drive, `.` and `..`), walk_host_path (each component
//                     looked up in turn below its drive's directory)
//
// The rules. Both `\` and `/` separate components; a path is cut at its first 0 byte. `X:`
// names a drive; without one a path lies on the default drive. A path that does not start
// with a separator (after its drive) is relative to that drive's current directory. `.` is
// skipped and `..` takes the component before it away, stopping at the drive's root, so no
// path leaves its drive. A component is the host entry of that name when one exists, else the
// first entry in byte order that differs from it only in case (as stat finds it, so through a
// link); a missing one keeps the name as given.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

struct stat;

namespace pc {

// ---- Host look-ups ----------------------------------------------------------------

// The host calls a look-up makes; each behaves as the POSIX call of the same name.
struct HostLookup {
    int (*stat)(const char* path, struct stat* info);
    // Lists the names in a directory (without . and ..) into `names`, separated by 0 bytes;
    // answers 0 or -1 with errno set.
    int (*list_dir)(const char* path, std::string* names);
};
// stat(2) and list_dir_names.
HostLookup posix_lookup();
// The listing of HostLookup::list_dir by opendir and readdir.
int list_dir_names(const char* path, std::string* names);

// ---- Names ------------------------------------------------------------------------

// Equal but for the case of ASCII letters.
bool same_ignoring_case(std::string_view a, std::string_view b);
// dir + "/" + name, with one slash.
std::string host_join(const std::string& dir, const std::string& name);
// The names in a host directory (without . and ..), in byte order; ok false when it cannot
// be read.
std::vector<std::string> list_host_dir(const HostLookup& host, const std::string& dir, bool& ok);
// The host name of `name` in `dir`: the exact name when stat finds it, else the first (in
// byte order) that differs only in case and that stat finds. "" when none; `info` is what
// stat found.
std::string find_host_name(const HostLookup& host, const std::string& dir, const std::string& name, struct stat& info);

// ---- Drives -----------------------------------------------------------------------

constexpr int DRIVE_COUNT = 26;
constexpr int DRIVE_C = 2;  // the default drive, and the host's root when nothing sets it

// The drives as a program sees them. Indexes count from 0 = A:.
struct DriveTable {
    std::array<std::string, DRIVE_COUNT> roots;             // host directory; "" when no such drive
    std::array<std::vector<std::string>, DRIVE_COUNT> cwd;  // current directory, components as on the host
    int default_drive = DRIVE_C;
    bool exists(int drive) const;
};
// The host directory of each drive's setting (PC_DRIVE_A .. PC_DRIVE_Z; "" when unset).
using DriveSettings = std::array<std::string, DRIVE_COUNT>;

// The drives of a program started in the host directory `host_cwd`: each root is its
// setting made absolute (links resolved, no trailing slash), C: the host's root when unset.
// Each drive's current directory is `host_cwd` when that lies under its root, its root
// otherwise; the default drive is the one whose root holds `host_cwd` most closely (C: when
// none does, or when `host_cwd` is ""). Reads the host (realpath) and nothing else.
DriveTable make_drive_table(const DriveSettings& settings, const std::string& host_cwd);
// `path` made absolute against the host's working directory, links resolved where it exists.
std::string absolute_host(const std::string& path);

// ---- DOS paths --------------------------------------------------------------------

// A DOS path taken apart: the drive and the components after `.` and `..` are applied.
struct DosPath {
    int drive = DRIVE_C;
    bool drive_named = false;     // the path starts with its drive ("D:...")
    bool bare_drive = false;      // "D:" and nothing else
    bool ends_with_name = false;  // the last component is a name, not a separator, `.` or `..`
    std::vector<std::string> parts;
};
// Takes a path apart against the drives' current directories. False when its drive does not
// exist (out.drive and out.bare_drive still say which it named).
bool parse_dos_path(const DriveTable& drives, std::string_view path, DosPath& out);

// Where the components of a path lie below a drive's host directory.
struct HostWalk {
    std::string host;                // host path: the components found by their host names,
                                     // then the rest as given
    std::vector<std::string> found;  // host names of the leading components that exist
    bool reached_last = false;       // every component before the last exists and is a directory
    bool exists = false;             // ... and the last exists (for no components: the root)
    bool directory = false;          // ... and is a directory
    std::string missing_dir;         // the first host directory on the way that is missing ("" none)
};
// Looks the components up one after another below `root`; nothing is looked up below a
// component that is missing or is not a directory.
HostWalk walk_host_path(const HostLookup& host, const std::string& root, const std::vector<std::string>& parts);

}  // namespace pc
