// The maintainers' documents against the tree: every command a page gives
// and every file or folder of the repository it names is there, and what a
// page runs as a command can be run. The players' words are held to the
// program in test_documents.cpp and test_controls.cpp.
#include <gtest/gtest.h>
#include <filesystem>
#include <fnmatch.h>
#include <regex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include "support.h"

namespace fs = std::filesystem;

namespace {

struct Named {
  std::string path;
  bool run;   // given as a command
};

// The top folder's own folders: what a path a page names starts with. The
// build's are no part of the tree.
std::set<std::string> tree_folders(std::string const& top)
{
  std::set<std::string> folders;
  for (fs::directory_entry const& entry : fs::directory_iterator(top)) {
    std::string name = entry.path().filename().string();
    if (entry.is_directory() && name != ".git" && name.compare(0, 5, "build") != 0 && name != "dist")
      folders.insert(name);
  }
  return folders;
}

// A word that stands for something the reader picks (NAME, PAD), and all
// after it, is no part of the path.
std::string without_placeholder(std::string const& path)
{
  static const std::regex placeholder("(^|/)[A-Z][A-Z0-9_]*(/|$)");
  std::smatch found;
  if (!std::regex_search(path, found, placeholder))
    return path;
  return path.substr(0, size_t(found.position(0)) + (found[1].length() ? 1 : 0));
}

std::string trimmed_path(std::string path)
{
  while (!path.empty() && std::string(".,:;").find(path.back()) != std::string::npos)
    path.pop_back();
  return without_placeholder(path);
}

// The paths a line of a command names, the first word of each command the
// line runs marked as run. Assignments before a command are not commands.
void commands_of(std::string const& line, std::set<std::string> const& folders, std::vector<Named>& named)
{
  std::istringstream words(line);
  std::string word;
  bool first = true;
  while (words >> word) {
    if (word == "$" || word == "sudo" || word == "exec" || word == "time" || word == "(") {
      continue;
    }
    if (first && std::regex_match(word, std::regex("[A-Za-z_][A-Za-z0-9_]*=.*")))
      continue;
    if (word == "&&" || word == "||" || word == ";" || word == "|") {
      first = true;
      continue;
    }
    std::string path = trimmed_path(word);
    std::string top = path.substr(0, path.find('/'));
    bool ours = path.compare(0, 2, "./") == 0 || (path.find('/') != std::string::npos && folders.count(top));
    if (ours)
      named.push_back({path, first});
    first = false;
  }
}

// Every path a page names: in its commands (code spans and code blocks), in
// its prose, and as the target of its links, each as from the top folder.
std::vector<Named> named_in(std::string const& text, std::string const& page_folder,
                            std::set<std::string> const& folders)
{
  std::vector<Named> named;
  std::vector<std::string> code, spans;
  std::string prose;
  std::istringstream lines(text);
  std::string line;
  bool fenced = false, shell = false;
  while (std::getline(lines, line)) {
    if (line.compare(0, 3, "```") == 0) {
      fenced = !fenced;
      shell = line == "```sh";
      continue;
    }
    // A shell block's lines are commands; another block's are text.
    if (fenced && shell) {
      code.push_back(line.substr(0, line.find(" #")));
      continue;
    }
    static const std::regex span("`([^`]+)`");
    for (std::sregex_iterator at(line.begin(), line.end(), span), end; at != end; ++at) {
      std::string inside = (*at)[1].str();
      (inside.find(' ') == std::string::npos ? spans : code).push_back(inside);
    }
    prose += std::regex_replace(line, span, " ") + "\n";
  }
  for (std::string const& command : code)
    commands_of(command, folders, named);
  // A span that is one path is its name, unless it names a program.
  for (std::string const& span : spans) {
    if (span.find(' ') != std::string::npos)
      continue;
    std::vector<Named> one;
    commands_of(span, folders, one);
    if (!one.empty() && fs::path(one[0].path).has_extension())
      one[0].run = false;
    named.insert(named.end(), one.begin(), one.end());
  }

  static const std::regex word("(^|[\\s(\\[\"'])((\\./)?[A-Za-z0-9_.-]+/[A-Za-z0-9_.*/-]*)");
  for (std::sregex_iterator at(prose.begin(), prose.end(), word), end; at != end; ++at) {
    std::string path = trimmed_path((*at)[2].str());
    if (folders.count(path.substr(0, path.find('/'))))
      named.push_back({path, false});
  }

  static const std::regex link("\\]\\(([^)#\\s]+)[^)]*\\)");
  for (std::sregex_iterator at(text.begin(), text.end(), link), end; at != end; ++at) {
    std::string target = (*at)[1].str();
    if (target.find("://") == std::string::npos && target.compare(0, 7, "mailto:") != 0)
      named.push_back({(fs::path(page_folder) / target).lexically_normal().string(), false});
  }
  return named;
}

// The patterns of the files the build and the release write, from
// .gitignore: a page may name those before they are there.
std::vector<std::string> written_patterns(std::string const& top)
{
  std::vector<std::string> patterns;
  std::istringstream lines(read_file(top + "/.gitignore"));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#')
      continue;
    while (!line.empty() && line.back() == '/')
      line.pop_back();
    patterns.push_back(line[0] == '/' ? line.substr(1) : line);
  }
  return patterns;
}

