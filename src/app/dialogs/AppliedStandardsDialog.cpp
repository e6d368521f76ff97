/*
 * Builds a fixed-size dialog that lists each book's name and revision history in two columns, with
 * a centred notice laid over the same grid cell that is shown only when there are no books. F1
 * reaches help topic kHelpContext both through the helpContext property and through keyPressEvent.
 * The list and the notice are reachable through list() and emptyNotice().
 */
#include "dialogs/AppliedStandardsDialog.h"

#include "framework/Shell.h"
#include "standards/Books.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace veritan {

TfrmAppliedStandards::TfrmAppliedStandards(const TBooks& books, QWidget* parent) : QDialog(parent) {
    setProperty("helpContext", kHelpContext); // F1 anywhere inside shows its topic
    setObjectName(QStringLiteral("frmAppliedStandards"));
    setWindowTitle(QStringLiteral("適用要領基準"));
    // Fixed at 464 by 222, so neither the list nor the notice can be resized by the user.
    setFixedSize(464, 222);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("以下の要領(案)を使用して成果品データを読み込みました。"), this));

    auto* area = new QWidget(this);
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    m_list = new QTreeWidget(area);
    m_list->setObjectName(QStringLiteral("lvwBooks"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("改訂履歴")});
    m_list->header()->setSectionsClickable(false);
    m_list->setColumnWidth(0, 290);
    // One row per book, in the order the books are iterated: name in column 0 and revision history
    // in column 1.
    for (const auto& book : books) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, QString::fromStdString(book->Name));
        item->setText(1, QString::fromStdString(book->History));
    }
    grid->addWidget(m_list, 0, 0);
    // The notice shares grid cell 0,0 with the list and passes mouse events through to it, so only
    // its visibility decides which one the user sees.
    m_empty =
        new QLabel(QStringLiteral("納品されている成果品から要領(案)を自動判別できませんでした。"), area);
    m_empty->setObjectName(QStringLiteral("lblEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_empty->setVisible(books.empty());
    grid->addWidget(m_empty, 0, 0);
    layout->addWidget(area, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("bbtOk"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

// F1 opens topic kHelpContext directly; every other key goes to QDialog, which keeps Esc and Enter
// working.
void TfrmAppliedStandards::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        showHelpContext(this, kHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace veritan
