#pragma once
// The folder tree of the folder selection dialog: one root standing for the desktop, holding the user's
// home and documents folders and the computer with every mounted volume (removable media included).
// Children are read from the file system when a node is first expanded.

#include <QTreeWidget>

namespace veritan {

// Which parts the tree shows. Without a network neighbourhood all three show the same folders here.
enum class TFVShowFolder2 { fvNormal, fvMyComputer, fvAll, fvAuto };

class TFolderViewLT : public QTreeWidget {
    Q_OBJECT
public:
    explicit TFolderViewLT(QWidget* parent = nullptr);

    // The selected node's folder path ending in '/', or the node's caption for a node without one.
    QString SelectedPath() const;
    // True when nothing or the root is selected, or the selected node has no folder path.
    bool IsNotSelectable() const;
    // Selects the folder's node, expanding its ancestors (reloading once when no node is found). False
    // (and nothing selected) when the path is not an existing folder.
    bool SetSelectedPath(const QString& path);
    // Reads the tree again from the root.
    void Reload();

    TFVShowFolder2 ShowFolder() const { return m_showFolder; }
    // Changing it reloads the tree and reselects the previously selected folder.
    void SetShowFolder(TFVShowFolder2 mode);

    // The folder path of a node ('/'-terminated) or empty for a virtual node.
    static QString pathOf(const QTreeWidgetItem* item);
    QTreeWidgetItem* rootNode() const { return topLevelItem(0); }

Q_SIGNALS:
    // The selected node changed.
    void OnChangePath(QObject* sender, const QString& path);

private:
    void populate(QTreeWidgetItem* item);
    QTreeWidgetItem* addFolderNode(QTreeWidgetItem* parent, const QString& caption, const QString& path);
    QTreeWidgetItem* findPath(const QString& path);

    TFVShowFolder2 m_showFolder = TFVShowFolder2::fvNormal;
};

// A path as the dialog hands it on: absolute, cleaned, ending in '/'.
QString withTrailingSlash(const QString& path);

} // namespace veritan
