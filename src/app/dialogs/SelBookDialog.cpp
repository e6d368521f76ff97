/*
 * Lets the user pick one standard out of several candidates in a modal dialog that closes only
 * through OK. fillBookList turns each TBooks entry into a row of name and history and makes the
 * first row current. markCheckedRow puts a check icon on the current selected row and a
 * transparent icon on every other row, and it runs again on each selection change. SelectBook
 * builds the dialog, runs it through execModal and maps the selected row back to a candidate
 * index. reject and closeEvent block Escape and the window's close, so accept is the only way out.
 */
#include "dialogs/SelBookDialog.h"

#include "framework/Modal.h"
#include "standards/Books.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace veritan {

void fillBookList(QTreeWidget* list, const TBooks& books) {
    list->clear();
    // Rows follow the iteration order of books, so row i is candidate i; selectedIndex and
    // SelectBook depend on this.
    for (const auto& book : books) {
        auto* item = new QTreeWidgetItem(list);
        item->setText(0, QString::fromStdString(book->Name));
        item->setText(1, QString::fromStdString(book->History));
    }
    // Selecting the first row lets OK start enabled whenever there is a candidate.
    if (list->topLevelItemCount() > 0)
        list->setCurrentItem(list->topLevelItem(0));
    // Called explicitly as well, so the icons are right even for a list with no selection-change
    // connection.
    markCheckedRow(list);
}

QIcon emptyCheckImage() {
    // A transparent picture of the check's size: every row keeps the icon slot, so the names line up.
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    return QIcon(blank);
}

void markCheckedRow(QTreeWidget* list) {
    const QIcon check(QStringLiteral(":/veritan/check16.png"));
    const QIcon empty = emptyCheckImage();
    list->setIconSize(QSize(16, 16));
    QTreeWidgetItem* current = list->currentItem();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        // The check needs both conditions: a current item that has been deselected gets the empty
        // icon.
        item->setIcon(0, item == current && item->isSelected() ? check : empty);
    }
}

TfrmSelBook::TfrmSelBook(const TBooks& candidates, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSelBook"));
    setWindowTitle(QStringLiteral("適用要領基準選択"));
    // Removes the close and context-help buttons from the title bar.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint &
                   ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* header = new QLabel(QStringLiteral("　適用要領基準を選択してください。"), this);
    layout->addWidget(header);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lvwSelBook"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Turning off sorting and header clicks keeps row order equal to candidate order.
    m_list->setSortingEnabled(false);
    m_list->header()->setSectionsClickable(false);
    m_list->setHeaderLabels({QStringLiteral("適用要領基準一覧"), QStringLiteral("改訂日付")});
    m_list->setColumnWidth(0, 330);
    layout->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("bbtOk"));
    m_ok->setDefault(true);
    buttons->addWidget(m_ok);
    layout->addLayout(buttons);
    setFixedSize(500, 260);

    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        markCheckedRow(m_list);
        // OK is enabled only while some row is selected.
        m_ok->setEnabled(selectedIndex() >= 0);
    });
    connect(m_ok, &QPushButton::clicked, this, [this] {
        // Checked again here even though a disabled OK cannot be clicked.
        if (selectedIndex() >= 0)
            accept();
    });
    fillBookList(m_list, candidates);
    m_ok->setEnabled(selectedIndex() >= 0);
}

int TfrmSelBook::selectedIndex() const {
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    // Only the first selected item counts; its top-level row number is the candidate index.
    return selected.isEmpty() ? -1 : m_list->indexOfTopLevelItem(selected.first());
}

// Left empty so Escape and any other reject path do nothing.
void TfrmSelBook::reject() {}

void TfrmSelBook::closeEvent(QCloseEvent* event) {
    // Closing is refused until accept() has set the result to Accepted.
    if (result() != QDialog::Accepted)
        event->ignore();
}

std::size_t SelectBook(QWidget* parent, const TBooks& candidates) {
    TfrmSelBook dialog(candidates, parent);
    execModal(&dialog);
    const int index = dialog.selectedIndex();
    // With nothing selected, -1 becomes 0, the first candidate.
    return index < 0 ? 0 : static_cast<std::size_t>(index);
}

} // namespace veritan
