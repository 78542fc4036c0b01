/*
 * Settles paths, environment variables, folders and files through POSIX calls. A relative path is
 * joined to the start folder as plain text, and the shots folder is worked out from variables
 * first, the password database last. Folder and file failures come back through errno.
 */
#include "platform/system.h"
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

static const mode_t FOLDER_MODE = 0700, FILE_MODE = 0644;
static char const* const PLATFORM_MENU_DIR = "/usr/gp2x";
static char const* const PLATFORM_MENU = "/usr/gp2x/gp2xmenu";

// A launcher (the installed command, the port's, ./play) has readied it.
std::string settle_process()
{
  return "";
}

bool absolute_path(char const* path)
{
  return path[0] == '/';
}

std::string from_start(char const* path, char const* start)
{
  return absolute_path(path) ? path : std::string(start) + "/" + path;
}

void set_variable(char const* name, char const* value)
{
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

static std::string home(Lookup lookup)
{
  char const* given = lookup("HOME");
  if (given && *given)
    return given;
  passwd const* user = getpwuid(getuid());
  return user ? user->pw_dir : "";
}

// The user's data folder, as the desktop's conventions place it.
std::string default_shots_folder(Lookup lookup)
{
  char const* data = lookup("XDG_DATA_HOME");
  if (data && data[0] == '/')
    return std::string(data) + "/korvel/screenshots";
  std::string user = home(lookup);
  return user.empty() ? "" : user + "/.local/share/korvel/screenshots";
}

bool make_folders(std::string const& folder)
{
  // Each prefix is made in turn, the search starting at 1 to pass over a leading slash: "/a/b"
  // makes "/a", then "/a/b" once no slash is left.
  for (size_t slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1)) {
    std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), FOLDER_MODE) != 0 && errno != EEXIST)
      return false;
    if (slash == std::string::npos)
      break;
  }
  struct stat found;
  if (stat(folder.c_str(), &found) != 0)
    return false;
  // A plain file of that name gets through stat without an error, so errno is set here for the
  // refusal.
  errno = ENOTDIR;
  return S_ISDIR(found.st_mode);
}

int create_new_file(char const* path)
{
  return open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, FILE_MODE);
}

tm local_time(time_t moment)
{
  tm local;
  localtime_r(&moment, &local);
  return local;
}

void hand_over_to_menu()
{
  if (chdir(PLATFORM_MENU_DIR) != 0) {
    // the replacement is tried all the same
  }
  // Comes back only when the menu could not be started.
  execl(PLATFORM_MENU, PLATFORM_MENU, (char*)0);
}

}
