// The history CSV: splitting any text into rows, writing the rows back and reading them again, and
// importing a file into a small tree.

#include "FuzzSupport.h"
#include "inspection/CsvList.h"
#include "inspection/InputCSV.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace veritan;

namespace {

// A row that cannot come back as it went out: one empty field is written as a blank line, which
// reads as a row without fields.
bool writesAsBlankLine(const TCsvRow& row) {
    return row.size() == 1 && row[0].empty();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Rows written as the program writes them must read back unchanged.
    const std::vector<TCsvRow> rows = TCsvList::ParseText(text);
    for (const TCsvRow& row : rows) {
        if (writesAsBlankLine(row))
            continue;
        const std::vector<TCsvRow> again = TCsvList::ParseText(TCsvList::EncodeRow(row) + "\r\n");
        if (again.size() != 1 || again[0] != row)
            std::abort();
        // A field protected for the file (formula guard, typed references) comes back as it was.
        for (const std::string& field : row)
            if (TCsvList::RestoreField(TCsvList::ProtectField(field)) != field)
                std::abort();
    }

    static fuzz::ScratchFile file("HISTORY.CSV");
    const auto& path = file.write(data, size);
    fuzz::SmallTree tree;
    TInputCSV input;
    input.ElementNames = {"工事番号", "工事名称", "対象水系路線名", "工期開始日", "工期終了日"};
    input.ReferenceValues = {"R05-0123", "〇〇川護岸補修工事", "一級〇〇川"};
    input.Import(path, tree.root);
    return 0;
}
