/*
 * Builds a display-only dialog listing import failures, one row per entry of `failures` in vector
 * order, showing a state icon and state text, the management folder and the document name. A
 * warning icon and a fixed message sit above the list, and a centred OK button below accepts the
 * dialog. An empty vector gives an empty list with the same message.
 */
#include "dialogs/InputFailInfo.h"

#include "framework/StateImages.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace veritan {

TfrmInputInspectHistroyFailInfo::TfrmInputInspectHistroyFailInfo(const std::vector<TImportFailure>& failures,
                                                                 QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmInputInspectHistroyFailInfo"));
    setWindowTitle(QStringLiteral("CSV取り込み結果"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    top->addWidget(icon);
    // The message text is decoded from UTF-8 using its explicit size.
    auto* text = new QLabel(QString::fromUtf8(CsvInputFailuresText.data(), static_cast<int>(CsvInputFailuresText.size())),
                            this);
    top->addWidget(text, 1);
    layout->addLayout(top);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lvwFailInfo"));
    m_list->setHeaderLabels({QStringLiteral("検査状態"), QStringLiteral("管理フォルダ"), QStringLiteral("書類名")});
    m_list->setRootIsDecorated(false);
    // The column widths add up to 530 pixels, close to the dialog's fixed width of 535.
    m_list->setColumnWidth(0, 100);
    m_list->setColumnWidth(1, 300);
    m_list->setColumnWidth(2, 130);
    // The list only shows: a selection is cleared again at once.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    for (const TImportFailure& f : failures) {
        auto* item = new QTreeWidgetItem(m_list);
        // The icon is derived from the same state text that column 0 shows: StateOfText maps the
        // text to a state, and stateIcon maps that state to its image.
        item->setIcon(0, stateIcon(StateOfText(f.StateText)));
        item->setText(0, QString::fromStdString(f.StateText));
        item->setText(1, QString::fromStdString(f.FolderPath));
        item->setText(2, QString::fromStdString(f.Name));
        // The folder and name columns can be narrower than their text, so the tooltips carry the
        // full value.
        item->setToolTip(1, item->text(1));
        item->setToolTip(2, item->text(2));
    }
    layout->addWidget(m_list, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("bbtOk"));
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // Only the width is fixed; the height of 222 is a starting size and can still change.
    setFixedWidth(535);
    resize(535, 222);
}

} // namespace veritan
