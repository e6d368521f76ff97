/*
 * Builds the missing-file text: with a medium number of 1 or more it asks for that medium,
 * otherwise for a medium not yet read; both end with the refresh instruction.
 */
#include "framework/MissingFile.h"

namespace veritan {

QString MissingFileMessage(int mediaNo) {
    const QString again = QStringLiteral("OKボタンを選択後、「メイン画面」にて [更新(F5)] を行ってください。");
    if (mediaNo >= 1)
        return QStringLiteral("現在挿入されているメディアにファイルが見つかりません。\n\r%1番目のメディアを挿入してください。\n\r\n\r")
                   .arg(mediaNo) +
               again;
    return QStringLiteral("読み込まれたメディアの中にファイルが見つかりません。\n\r"
                          "読み込まれていないメディアを挿入してください。\n\r\n\r") +
           again;
}

} // namespace veritan
