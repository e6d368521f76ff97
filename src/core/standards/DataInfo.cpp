/*
 * Records photograph media numbers once each, in the order first seen.
 */
#include "standards/DataInfo.h"

#include <algorithm>

namespace veritan {

void TDataInfo::AddPhotoMedium(int number) {
    if (std::find(PhotoMedia.begin(), PhotoMedia.end(), number) == PhotoMedia.end())
        PhotoMedia.push_back(number);
}

} // namespace veritan
