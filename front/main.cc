// kov: the front command of the kov command set.

#include <string>
#include <vector>

#include "common/process.h"
#include "front/front_main.h"

int main(int argc, char** argv) {
  kov::common::ignore_sigpipe();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return kov::front::front_main(args);
}
