#pragma once
// The information views of one selected entity: the base that fills the grid from the entity's
// management information, the construction information view with its header, and the static view of a
// folder without contents of its own.

#include "pictures/PictureService.h"
#include "parts/InfoViewOrg.h"

#include <QPointer>
#include <string>
#include <vector>

class QLabel;

namespace veritan {

class TCustomEntity;
class TModelObject;
class TTitlePanel;

class TfrmEdlEntityInfoView : public TfrmInfoViewOrg {
    Q_OBJECT
public:
    explicit TfrmEdlEntityInfoView(QWidget* parent = nullptr);

    // The text shown when nothing is selected.
    virtual QString EmptyMessage() const { return QString(); }

    // What the view does on a notification: rebuilds the grid for the entity (null: nothing selected)
    // when its host view is visible. Returns whether it rebuilt.
    virtual bool entitySelected(TCustomEntity* entity);
};

class TfrmEdlIndexInfoView : public TfrmEdlEntityInfoView {
    Q_OBJECT
public:
    explicit TfrmEdlIndexInfoView(QWidget* parent = nullptr);

    void formCreate() override;
    bool entitySelected(TCustomEntity* entity) override;
    // Loads the five output-header element names of the deliverable's first standard (when there is one).
    void ReloadHeaderNames();

    const std::vector<std::string>& headerNames() const { return m_headerNames; }
    TTitlePanel* titleBar() const { return m_title; }
    QLabel* imgInfo() const { return m_imgInfo; }
    QLabel* imgInfo2() const { return m_imgInfo2; }
    QLabel* lblKoji1() const { return m_lblKoji1; }
    QLabel* lblKoji2() const { return m_lblKoji2; }
    // The whole construction name (lblKoji2 may show it cut).
    QString constructionName() const { return m_constructionName; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showConstructionName();

    TTitlePanel* m_title = nullptr;
    QLabel* m_imgInfo = nullptr;
    QLabel* m_imgInfo2 = nullptr;
    QLabel* m_lblKoji1 = nullptr;
    QLabel* m_lblKoji2 = nullptr;
    QString m_constructionName;
    std::vector<std::string> m_headerNames;
};

// The management information of the selected document.
class TfrmEdlDocumentInfoView : public TfrmEdlEntityInfoView {
    Q_OBJECT
public:
    explicit TfrmEdlDocumentInfoView(QWidget* parent = nullptr);
    void formCreate() override;
    QString EmptyMessage() const override { return QStringLiteral("書類を選択してください"); }
    TTitlePanel* titleBar() const { return m_title; }

private:
    TTitlePanel* m_title = nullptr;
};

// The management information of the selected file, with the picture of a photograph or drawing beside
// it (from the shared thumbnail cache: the placeholder naming its medium when the file is not on the
// inserted one).
class TfrmEdlFileInfoView : public TfrmEdlEntityInfoView {
    Q_OBJECT
public:
    explicit TfrmEdlFileInfoView(QWidget* parent = nullptr);
    ~TfrmEdlFileInfoView() override;
    void formCreate() override;
    QString EmptyMessage() const override { return QStringLiteral("ファイルを選択してください"); }
    bool entitySelected(TCustomEntity* entity) override;
    // The picture beside the grid; hidden for a file that cannot be pictured, empty until the picture
    // service delivered it (nothing is decoded on the GUI thread).
    QLabel* imgPicture() const { return m_picture; }

private:
    void showPicture(const QImage& picture);
    void picturesArrived(const QList<TPictureResult>& results);

    QLabel* m_picture = nullptr;
    QPointer<TPictureService> m_service;
    QString m_picturePath; // the file whose picture is awaited or shown
    int m_pictureMedia = -1;
};

// The management information of the selected boring or test folder.
class TfrmEdlBoringInfoView : public TfrmEdlEntityInfoView {
    Q_OBJECT
public:
    explicit TfrmEdlBoringInfoView(QWidget* parent = nullptr);
    void formCreate() override;
    TTitlePanel* titleBar() const { return m_title; }

private:
    TTitlePanel* m_title = nullptr;
};

// The information of the selected section of an electronic soil-test record.
class TfrmSTListInfoView : public TfrmInfoViewOrg {
    Q_OBJECT
public:
    explicit TfrmSTListInfoView(QWidget* parent = nullptr);
    void formCreate() override;
    // Rebuilds the grid for the item (null or not a soil-test section: nothing selected) when the host
    // view is visible. Returns whether it rebuilt.
    bool itemSelected(TModelObject* item);
};

// What a folder without contents of its own shows: a title bar and "サブフォルダを選択してください。".
class TfrmEdlSubFolerInfoView : public TForm {
    Q_OBJECT
public:
    explicit TfrmEdlSubFolerInfoView(QWidget* parent = nullptr);
};

} // namespace veritan
