#pragma once
#include <ctime>
#include <string>

// What differs between the systems korvel runs on; the rest of the platform
// asks here and never knows which one it is.
namespace platform {

// Where a setting's text comes from: the environment in play, given texts in
// tests and fuzzing. Null for a variable that is not set.
typedef char const* (*Lookup)(char const* name);

// Readies the process before the settings are read. Windows has no launcher
// to do it: standard output reaches the console korvel was started from, the
// folder it was started in becomes the start folder and its own folder, where
// Data/ is, the working one. Returns the line that refuses to go on, or "".
std::string settle_process();

// Whether a path names the same file wherever the program stands.
bool absolute_path(char const* path);

// A path as the player means it who started korvel in folder `start` (an
// absolute path).
std::string from_start(char const* path, char const* start);

// Sets a variable of the environment, or removes it (a null value).
void set_variable(char const* name, char const* value);

// The folder F12 saves into when KORVEL_SHOTS is unset; empty where there is none.
std::string default_shots_folder(Lookup lookup);

// Makes the folder and the ones above it, as `mkdir -p` does; errno says why not.
bool make_folders(std::string const& folder);

// Creates a file that must not exist yet and opens it for writing bytes: a
// descriptor, or -1 with errno set.
int create_new_file(char const* path);

// The local time of a moment.
tm local_time(time_t moment);

// Hands the process to the console's menu program, where there is one;
// returns where there is none.
void hand_over_to_menu();

}
