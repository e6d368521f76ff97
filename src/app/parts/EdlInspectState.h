#pragma once
// The inspection-state pane above the right-hand views: the state and the comment of the item selected
// now, shown and set. It follows the observer's folder, binder and file selections and every state or
// comment change in the tree.

#include "framework/PartForm.h"
#include "model/EntityTree.h"

#include <cstdint>
#include <memory>

class QAction;
class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace veritan {

class TModelChangeEventHandler;
class TTitlePanel;

class TfrmEdlInspectStateView : public TForm, private TEntityFreedListener {
    Q_OBJECT
public:
    explicit TfrmEdlInspectStateView(QWidget* parent = nullptr);
    ~TfrmEdlInspectStateView() override;

    void formCreate() override;
    void formDestroy() override;
    // After every read of the deliverable: follows the changes of the new tree.
    void RefreshView() override;

    // The carrier shown, or null.
    TCustomEntity* target() const { return m_target; }

    // Radio item and state: item 0 "検査済" = state 1, item 1 "指摘あり" = state 2, item 2 "－" = state 0.
    static std::uint8_t stateOfItem(int item);
    static int itemOfState(std::uint8_t state);

    QGroupBox* rgrInspectState() const { return m_rgr; }
    QRadioButton* radio(int item) const { return m_radios[item]; }
    QLineEdit* editComment() const { return m_edit; }
    QLabel* imgInspectState() const { return m_img; }

    // Selection and change notifications (from the handlers).
    void selectionAnnounced(TCustomEntity* entity);
    void entityChanged(TCustomEntity* entity);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void EntityFreed(TCustomEntity* entity) override;
    void loadTarget(TCustomEntity* target);
    void drawIcon();
    void radioClicked();
    void commentEdited(const QString& text);
    int checkedItem() const;
    bool following() const;

    TTitlePanel* m_title = nullptr;
    QFrame* m_bevel = nullptr;
    QLabel* m_img = nullptr;
    QGroupBox* m_rgr = nullptr;
    QButtonGroup* m_group = nullptr;
    QRadioButton* m_radios[3] = {};
    QLabel* m_lbl = nullptr;
    QLineEdit* m_edit = nullptr;
    QAction* m_stateActions[3] = {};

    TCustomEntity* m_target = nullptr;
    bool m_loading = false;
    bool m_ownChange = false;
    std::unique_ptr<TModelChangeEventHandler> m_stateHandler;
    TConstructionFolder* m_registeredOn = nullptr;
};

} // namespace veritan
