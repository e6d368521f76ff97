#pragma once
// The program's life from its entry point to the end of the message loop.

namespace veritan {

int runApplication(int argc, char** argv);

} // namespace veritan