bool written(std::string path, std::vector<std::string> const& patterns)
{
  if (path.compare(0, 2, "./") == 0)
    path = path.substr(2);
  for (std::string const& pattern : patterns)
    for (size_t end = path.find('/'); ; end = path.find('/', end + 1)) {
      if (fnmatch(pattern.c_str(), path.substr(0, end).c_str(), 0) == 0)
        return true;
      if (end == std::string::npos)
        break;
    }
  return false;
}

// Whether a path with * in its last parts names anything.
bool glob_matches(std::string const& path)
{
  static const std::regex special("[.+?^${}()|\\[\\]\\\\]");
  std::regex wanted(std::regex_replace(std::regex_replace(path, special, "\\$&"), std::regex("\\*"), "[^/]*") + "/?");
  fs::path folder = path.substr(0, path.rfind('/', path.find('*')));
  if (!fs::is_directory(folder))
    return false;
  for (fs::directory_entry const& entry : fs::recursive_directory_iterator(folder))
    if (std::regex_match(entry.path().string(), wanted))
      return true;
  return false;
}

// What is wrong with each path a page names, one line each; "" when none is.
std::string problems(std::string const& text, std::string const& page_folder, std::string const& top)
{
  std::set<std::string> folders = tree_folders(top);
  std::vector<std::string> patterns = written_patterns(top);
  std::string said;
  for (Named const& name : named_in(text, page_folder, folders)) {
    if (written(name.path, patterns))
      continue;
    std::string path = top + "/" + name.path;
    bool there;
    if (name.path.find('*') != std::string::npos)
      there = glob_matches(path);
    else
      there = access(path.c_str(), F_OK) == 0;
    if (!there)
      said += name.path + ": no such file or folder\n";
    else if (name.run && name.path.find('*') == std::string::npos && !fs::is_directory(path) &&
             access(path.c_str(), X_OK) != 0)
      said += name.path + ": run as a command, but not executable\n";
  }
  return said;
}

