#pragma once
// The program's own help window over the HTML help set in ProgramFolder/Hlp: the contents and the keyword
// index on the left, the page on the right, with back and forward. No browser is needed.

#include <QMainWindow>
#include <QString>
#include <QUrl>

class QLineEdit;
class QTabWidget;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

namespace veritan {

class THelpWindow : public QMainWindow {
    Q_OBJECT
public:
    // `folder` holds index.html (contents), keywords.html (keyword index) and the topic pages.
    explicit THelpWindow(const QString& folder, QWidget* parent = nullptr);

    void showContents();
    void showIndex();
    // The page of a help context number ("topic<n>.html").
    void showContext(int context);

    QTextBrowser* browser() const { return m_browser; }
    QTreeWidget* contentsTree() const { return m_contents; }
    QTreeWidget* keywordList() const { return m_keywords; }
    QLineEdit* keywordEdit() const { return m_keywordEdit; }
    QTabWidget* tabs() const { return m_tabs; }
    // The page shown, relative to the help folder ("topic24.html").
    QString currentPage() const;

private:
    void loadContents();
    void loadKeywords();
    void open(const QString& page);
    void openItem(QTreeWidgetItem* item);
    void findKeyword(const QString& text);
    void present();

    QString m_folder;
    QTabWidget* m_tabs = nullptr;
    QTreeWidget* m_contents = nullptr;
    QTreeWidget* m_keywords = nullptr;
    QLineEdit* m_keywordEdit = nullptr;
    QTextBrowser* m_browser = nullptr;
};

// The one help window of the process, created on first use. While a modal dialog is up the window is made
// a window of that dialog, so it can be used beside it.
THelpWindow* helpWindow();

} // namespace veritan
