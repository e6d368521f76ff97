/*
 * Hands the process arguments to runCommandLine and returns its exit code.
 */
#include "Commands.h"

int main(int argc, char** argv) {
    return veritan::cli::runCommandLine(argc, argv);
}
