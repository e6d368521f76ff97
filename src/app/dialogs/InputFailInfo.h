#pragma once
// The rows of an imported history CSV whose item was not found ("CSV取り込み結果"): shown only, one row
// per failure with its state icon.

#include "inspection/InputCSV.h"

#include <QDialog>

#include <vector>

class QTreeWidget;

namespace veritan {

class TfrmInputInspectHistroyFailInfo : public QDialog {
    Q_OBJECT
public:
    TfrmInputInspectHistroyFailInfo(const std::vector<TImportFailure>& failures, QWidget* parent = nullptr);

    QTreeWidget* list() const { return m_list; }

private:
    QTreeWidget* m_list = nullptr;
};

} // namespace veritan
