// Preloaded into korvel in place of the C library's execl: writes what the
// console's menu program would have been started with into the file named by
// KORVEL_TEST_MENU_FILE, then fails as a missing program does.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

extern "C" int execl(char const* path, char const* arg, ...)
{
  FILE* file = fopen(getenv("KORVEL_TEST_MENU_FILE"), "w");
  if (file) {
    fprintf(file, "path %s\n", path);
    va_list more;
    va_start(more, arg);
    for (char const* argument = arg; argument; argument = va_arg(more, char const*))
      fprintf(file, "argument %s\n", argument);
    va_end(more);
    for (char** variable = environ; *variable; variable++)
      fprintf(file, "environment %s\n", *variable);
    fclose(file);
  }
  errno = ENOENT;
  return -1;
}
