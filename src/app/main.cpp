// Entry point of the workstation: start-up rule, title splash, main window, message loop.

#include "forms/Application.h"

int main(int argc, char** argv) {
    return veritan::runApplication(argc, argv);
}
