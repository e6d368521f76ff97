#pragma once
// The splitters of the right-hand views: 3 pixels thick, a minimum size for the panels on both sides, and
// a proportional layout on resize. The first widget (A) takes the client area, the second (B) is aligned
// right or bottom; on a resize A keeps its share of the old size (at least the minimum) and B takes the
// rest, but never less than the minimum plus the splitter.

#include <QSplitter>

namespace veritan {

class TViewSplitter : public QSplitter {
    Q_OBJECT
public:
    TViewSplitter(Qt::Orientation orientation, int minimum, QWidget* parent = nullptr);

    static constexpr int kThickness = 3;

    // The minimum size of the panels on both sides of the splitter.
    int minimum() const { return m_minimum; }
    // The size below which B is not pushed by a resize (default: the minimum plus the thickness).
    void setBFloor(int floor) { m_bFloor = floor; }
    int bFloor() const { return m_bFloor; }
    // Off: the splitter keeps B's size on a resize (the file information below the file list).
    void setProportional(bool on) { m_proportional = on; }

    // B's size to take at the first real layout (the stored panel size).
    void setInitialB(int size) { m_initialB = size; }
    // B's size now, or the one still waiting for the first layout.
    int bSize() const;
    // A and B of the split after a resize of the container to containerSize, from A's and B's sizes
    // before it: the proportional rule of the views.
    static std::pair<int, int> ProportionalSplit(int minimum, int bFloor, int a, int b, int containerSize);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int containerSize() const;
    void applyInitialB(int container);

    int m_minimum;
    int m_bFloor;
    int m_initialB = -1;
    bool m_proportional = true;
    bool m_shown = false;
};

} // namespace veritan
