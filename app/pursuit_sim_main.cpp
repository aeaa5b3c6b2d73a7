/*
 * Passes the arguments, minus the program name, to run_simulator and returns its exit code.
 */
#include <iostream>

#include "app/sim.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return pursuit::run_simulator(args, std::cout, std::cerr);
}