// The pages a maintainer reads: the README and every page under docs/, and
// any other folder's README but packaging's, which ship inside the
// archives and name the archive's files.
std::vector<std::string> pages(std::string const& top)
{
  std::vector<std::string> found;
  std::set<std::string> folders = tree_folders(top);
  folders.erase("packaging");
  for (fs::recursive_directory_iterator at(top), end; at != end; ++at) {
    std::string relative = fs::relative(at->path(), top).string();
    // Not into the build's folders, which other runs may be writing.
    if (at.depth() == 0 && at->is_directory() && !folders.count(relative)) {
      at.disable_recursion_pending();
      continue;
    }
    if (at->path().extension() == ".md" && relative.find("node_modules") == std::string::npos)
      found.push_back(relative);
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

// Each way a page can go wrong, on a small tree, and the ways it does not.
TEST(DocumentPaths, AWrongPathOrACommandThatCannotRunIsNamed)
{
  std::string top = temp_path("doc-tree");
  fs::remove_all(top);
  for (char const* folder : {"tools/lib", "docs", "build/x"})
    fs::create_directories(top + "/" + folder);
  write_file(top + "/tools/run-me", "#!/bin/sh\n");
  chmod((top + "/tools/run-me").c_str(), 0755);
  write_file(top + "/tools/lib/helper.sh", "\n");
  write_file(top + "/check", "#!/bin/sh\n");
  chmod((top + "/check").c_str(), 0755);
  write_file(top + "/docs/other.md", "\n");
  write_file(top + "/.gitignore", "/build*/\n/korvel_*.deb\n/tools/lib/made.txt\n");
  static const struct { char const* text; char const* said; } CASES[] = {
    {"Run `tools/run-me` then `./check`.\n", ""},
    {"Run `tools/run-me NAME` and read tools/lib/helper.sh.\n", ""},
    {"```sh\n$ sudo tools/run-me --all   # comment tools/none\nFOO=1 ./check && tools/run-me\n```\n", ""},
    {"```\ntools/lib/helper.sh  what the tools share\n```\n", ""},
    {"```\ntools/lib/gone.sh  what the tools share\n```\n", "tools/lib/gone.sh: no such file or folder\n"},
    {"See [the other](other.md) and [the top](../check#section).\n", ""},
    {"The helpers are `tools/lib/*.sh`; the build writes build/x and tools/lib/made.txt.\n", ""},
    {"Then `apt install ./korvel_1_amd64.deb`.\n", ""},
    {"Then `apt install ./korvel_1_amd64.zip`.\n", "./korvel_1_amd64.zip: no such file or folder\n"},
    {"Run `tools/gone`.\n", "tools/gone: no such file or folder\n"},
    {"Read tools/lib/gone.sh, then go.\n", "tools/lib/gone.sh: no such file or folder\n"},
    {"```sh\nFOO=1 ./check && tools/run-me && ./gone\n```\n", "./gone: no such file or folder\n"},
    {"```sh\ntools/run-me | tools/lib/helper.sh\n```\n", "tools/lib/helper.sh: run as a command, but not executable\n"},
    {"Run `tools/lib/helper.sh --all` yourself.\n", "tools/lib/helper.sh: run as a command, but not executable\n"},
    {"`cat tools/lib/helper.sh`, or just `tools/lib/helper.sh`.\n", ""},
    {"Run `tools/run-me`, not `tools/lib`.\n", ""},
    {"See [the other](others.md).\n", "docs/others.md: no such file or folder\n"},
    {"The helpers are `tools/lib/*.py`.\n", "tools/lib/*.py: no such file or folder\n"},
    {"`tools/NAME` stands for any of them.\n", ""},
    {"`tools/gone/NAME` stands for any of them.\n", "tools/gone/: no such file or folder\n"},
  };
  for (auto const& c : CASES) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(problems(c.text, "docs", top), c.said);
  }
  fs::remove_all(top);
}

TEST(DocumentPaths, EveryPageNamesOnlyWhatTheTreeHolds)
{
  std::string top = fs::current_path().string();
  std::vector<std::string> read = pages(top);
  ASSERT_NE(std::find(read.begin(), read.end(), "README.md"), read.end());
  ASSERT_NE(std::find(read.begin(), read.end(), "docs/building.md"), read.end());
  for (std::string const& page : read) {
    SCOPED_TRACE(page);
    EXPECT_EQ(problems(read_file(page), fs::path(page).parent_path().string(), top), "");
  }
}
