#include <iostream>
#include <string>

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--help") {
    std::cout << "usage: datalogger-sim [options]\n";
    return 0;
  }
  return 0;
}
