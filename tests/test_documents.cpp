// The players' documents against the program: the variables each names are
// ones the program reads, with the values it takes; the exit statuses they
// give are the ones the program ends with, each way it ends; the shots
// folder they name is where the program saves. The controls are held to the
// program in test_controls.cpp.
#include <gtest/gtest.h>
#include <csignal>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include "platform/settings.h"
#include "support.h"

namespace {

struct Document {
  char const* path;
  char const* first;   // the section's heading line, "" for the whole document
  char const* next;    // the start of the next section's heading
};

static const Document EVERY[] = {
  {"README.md", "", ""},
  {"packaging/linux/README.md", "", ""},
  {"packaging/deb/korvel.6", "", ""},
  {"packaging/windows/README.txt", "", ""},
  {"packaging/port/README.md", "", ""},
};

// The section's lines run together, as a reader reads them.
static std::string text_of(Document const& document)
{
  std::string all = read_file(document.path);
  if (!*document.first)
    return all;
  std::string text;
  for (std::string const& line : section(all, document.first, document.next))
    text += line + " ";
  return text;
}

static std::vector<std::string> matches(std::string const& text, std::string const& pattern, int group = 0)
{
  std::regex expression(pattern);
  std::vector<std::string> found;
  for (std::sregex_iterator at(text.begin(), text.end(), expression), end; at != end; ++at)
    found.push_back((*at)[group].str());
  return found;
}

// The settings reader with only the given variables set.
static std::map<std::string, std::string> given;
static char const* giving(char const* name)
{
  auto found = given.find(name);
  return found == given.end() ? 0 : found->second.c_str();
}

static std::set<std::string> asked;
static char const* asking(char const* name)
{
  if (std::string(name).compare(0, 7, "KORVEL_") == 0)
    asked.insert(name);
  return 0;
}

TEST(Documents, NameTheVariablesTheProgramReads)
{
  asked.clear();
  platform::PlayerSettings().read(asking);
  EXPECT_GE(asked.size(), 8u) << "the settings reader asked for too few to hold the documents to";
  for (Document const& document : EVERY) {
    SCOPED_TRACE(document.path);
    for (std::string const& name : matches(read_file(document.path), R"(KORVEL_[A-Z_]+)"))
      EXPECT_TRUE(asked.count(name)) << name << " is read by no one";
  }
  // The README's Settings and the manual page's ENVIRONMENT name them all.
  static const Document LISTS[] = {
    {"README.md", "## Settings", "## "},
    {"packaging/deb/korvel.6", ".SH ENVIRONMENT", ".SH "},
  };
  for (Document const& document : LISTS) {
    SCOPED_TRACE(document.path);
    std::vector<std::string> named = matches(text_of(document), R"(KORVEL_[A-Z_]+)");
    EXPECT_EQ(asked, std::set<std::string>(named.begin(), named.end()));
  }
}

// The values a document gives a variable, `NAME=0|1`, `NAME=1..8`, `NAME=1`
// or, in the manual page, "1 to 8": each is taken, and only those of a
// variable with a list of values.
TEST(Documents, GiveTheValuesTheProgramTakes)
{
  static const char* const CANDIDATES[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "-1", "01", "x", "1.0"};
  struct Claim {
    std::string variable;
    std::set<std::string> values;
    bool whole;   // the list is every value taken
  };
  std::vector<Claim> claims;
  for (Document const& document : EVERY) {
    std::string text = read_file(document.path);
    for (std::smatch at; std::regex_search(text, at, std::regex(R"((KORVEL_[A-Z_]+)=([0-9][0-9.|\\]*))"));
         text = at.suffix()) {
      std::string values = at[2];
      std::smatch range;
      bool is_range = std::regex_search(values, range, std::regex(R"(^(\d+)\.\.(\d+))"));
      Claim claim = {at[1], {}, is_range || values.find('|') != std::string::npos};
      if (is_range)
        for (int value = std::stoi(range[1]); value <= std::stoi(range[2]); value++)
          claim.values.insert(std::to_string(value));
      else
        for (std::string const& value : matches(values, R"(\d+)"))
          claim.values.insert(value);
      claims.push_back(claim);
    }
  }
  std::string manual = text_of({"packaging/deb/korvel.6", ".B KORVEL_SCALE", ".TP"});
  std::smatch range;
  ASSERT_TRUE(std::regex_search(manual, range, std::regex(R"((\d+) to (\d+))"))) << "the manual page gives no scales";
  Claim scales = {"KORVEL_SCALE", {}, true};
  for (int value = std::stoi(range[1]); value <= std::stoi(range[2]); value++)
    scales.values.insert(std::to_string(value));
  claims.push_back(scales);
  EXPECT_GE(claims.size(), 6u) << "too few values found to hold the documents to";

  for (Claim const& claim : claims)
    for (char const* value : CANDIDATES) {
      given = {{claim.variable, value}};
      platform::PlayerSettings settings;
      bool taken = settings.read(giving);
      if (claim.values.count(value)) {
        EXPECT_TRUE(taken) << claim.variable << "=" << value << ": " << settings.refusal;
      } else if (claim.whole) {
        EXPECT_FALSE(taken) << claim.variable << "=" << value;
      }
    }
  given.clear();
}

// Where the documents put F12's shots on Linux: $XDG_DATA_HOME's folder, and
// under ~/.local/share where that is unset; a document naming one names both.
TEST(Documents, PutTheShotsWhereTheProgramSavesThem)
{
  int named = 0;
  for (Document const& document : EVERY) {
    SCOPED_TRACE(document.path);
    std::string text = read_file(document.path);
    std::vector<std::string> data = matches(text, R"(\$XDG_DATA_HOME(/[a-z/]+))", 1);
    std::vector<std::string> home = matches(text, R"(~/\.local/share(/[a-z/]*)?)", 1);
    bool shots = text.find("korvel/screenshots") != std::string::npos;
    if (!shots)
      continue;
    named++;
    EXPECT_FALSE(data.empty()) << "names the shots folder but not $XDG_DATA_HOME's";
    EXPECT_FALSE(home.empty()) << "names the shots folder but not where it is without XDG_DATA_HOME";
    for (std::string const& folder : data) {
      given = {{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/player"}};
      platform::PlayerSettings settings;
      ASSERT_TRUE(settings.read(giving)) << settings.refusal;
      EXPECT_EQ(settings.shots, "/data" + folder);
    }
    for (std::string const& folder : home) {
      given = {{"HOME", "/home/player"}};
      platform::PlayerSettings settings;
      ASSERT_TRUE(settings.read(giving)) << settings.refusal;
      // "~/.local/share" alone stands where $XDG_DATA_HOME would.
      std::string under = folder.empty() && !data.empty() ? data[0] : folder;
      EXPECT_EQ(settings.shots, "/home/player/.local/share" + under);
    }
  }
  given.clear();
  EXPECT_GE(named, 3) << "the README, the archive's and the manual page name the shots folder";
}

// Each way the program ends, what a document says of it, and the status it
// ends with.
struct Ending {
  char const* name;
  std::vector<char const*> said;   // words a document's sentence on it holds
  std::vector<std::string> settings;
  char const* script;              // a pad script, or null
  bool closed;                     // the window closed once the menu runs
};

static const std::vector<Ending> ENDINGS = {
  {"left through SALIR", {"SALIR"}, {}, "1 down 4\n14 up 4\n15 down 13\n60 end\n", false},
  {"the window closed", {"closing the window"}, {}, 0, true},
  {"a script's end", {"end of a pad script"}, {}, "3 end\n", false},
  {"a failed start", {"start-up fails"}, {"SDL_VIDEODRIVER=no-such-driver"}, "1 end\n", false},
  {"a refused setting", {"setting is refused", "setting that cannot be used"}, {"KORVEL_SCALE=9"}, "1 end\n", false},
  {"a file that cannot be used",
   {"file named in the environment cannot be used", "setting that cannot be used"},
   {"KORVEL_PAD_SCRIPT=/no/such/folder/script.pad"},
   0,
   false},
  {"a failed write", {"writing the recording", "write that fails"}, {"KORVEL_TRACE=/dev/full"}, "3 end\n", false},
};

// The window's close stands in for SDL's quit event, which a termination
// makes, once the trace shows the menu running.
static int closed_status(std::vector<std::string> env)
{
  std::string trace = temp_path("closed-trace.txt");
  env.push_back("KORVEL_TRACE=" + trace);
  pid_t child = fork();
  if (child == 0) {
    for (std::string const& setting : env)
      putenv(strdup(setting.c_str()));
    freopen("/dev/null", "w", stdout);
    exec_korvel();
  }
  for (int i = 0; i < 3000 && read_file(trace).find(" M ") == std::string::npos; i++)
    usleep(10000);
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  unlink(trace.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

static int status_of(Ending const& ending)
{
  std::vector<std::string> env = ending.settings;
  if (ending.closed)
    return closed_status(env);
  std::string script = temp_path("ending.pad");
  if (ending.script) {
    write_file(script, ending.script);
    env.push_back("KORVEL_PAD_SCRIPT=" + script);
  }
  int status = run_korvel(env).status;
  unlink(script.c_str());
  return status;
}

// What a document says of the statuses: each sentence (or clause, in the
// manual page's list) with its status and the endings it speaks of.
struct Statement {
  std::string words;
  int status;
};

static std::vector<Statement> statements(Document const& document, std::string const& pattern, char separator)
{
  std::vector<Statement> found;
  std::string text = std::regex_replace(text_of(document), std::regex(R"(\s+)"), " ");
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, separator);) {
    std::smatch status;
    if (std::regex_search(part, status, std::regex(pattern)))
      found.push_back({part, std::stoi(status[1])});
  }
  return found;
}

TEST(Documents, GiveTheStatusTheProgramEndsWith)
{
  std::vector<int> status;
  for (Ending const& ending : ENDINGS)
    status.push_back(status_of(ending));
  struct Source {
    Document document;
    char const* pattern;
    char separator;
    bool whole;   // speaks of every ending
  } const SOURCES[] = {
    {{"packaging/deb/korvel.6", ".SH \"EXIT STATUS\"", ".SH "}, R"(^ ?(\d) when)", ';', true},
    {{"README.md", "## Settings", "## "}, R"(status (\d))", '.', false},
    {{"packaging/windows/README.txt", "From a command prompt", "Licences"}, R"(status (\d))", '.', false},
  };
  for (Source const& source : SOURCES) {
    SCOPED_TRACE(source.document.path);
    std::vector<Statement> said = statements(source.document, source.pattern, source.separator);
    EXPECT_FALSE(said.empty()) << "no status found";
    std::set<std::string> spoken;
    for (Statement const& statement : said) {
      int endings = 0;
      for (size_t i = 0; i < ENDINGS.size(); i++)
        for (char const* words : ENDINGS[i].said)
          if (statement.words.find(words) != std::string::npos) {
            endings++;
            spoken.insert(ENDINGS[i].name);
            EXPECT_EQ(status[i], statement.status) << ENDINGS[i].name << ", of which it says: " << statement.words;
            break;
          }
      EXPECT_GT(endings, 0) << "a status said of no ending known here: " << statement.words;
    }
    for (Ending const& ending : ENDINGS) {
      if (source.whole) {
        EXPECT_TRUE(spoken.count(ending.name)) << "says nothing of " << ending.name;
      }
    }
  }
}

}  // namespace
