#pragma once
// "新規フォルダ作成": asks for the name of a folder to create below the selected one and creates it.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace veritan {

class TfrmMakeDir : public QDialog {
    Q_OBJECT
public:
    TfrmMakeDir(const QString& parentFolder, const QString& proposal, QWidget* parent = nullptr);

    // Parent + trimmed name, after OK.
    QString createdPath() const { return m_created; }

    QLabel* lblDirNow() const { return m_lblDirNow; }
    QLineEdit* edtDirNew() const { return m_edit; }
    QPushButton* bbtOk() const { return m_ok; }
    QPushButton* bbtCancel() const { return m_cancel; }

    // The OK button's handler: checks the name, creates the folder, closes on success.
    void okClicked();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString m_parent; // with its final '/'
    QString m_created;
    QLabel* m_lblDirNow = nullptr;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace veritan
