#pragma once
// Choosing the external checking program: a file button, or an icon dropped onto the dialog. A link
// (a symbolic link, a desktop entry, on Windows a shell shortcut) stands for its target; only an
// executable is taken. The version and date of the chosen program are shown.

#include <QDialog>
#include <QFileDialog>
#include <QString>

class QLabel;
class QMimeData;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace veritan {

// The target of a link, or the path itself when it is no link (or its target cannot be read).
QString ResolveShortcut(const QString& path);
// Whether the path (resolved) names a program: a file with the execute permission, on Windows an ".EXE".
bool IsExecutableFile(const QString& resolvedPath);

// The open dialog of the file button: refuses, with a message, a file whose target is not a program.
class TCheckSystemFileDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit TCheckSystemFileDialog(QWidget* parent, const QString& folder);
    void accept() override;
};

class TfrmSetUpCheckSystem : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 37;

    explicit TfrmSetUpCheckSystem(QWidget* parent = nullptr);
    ~TfrmSetUpCheckSystem() override;

    // Takes a path (on opening, after the file dialog, after a drop): a link is resolved; OK is enabled
    // exactly when the result is an existing file, whose path, version and date are then shown.
    void SetPath(const QString& path);
    // The resolved path.
    const QString& path() const { return m_path; }

    // The file button.
    void chooseFile();

    QLineEdit* edtPath() const { return m_edtPath; }
    QLineEdit* edtVersion() const { return m_edtVersion; }
    QLineEdit* edtDate() const { return m_edtDate; }
    QToolButton* sbtFolder() const { return m_sbtFolder; }
    QPushButton* bbtOk() const { return m_ok; }
    QLabel* dropArea() const { return m_drop; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Drops are taken on the drop area only.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The first dropped file when its target is a program, else empty.
    QString droppedProgram(const QMimeData* data) const;
    void showPath();

    QString m_path;
    QLineEdit* m_edtPath = nullptr;
    QLineEdit* m_edtVersion = nullptr;
    QLineEdit* m_edtDate = nullptr;
    QToolButton* m_sbtFolder = nullptr;
    QPushButton* m_ok = nullptr;
    QLabel* m_drop = nullptr;
};

// Shows the dialog with the current path; returns the chosen path when closed with OK, else current.
QString SetUpCheckSystem(QWidget* parent, const QString& current);

} // namespace veritan
