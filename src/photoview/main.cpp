// Entry point of the photo viewer that the workstation starts on a deliverable's photo folder.

#include "PhotoViewApp.h"

int main(int argc, char** argv) {
    return veritan::photoview::runPhotoView(argc, argv);
}
