#pragma once
// The right-hand views that list what a folder holds: drawings (ViewType 2), files (3), documents (4),
// borings (6), tests (7), electronic soil-test lists (8) and soil tests (9). Each embeds information and
// contents views in panels separated by splitters and keeps its panel sizes in its settings section.

#include "framework/ViewBase.h"
#include "views/ContentsMakers.h"

#include <memory>

class QListWidget;
class QListWidgetItem;

namespace veritan {

class TTitlePanel;
class TViewSplitter;
class TfrmEdlBoringContentsView;
class TfrmEdlBoringInfoView;
class TfrmEdlContentsViewOrg;
class TfrmEdlDocumentContentsView;
class TfrmEdlDocumentInfoView;
class TfrmEdlFileContentsView;
class TfrmEdlFileInfoView;
class TfrmEdlFilesContentsView;
class TfrmEdlSTLContentsView;
class TfrmSTListInfoView;

// Switches a contents view between its list and its thumbnails (when it has any). focusTarget: the
// view takes part in focus return.
void applyThumbMode(TfrmEdlContentsViewOrg* contents, bool thumbnails, bool focusTarget);
// Hides the thumbnails of a contents view for good (lists only).
void hideThumbnails(TfrmEdlContentsViewOrg* contents);

// ViewType 2: the document list and, at the right, the information of the selected drawing.
class TfrmDrawingView : public TfrmViewBase {
    Q_OBJECT
public:
    explicit TfrmDrawingView(QWidget* parent = nullptr);
    void CreateParts() override;
    void ReleaseParts() override;
    void ShowParts() override;
    void ReloadParts() override;
    void SetThumbnailMode(bool thumbnails) override;

    TfrmEdlDocumentContentsView* contents() const { return m_contents; }
    TfrmEdlDocumentInfoView* info() const { return m_info; }
    TViewSplitter* splV() const { return m_splV; }

private:
    TViewSplitter* m_splV = nullptr;
    TfrmEdlDocumentContentsView* m_contents = nullptr;
    TfrmEdlDocumentInfoView* m_info = nullptr;
};

// ViewType 3: the files of a files folder.
class TfrmFilesView : public TfrmViewBase {
    Q_OBJECT
public:
    explicit TfrmFilesView(QWidget* parent = nullptr);
    void CreateParts() override;
    void ReleaseParts() override;
    void ShowParts() override;
    void ReloadParts() override;
    void SetThumbnailMode(bool thumbnails) override;

    TfrmEdlFilesContentsView* contents() const { return m_contents; }

private:
    TfrmEdlFilesContentsView* m_contents = nullptr;
};

// ViewType 4: documents; at the right their information above the selected document's files and the
// selected file's information.
class TfrmDocumentView : public TfrmViewBase {
    Q_OBJECT
public:
    explicit TfrmDocumentView(QWidget* parent = nullptr);
    void CreateParts() override;
    void ReleaseParts() override;
    void ShowParts() override;
    void ReloadParts() override;
    void SetThumbnailMode(bool thumbnails) override;

    TfrmEdlDocumentContentsView* contents() const { return m_contents; }
    TfrmEdlDocumentInfoView* docInfo() const { return m_docInfo; }
    TfrmEdlFileContentsView* fileContents() const { return m_fileContents; }
    TfrmEdlFileInfoView* fileInfo() const { return m_fileInfo; }
    TViewSplitter* splV() const { return m_splV; }
    TViewSplitter* splH1() const { return m_splH1; }
    TViewSplitter* splH2() const { return m_splH2; }

private:
    TViewSplitter* m_splV = nullptr;  // pnlDocContents | pnlRight
    TViewSplitter* m_splH1 = nullptr; // pnlDocInfo / pnlBottom
    TViewSplitter* m_splH2 = nullptr; // pnlFileContents / pnlFileInfo
    TfrmEdlDocumentContentsView* m_contents = nullptr;
    TfrmEdlDocumentInfoView* m_docInfo = nullptr;
    TfrmEdlFileContentsView* m_fileContents = nullptr;
    TfrmEdlFileInfoView* m_fileInfo = nullptr;
};

// ViewType 6: a boring's information above its files.
class TfrmBoringView : public TfrmViewBase {
    Q_OBJECT
public:
    explicit TfrmBoringView(QWidget* parent = nullptr);
    void CreateParts() override;
    void ReleaseParts() override;
    void ShowParts() override;
    void ReloadParts() override;
    void SetThumbnailMode(bool thumbnails) override;

