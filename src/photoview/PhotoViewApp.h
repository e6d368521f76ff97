#pragma once
// Start-up of the photo viewer: one argument, the photo folder of a deliverable (the workstation starts
// it so); anything else is told in Japanese and ends the program with a non-zero code.

#include <QString>
#include <QStringList>

#include <filesystem>

namespace veritan::photoview {

// Exit codes: 0 closed normally, 1 the folder cannot be shown, 2 wrong command line.
inline constexpr int kExitCannotShow = 1;
inline constexpr int kExitUsage = 2;

struct PhotoViewArguments {
    std::filesystem::path folder;
    bool help = false;
    QString error; // set when the command line is wrong
};

// The arguments after the program's name.
PhotoViewArguments parseArguments(const QStringList& arguments);

// The usage text.
QString usageText();

// Runs the viewer; returns the exit code.
int runPhotoView(int argc, char** argv);

} // namespace veritan::photoview
