#include <gtest/gtest.h>
#include <cstdlib>
#include <vector>

// The generator the browser and Windows builds carry, built here under other
// names (tests/CMakeLists.txt) beside this machine's glibc.
extern "C" void gnu_srand(unsigned seed);
extern "C" int gnu_rand(void);

namespace {

const int DRAWS = 100000;

std::vector<int> draws(int count)
{
  std::vector<int> out;
  for (int i = 0; i < count; i++)
    out.push_back(gnu_rand());
  return out;
}

// Drawn before any test seeds it, as the game draws it.
const std::vector<int> UNSEEDED = draws(DRAWS);

}

TEST(GnuRand, UnseededDrawsGlibcsFirstSequence)
{
  srand(1);
  for (int i = 0; i < DRAWS; i++)
    ASSERT_EQ(UNSEEDED[i], rand()) << "draw " << i;
}

// 0 counts as 1, and the largest seeds still fit the congruence.
TEST(GnuRand, SeededDrawsGlibcsSequence)
{
  for (unsigned seed : {0u, 1u, 2u, 42u, 127773u, 2147483646u, 2147483647u}) {
    srand(seed);
    gnu_srand(seed);
    for (int i = 0; i < DRAWS; i++)
      ASSERT_EQ(gnu_rand(), rand()) << "seed " << seed << ", draw " << i;
  }
}
