#pragma once
// Fixed texts of inspection states and of the history's columns.

#include <array>
#include <cstdint>
#include <string_view>

namespace veritan {

// Shown and exported text of each inspection state, indexed by the state value.
inline constexpr std::array<std::string_view, 3> InspectStateTexts = {"－", "検査済", "指摘あり"};

// Column captions of the history list and of the CSV layout, in this order.
inline constexpr std::array<std::string_view, 5> InspectColumnCaptions = {"検査状態", "ファイル名", "名称",
                                                                          "フォルダ名", "コメント"};

// The text of a state; an out-of-range value reads as "－".
inline std::string_view InspectStateText(std::uint8_t state) {
    return state < InspectStateTexts.size() ? InspectStateTexts[state] : InspectStateTexts[0];
}

} // namespace veritan
