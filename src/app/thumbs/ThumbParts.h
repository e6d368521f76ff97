#pragma once
// The card grids as the contents views host them in their thumbnail panel.

namespace veritan {

// Makes the contents views host the thumbnail views (files, documents, specimen photographs), unless
// another provider was set already (tests stand in their own).
void InstallThumbnailViews();

} // namespace veritan
