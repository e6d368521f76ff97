#pragma once
// "適用要領基準選択": the user picks one of several standards that fit one folder. The dialog ends only
// through OK.

#include <QDialog>

class QPushButton;
class QTreeWidget;

namespace veritan {

class TBooks;

// Fills a two-column standard list (name, revision) and keeps the check image on the selected row only.
void fillBookList(QTreeWidget* list, const TBooks& books);
// Moves the check image to the current row; every other row shows the empty check image.
void markCheckedRow(QTreeWidget* list);

class TfrmSelBook : public QDialog {
    Q_OBJECT
public:
    TfrmSelBook(const TBooks& candidates, QWidget* parent = nullptr);

    // The selected candidate's index, or -1.
    int selectedIndex() const;

    QTreeWidget* lvwSelBook() const { return m_list; }
    QPushButton* bbtOk() const { return m_ok; }

    void reject() override; // the dialog ends only through OK

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QTreeWidget* m_list = nullptr;
    QPushButton* m_ok = nullptr;
};

// Shows the dialog over the candidates and returns the chosen index (the first when none is chosen).
std::size_t SelectBook(QWidget* parent, const TBooks& candidates);

} // namespace veritan
