/*
 * Hands the arguments to parseCommandLine and then run, and exits with 2 when they do not parse.
 */
#include <iostream>
#include <string>
#include <vector>

#include "app/cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  app::CommandLine cl;
  std::string error;
  if (!app::parseCommandLine(args, cl, error)) {
    std::cerr << error << "\n" << app::usage();
    return 2;
  }
  return app::run(cl);
}
