/*
 * Checks that a missing-file error's message is the path followed by fixed text, and that the
 * error keeps the path.
 */
#include "base/Errors.h"

#include <gtest/gtest.h>

using namespace veritan;

TEST(Errors, MissingFileMessageIsPathThenFixedText) {
    EFileNotFound e("/data/Zarad/OwnerData.xml");
    EXPECT_EQ(std::string(e.what()), "/data/Zarad/OwnerData.xmlが存在しません。");
    EXPECT_EQ(e.path(), "/data/Zarad/OwnerData.xml");
}
