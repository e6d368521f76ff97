/*
 * Turns failed condition codes into dialog content. The header lists the given products, and each
 * failed code with a table row gets its number, finding and remedy. The footer is chosen by the
 * caller mode, by retry mode and by whether every failure is a warning. The same rows are also
 * flattened into savedText. skipNotice uses the same retry and warning rules to decide whether a
 * closing notice follows a skip.
 */
#include "PreconditionDialog.h"

#include "Text.h"

namespace hostprobe {

// Kinds 0 to 3 have their own captions; any other kind gets the library name.
std::string messageCaption(int kind) {
    switch (kind) {
    case 0:
        return "警告";
    case 1:
        return "エラー";
    case 2:
        return "情報";
    case 3:
        return "確認";
    default:
        return "Hostprobe";
    }
}

// For example, mode 5 with "2A" failed is not retry mode, because A is present.
bool isRetryMode(int mode, std::string_view failed) {
    return mode >= 4 && mode <= 7 && failed.find('A') == std::string_view::npos;
}

PreconditionDialog buildPreconditionDialog(const T_Precondition& precondition, std::string_view failed,
                                           std::string_view productNames, int mode) {
    PreconditionDialog d;
    d.retryMode = isRetryMode(mode, failed);

    const auto names = productNameList(productNames);
    if (!names.empty()) {
        d.header = {"  以下のソフトを使用する環境が整っていません。", ""};
        for (const auto& n : names)
            d.header.push_back("  ・" + n);
        d.header.push_back("");
        // Mode 1 adds a single blank line; the other modes add the request to check the items
        // below.
        if (mode == 1)
            d.header.push_back("");
        else
            d.header.insert(d.header.end(), {"", "  下記の内容を確認して、環境を整えてください。", ""});
    } else {
        d.header = {"  下記の内容を確認して、環境を整えてください。", "", ""};
    }

    for (char code : failed) {
        // Rows keep the order of failed. K and L never get a row, and mode 6 hides M and N too, so
        // rows may be empty while failed is not.
        if (!T_Precondition::hasRow(code) || (mode == 6 && (code == 'M' || code == 'N')))
            continue;
        d.rows.push_back(
            {conditionNumber(code), precondition.finding(code), precondition.remedy(code, productNames)});
    }

    // An empty failed string counts as all warnings here. Non-retry modes other than 0, 1 and 2
    // fall through with an empty footer.
    if (allWarnings(failed)) {
        d.footer = {d.retryMode ? "継続する場合は、「スキップ」ボタンを押してください。"
                                : "継続する場合は、「OK」ボタンを押してください。"};
    } else if (d.retryMode) {
        d.footer = {"継続する場合は、対応後「再試行」ボタンを押してください。",
                    "中断する場合は、「スキップ」ボタンを押してください。"};
    } else if (mode == 0 || mode == 2) {
        d.footer = {"弊社ソフトのインストールを終了します。", "",
                    "環境を整えた後、再度インストールを実行してください。"};
    } else if (mode == 1) {
        d.footer = {"アップデートを終了します。", "",
                    "上記問題を解消した後、ベルナスを起動し［自動アップデート］メニューより［今すぐ確認］を行"
                    "ってください。"};
    }

    // The first finding line is prefixed with the row number, and every later line with a
    // full-width space. The whole is CRLF-joined and CRLF-terminated.
    std::vector<std::string> saved{"環境調査結果", ""};
    for (const auto& row : d.rows) {
        for (size_t i = 0; i < row.finding.size(); ++i)
            saved.push_back(i == 0 ? row.number + row.finding[i] : "　" + row.finding[i]);
        saved.push_back("【対応方法】");
        for (const auto& line : row.remedy)
            saved.push_back("　" + line);
        saved.push_back("");
    }
    d.savedText = join(saved, "\r\n") + "\r\n";
    return d;
}

std::optional<std::string> skipNotice(std::string_view failed, std::string_view productNames, int mode) {
    const bool openGl =
        failed.find('M') != std::string_view::npos || failed.find('N') != std::string_view::npos;
    // Nothing is due outside retry mode or when only warnings failed. Mode 6 with an OpenGL
    // failure is also exempt.
    if (!isRetryMode(mode, failed) || allWarnings(failed) || (mode == 6 && openGl))
        return std::nullopt;
    const auto names = productNameList(productNames);
    // A single product is named; none or several get the generic wording.
    const auto who = names.size() == 1 ? names[0] : std::string("弊社ソフト");
    return who + "のインストールを終了します。" + "\r\n\r\n" +
           "環境を整えた後、再度インストールを実行してください。";
}

} // namespace hostprobe
