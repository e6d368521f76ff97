#pragma once
// "適用要領基準": the standards used in reading the deliverable, with their revisions.

#include <QDialog>

class QLabel;
class QTreeWidget;

namespace veritan {

class TBooks;

class TfrmAppliedStandards : public QDialog {
    Q_OBJECT
public:
    TfrmAppliedStandards(const TBooks& books, QWidget* parent = nullptr);

    static constexpr int kHelpContext = 25;

    QTreeWidget* list() const { return m_list; }
    QLabel* emptyNotice() const { return m_empty; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTreeWidget* m_list = nullptr;
    QLabel* m_empty = nullptr;
};

} // namespace veritan