    TfrmEdlBoringInfoView* info() const { return m_info; }
    TfrmEdlBoringContentsView* contents() const { return m_contents; }
    TViewSplitter* splH() const { return m_splH; }

private:
    TViewSplitter* m_splH = nullptr;
    TfrmEdlBoringInfoView* m_info = nullptr;
    TfrmEdlBoringContentsView* m_contents = nullptr;
};

// ViewType 7: a test site's information above its files and, at the right, its specimen photographs.
class TfrmTestView : public TfrmViewBase {
    Q_OBJECT
public:
    explicit TfrmTestView(QWidget* parent = nullptr);
    void CreateParts() override;
    void ReleaseParts() override;
    void ShowParts() override;
    void ReloadParts() override;
    void SetThumbnailMode(bool thumbnails) override;

    TfrmEdlBoringInfoView* info() const { return m_info; }
    TfrmEdlBoringContentsView* files() const { return m_files; }
    TfrmEdlBoringContentsView* photos() const { return m_photos; }
    TViewSplitter* splH() const { return m_splH; }
    TViewSplitter* splV() const { return m_splV; }

private:
    TViewSplitter* m_splH = nullptr;
    TViewSplitter* m_splV = nullptr;
    TfrmEdlBoringInfoView* m_info = nullptr;
    TfrmEdlBoringContentsView* m_files = nullptr;
    TfrmEdlBoringContentsView* m_photos = nullptr;
};

// ViewType 8: the sections of an electronic soil-test record, the selected section's information and
// the files of the folder.
class TfrmSTListView : public TfrmViewBase {
    Q_OBJECT
public:
    explicit TfrmSTListView(QWidget* parent = nullptr);
    ~TfrmSTListView() override;
    void CreateParts() override;
    void ReleaseParts() override;
    void ShowParts() override;
    void ReloadParts() override;

    // Registers the list's handler (folders; documents in the variant).
    virtual void SubscribeList();
    // Embeds the information view and the file list.
    virtual void EmbedLists();

    // What the list does on a notification.
    void followSelection(TModelObject* object);

    QListWidget* lvwSTListContents() const { return m_list; }
    const TSTList& stList() const { return m_stList; }
    TfrmSTListInfoView* info() const { return m_info; }
    TfrmEdlSTLContentsView* files() const { return m_files; }
    TViewSplitter* splH() const { return m_splH; }
    TViewSplitter* splV() const { return m_splV; }

protected:
    QWidget* pnlRight() const { return m_pnlRight; }
    QWidget* pnlBottom() const { return m_pnlBottom; }
    TfrmSTListInfoView* m_info = nullptr;
    TfrmEdlSTLContentsView* m_files = nullptr;

private:
    void itemChanged(QListWidgetItem* current);

    TTitlePanel* m_title = nullptr;
    TViewSplitter* m_splH = nullptr;
    TViewSplitter* m_splV = nullptr;
    QWidget* m_pnlRight = nullptr;
    QWidget* m_pnlBottom = nullptr;
    QListWidget* m_list = nullptr;
    TSTList m_stList;
    bool m_filling = false;
};

// The soil-test list of the selected soil-test document (inside the soil-test view).
class TfrmSTListView_H20 : public TfrmSTListView {
    Q_OBJECT
public:
    explicit TfrmSTListView_H20(QWidget* parent = nullptr);
    void SubscribeList() override;
    void EmbedLists() override;
};

// ViewType 9: the soil-test documents of a folder and, at the right, the soil-test list of the selected
// one.
class TfrmSTView : public TfrmViewBase {
    Q_OBJECT
public:
    explicit TfrmSTView(QWidget* parent = nullptr);
    void CreateParts() override;
    void ReleaseParts() override;
    void ShowParts() override;
    void ReloadParts() override;

    void followFolder(TCustomEntity* entity);
    void followDocument(TCustomEntity* entity);

    QListWidget* lvwSTContents() const { return m_list; }
    TfrmSTListView_H20* stList() const { return m_stList; }
    TViewSplitter* splV() const { return m_splV; }

private:
    void itemChanged(QListWidgetItem* current);

    TViewSplitter* m_splV = nullptr;
    QListWidget* m_list = nullptr;
    TfrmSTListView_H20* m_stList = nullptr;
    bool m_guard = false;
};

// Registers views 2, 3, 4, 6, 7, 8 and 9 in the catalogue (when not registered already).
void RegisterListViews(TViewCatalog& catalog);

} // namespace veritan
